#include "swapcache.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kHeaderUnit = 16384;     // HeaderSize 1 or 2 counts in these
constexpr long kMinChunk = 4096;
constexpr long kHeaderSearchMax = 2 * kHeaderUnit;   // the largest header

// Closes a descriptor on every early return.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { if (fd >= 0) ::close(fd); }
    // Closes now and tells whether the close succeeded.
    bool close_now()
    {
        int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

// Reads until `size` bytes or the end of the file; -1 on a read error.
long read_full(int fd, unsigned char* buf, long size)
{
    long got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buf + got, static_cast<size_t>(size - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

bool write_full(int fd, const unsigned char* buf, long size)
{
    long done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, buf + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The value of the first "HeaderSize" line of the text part; 0 when there is
// none before the "0" padding (or it is not a usable size). Only the
// largest header there can be is searched: a file without line ends or
// without the key (a device, another kind of file) ends the search there.
long find_header_size(int fd)
{
    std::unique_ptr<unsigned char[]> text(new (std::nothrow) unsigned char[kHeaderSearchMax]);
    if (!text) return 0;
    const long n = read_full(fd, text.get(), kHeaderSearchMax);
    if (n <= 0) return 0;
    const char* p = reinterpret_cast<const char*>(text.get());
    const char* end = p + n;
    while (p < end) {
        // One line of at most 255 characters, as a line buffer reads it.
        const char* stop = p;
        while (stop < end && stop - p < 255 && *stop != '\n') ++stop;
        const std::string line(p, stop);
        p = stop < end && *stop == '\n' ? stop + 1 : stop;
        if (!line.empty() && line[0] == '0') return 0;
        if (line.compare(0, 10, "HeaderSize") != 0) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const char* start = line.c_str() + eq + 1;
        char* after = nullptr;
        errno = 0;
        long v = std::strtol(start, &after, 10);
        if (after == start) continue;
        if (errno == ERANGE || v <= 0 || v > INT_MAX) return 0;
        return v;
    }
    return 0;
}

unsigned char* allocate(long size)
{
    return new (std::nothrow) unsigned char[static_cast<size_t>(size)];
}

}  // namespace

void swapcache_usage(const char* program, std::ostream& out)
{
    out << "Usage: " << program << " <from> [<to>]\n";
}

bool swapcache_convert(const char* from, const char* to, std::ostream& out)
{
    long header = 0;
    {
        Fd f(::open(from, O_RDONLY));
        if (f.fd < 0) {
            out << "Cannot open file: " << from << '\n';
            return false;
        }
        header = find_header_size(f.fd);
    }
    if (header == 1 || header == 2) header *= kHeaderUnit;
    if (header <= 0) {
        out << "Cannot find HeaderSize\n";
        return false;
    }

    Fd in(::open(from, O_RDONLY));
    if (in.fd < 0) {
        out << "Cannot open file: " << from << '\n';
        return false;
    }
    struct stat si, so;
    if (::fstat(in.fd, &si) != 0) {
        out << "Cannot open file: " << from << '\n';
        return false;
    }
    // A header longer than the file cannot be read: said before room for it
    // is asked, so that a damaged size does not claim gigabytes first.
    if (S_ISREG(si.st_mode) && header > si.st_size) {
        out << "Cannot read header\n";
        return false;
    }
    std::unique_ptr<unsigned char[]> buf(allocate(header));
    if (!buf) {
        out << "No memory\n";
        return false;
    }
    if (read_full(in.fd, buf.get(), header) != header) {
        out << "Cannot read header\n";
        return false;
    }

    const std::string target = to ? std::string(to) : std::string(from) + "~";
    // Truncating the output must never destroy the input it is read from.
    if (::stat(target.c_str(), &so) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino) {
        out << "Cannot create file: " << target << '\n';
        return false;
    }
    // With one name the copy takes the input's place: it is a new file of
    // our own and gets the input's permissions. A stale "~" name is removed
    // first (a link planted there is dropped, never written through), and
    // the copy is created exclusively.
    const bool replacing = to == nullptr;
    const mode_t mode = replacing ? (si.st_mode & 0777) : 0664;
    if (replacing) ::unlink(target.c_str());
    Fd outf(::open(target.c_str(), O_WRONLY | O_CREAT | (replacing ? O_EXCL : O_TRUNC), mode));
    if (outf.fd < 0 || (replacing && ::fchmod(outf.fd, mode) != 0)) {
        out << "Cannot create file: " << target << '\n';
        return false;
    }
    // From here a failure leaves no partial "~" copy behind: with one name
    // the input is still whole and the copy is of no use.
    struct Partial {
        const std::string* path;
        ~Partial() { if (path) ::unlink(path->c_str()); }
    } partial{to ? nullptr : &target};
    if (!write_full(outf.fd, buf.get(), header)) {
        out << "Cannot write header\n";
        return false;
    }

    const long chunk = header < kMinChunk ? kMinChunk : header;
    if (chunk > header) {
        buf.reset(allocate(chunk));
        if (!buf) {
            out << "No memory\n";
            return false;
        }
    }
    bool done = false;
    for (;;) {
        long n = read_full(in.fd, buf.get(), chunk);
        if (n < 0) {
            out << "Cannot read file: " << from << '\n';
            break;
        }
        unsigned char* p = buf.get();
        for (long i = 0; i + 4 <= n; i += 4) {
            unsigned char b0 = p[i], b1 = p[i + 1];
            p[i] = p[i + 3];
            p[i + 1] = p[i + 2];
            p[i + 2] = b1;
            p[i + 3] = b0;
        }
        if (n > 0 && !write_full(outf.fd, p, n)) {
            out << "Cannot write\n";
            break;
        }
        if (n < chunk) {
            done = true;
            break;
        }
    }

    in.close_now();
    // The input is about to go: its replacement must be on disk first, and a
    // copy whose last bytes could not be stored is no copy.
    bool stored = (to || ::fsync(outf.fd) == 0);
    stored = outf.close_now() && stored;
    if (done && !stored) {
        out << "Cannot write\n";
        done = false;
    }
    if (!done) return false;
    if (to) return true;

    // Each step leaves the data under some name: the input is removed only
    // after its converted copy is complete, and the "~" name only after the
    // converted copy also has the input's name.
    if (::unlink(from) != 0) {
        out << "Cannot replace file: " << from << '\n';
        return false;
    }
    partial.path = nullptr;   // the "~" file now holds the only copy
    if (::link(target.c_str(), from) != 0) {
        out << "Cannot replace file: " << from << '\n';
        return false;
    }
    ::unlink(target.c_str());
    return true;
}
