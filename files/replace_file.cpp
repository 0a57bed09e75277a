#include "files/replace_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "files/joined.hpp"
#include "files/raw_io.hpp"
#include "lang/interrupt.hpp"

namespace {

const char* const kAclKey = "system.posix_acl_access";

// The named temporaries that exist now. SIGTERM and SIGHUP remove them
// before the program ends; the names stay valid while they are listed.
constexpr int kSlots = 16;
std::atomic<const char*> g_temps[kSlots];
struct sigaction g_before_term, g_before_hup;
bool g_armed = false;

extern "C" void on_end_signal(int sig)
{
    for (auto& slot : g_temps)
        if (const char* name = slot.load()) ::unlink(name);
    // Then the signal does what it did before: it ends the program.
    ::sigaction(sig, sig == SIGTERM ? &g_before_term : &g_before_hup, nullptr);
    ::raise(sig);
}

void arm_one(int sig, struct sigaction& before)
{
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    // A signal the program was told to ignore (nohup) stays ignored.
    if (now.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    ::sigaction(sig, &sa, &before);
}

void arm_end_signals()
{
    if (g_armed) return;
    g_armed = true;
    arm_one(SIGTERM, g_before_term);
    arm_one(SIGHUP, g_before_hup);
}

// SIGTERM and SIGHUP wait while a temporary is made and listed, and while
// an old file is being written over.
class HoldEndSignals {
public:
    HoldEndSignals()
    {
        sigset_t hold;
        sigemptyset(&hold);
        sigaddset(&hold, SIGTERM);
        sigaddset(&hold, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &hold, &was_);
    }
    ~HoldEndSignals() { ::sigprocmask(SIG_SETMASK, &was_, nullptr); }
    HoldEndSignals(const HoldEndSignals&) = delete;
    HoldEndSignals& operator=(const HoldEndSignals&) = delete;

private:
    sigset_t was_;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string dir_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all of n bytes at off. A Control-C does not stop it: an old file
// half written over is worse than a late prompt.
bool pwrite_full(int fd, const char* p, size_t n, off_t off)
{
    while (n > 0) {
        ssize_t k = ::pwrite(fd, p, n, off);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
        off += k;
    }
    return true;
}

// The first len bytes of from, handed on in order to put(bytes, n, offset).
template <class Put> bool copy_bytes(int from, off_t len, Put put)
{
    std::vector<char> buf((size_t)std::min<off_t>(len > 0 ? len : 1, (off_t)1 << 20));
    for (off_t off = 0; off < len;) {
        const ssize_t k = ::pread(from, buf.data(), buf.size(), off);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0 || !put(buf.data(), (size_t)k, off)) return false;
        off += k;
    }
    return true;
}

// Creates a file under a name not yet taken, pattern's last six characters
// made up here, with mode: the umask or the directory's default ACL then
// applies as to any new file.
int create_temporary(std::string& pattern, mode_t mode)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned counter = 0;
    const size_t at = pattern.size() - 6;
    for (int tries = 0; tries < 100; ++tries) {
        unsigned char r[6];
        if (::getrandom(r, sizeof r, GRND_NONBLOCK) != (ssize_t)sizeof r) {
            timespec ts {};
            ::clock_gettime(CLOCK_REALTIME, &ts);
            unsigned long long v = (unsigned long long)ts.tv_nsec * 2654435761u;
            v ^= (unsigned long long)::getpid() << 20 ^ ++counter;
            for (unsigned char& c : r) {
                c = (unsigned char)v;
                v = v >> 8 | v << 56;
            }
        }
        for (int i = 0; i < 6; ++i) pattern[at + i] = kChars[r[i] % 62];
        const int fd = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Room for len bytes in fd, whose old length is was; 0 or the error.
int reserve_room(int fd, off_t was, off_t len, bool readable)
{
    int e;
    // The C library reserves by itself where the file system cannot, but
    // it has to read the file to do so.
    if (readable) {
        while ((e = ::posix_fallocate(fd, 0, len)) == EINTR) {
        }
        return e;
    }
    while ((e = ::fallocate(fd, 0, 0, len) == 0 ? 0 : errno) == EINTR) {
    }
    if (e != EOPNOTSUPP) return e;
    // No reservation here, and the old bytes cannot be read: a byte written
    // into every block past the old end takes the room the file grows by.
    // A network file system reports its transfer size as the block size
    // (NFS: up to 1 MB), far more than its server allocates for one byte,
    // so the step is never more than 4096, as the C library's is.
    struct statfs fs;
    const off_t block = ::fstatfs(fd, &fs) == 0 && fs.f_bsize > 0 && fs.f_bsize < 4096 ? (off_t)fs.f_bsize : 4096;
    for (off_t off = was; off < len;) {
        const off_t end = std::min(len, (off / block + 1) * block);
        if (!pwrite_full(fd, "", 1, end - 1)) return errno ? errno : ENOSPC;
        off = end;
    }
    return 0;
}

} // namespace

ReplaceFile::~ReplaceFile() { discard(); }

void ReplaceFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (dest_ >= 0) ::close(dest_);
    dest_ = -1;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        if (slot_ >= 0) g_temps[slot_].store(nullptr);
        slot_ = -1;
        temp_.clear();
    }
    direct_ = false;
    ok_ = false;
}

void ReplaceFile::name_temporary(const std::string& temp)
{
    temp_ = temp;
    arm_end_signals();
    for (int i = 0; i < kSlots; ++i) {
        const char* none = nullptr;
        if (g_temps[i].compare_exchange_strong(none, temp_.c_str())) {
            slot_ = i;
            break;
        }
    }
}

bool ReplaceFile::open(const std::string& target, mode_t fresh_mode, int in_place_flags)
{
    given_ = target;
    fresh_mode_ = fresh_mode;
    in_place_flags_ = in_place_flags;
    // Another writer may rename its new file over the target between the
    // looks taken at it: the old file is looked at again.
    for (int tries = 0; tries < 16; ++tries) {
        if (open_once(target, fresh_mode, in_place_flags)) return true;
        if (errno != EAGAIN) return false;
    }
    return false;
}

bool ReplaceFile::open_once(const std::string& target, mode_t fresh_mode, int in_place_flags)
{
    discard();
    had_old_ = false;
    // The name is followed as an open follows it: a link that leads nowhere
    // or round in a loop is refused, never replaced by a file.
    const int probe = ::open(target.c_str(), O_PATH | O_CLOEXEC);
    if (probe >= 0) {
        const bool seen = ::fstat(probe, &old_) == 0;
        const int err = errno;
        ::close(probe);
        if (!seen) {
            errno = err;
            return false;
        }
        had_old_ = true;
    } else {
        if (errno != ENOENT) return false;
        struct stat link;
        if (::lstat(target.c_str(), &link) == 0) {
            errno = ENOENT;
            return false;
        }
    }
    // A device or a pipe renamed over would be gone: it is written in
    // place, as the block cache writes one.
    if (had_old_ && !S_ISREG(old_.st_mode)) {
        fd_ = ::open(target.c_str(), in_place_flags | O_CLOEXEC);
        direct_ = ok_ = fd_ >= 0;
        return ok_;
    }
    // Neither a rename nor a copy asks for the right to write the old
    // file: a file the user may not write is refused here, as an open for
    // writing would refuse it.
    if (had_old_ && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

    // The temporary goes beside the file the name leads to, named by a
    // full path that a later change of directory does not move.
    std::string dir = dir_of(target);
    const std::string base = base_of(target);
    if (had_old_) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (!real) return false;
        target_ = real;
        std::free(real);
        struct stat now;
        if (::stat(target_.c_str(), &now) != 0 || !same_file(now, old_)) {
            errno = EAGAIN;
            return false;
        }
        dir = dir_of(target_);
    } else {
        if (base.empty() || base == "." || base == "..") {
            errno = EISDIR;
            return false;
        }
        char* real = ::realpath(dir.c_str(), nullptr);
        if (!real) return false;
        dir = real;
        std::free(real);
        target_ = (dir == "/" ? dir : dir + "/") + base;
    }
    // Renamed over, a file with another name would lose it: it is written
    // in place.
    if (had_old_ && old_.st_nlink > 1) return open_in_place(in_place_flags, target);

    // The temporary's name must fit where the target's fits: the target's
    // name is shortened to leave room for the suffix.
    long name_max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (name_max < 16) name_max = 255;
    const std::string leaf = base_of(target_);
    std::string pattern = (dir == "/" ? dir : dir + "/") + leaf.substr(0, (size_t)name_max - 7) + ".XXXXXX";
    {
        HoldEndSignals hold;
        // Replacing a file, the temporary grants no one anything until the
        // commit gives it the rights of the file then under the name: a
        // directory's default ACL it inherits is masked to nothing.
        fd_ = create_temporary(pattern, had_old_ ? 0 : fresh_mode);
        if (fd_ >= 0) name_temporary(pattern);
    }
    if (fd_ < 0) {
        // A directory the user may not write still lets a writable file
        // in it be written.
        if (had_old_) return open_in_place(in_place_flags, target);
        return false;
    }
    if (!had_old_) {
        // A file made new gets the rights any new file gets (the umask or
        // the directory's default ACL): they are noted and given back at
        // the commit, and until then it is shut too, so that a file put
        // under the name meanwhile can give its own without anyone having
        // held the temporary open.
        struct stat made;
        if (::fstat(fd_, &made) != 0 || !read_acl(fd_)) {
            const int err = errno;
            discard();
            errno = err;
            return false;
        }
        shut();
        old_ = made;
        ok_ = true;
        return true;
    }
    if (!read_acl(-1) || !carry_over(false)) {
        discard();
        return open_in_place(in_place_flags, target);
    }
    ok_ = true;
    return true;
}

// The old file's owner and group on the temporary; with grant, also its
// permission bits (never setuid, setgid or sticky: a program of someone
// else's must not come out of this) and access ACL as last read. False
// when any of them cannot be had. Nothing widens on the way: the temporary
// is shut to all first, takes its owner and group, then the ACL, and the
// mode last; an ACL sets the mode with it, so that a widened mask never
// meets entries the old file does not have.
bool ReplaceFile::carry_over(bool grant)
{
    struct stat mine;
    if (::fstat(fd_, &mine) != 0) return false;
    if (grant && (mine.st_mode & 07777) != 0) shut();
    if ((mine.st_uid != old_.st_uid || mine.st_gid != old_.st_gid) && ::fchown(fd_, old_.st_uid, old_.st_gid) != 0)
        return false;
    if (!grant) return true;
    if (!old_acl_.empty()) return ::fsetxattr(fd_, kAclKey, old_acl_.data(), old_acl_.size(), 0) == 0;
    // An ACL the temporary has from its directory's default ACL would
    // grant what the old file never did: it goes, and then the mode alone
    // decides, as it did for the old file.
    if (::fremovexattr(fd_, kAclKey) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    return ::fchmod(fd_, old_.st_mode & 0777) == 0;
}

// The temporary grants no one anything. A file system that keeps no
// such rights (FAT) refuses the change: there is nothing to shut.
void ReplaceFile::shut()
{
    while (::fchmod(fd_, 0) != 0 && errno == EINTR) {
    }
}

// The access ACL of fd, or with -1 of the file under the target's name,
// empty for none (a link put there meanwhile has none: its file's is not
// taken).
bool ReplaceFile::read_acl(int fd)
{
    auto get = [&](char* to, size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, kAclKey, to, size) : ::lgetxattr(target_.c_str(), kAclKey, to, size);
    };
    old_acl_.clear();
    for (;;) {
        ssize_t n = get(nullptr, 0);
        if (n < 0) return errno == ENODATA || errno == ENOTSUP;
        old_acl_.resize((size_t)n + 1);
        n = get(old_acl_.data(), old_acl_.size());
        // One that grew meanwhile is read again.
        if (n < 0 && errno == ERANGE) continue;
        if (n <= 0) return false;
        old_acl_.resize((size_t)n);
        return true;
    }
}

// The rights of the file under the name now, on the temporary; false when
// it is to be written in place. A file that another writer has put under
// the name meanwhile is renamed over as it is, with its own rights, so
// nothing put there after the old file was opened is ever written into.
// Where no regular file is under the name, the rights last taken are
// given (a file made new: those it was created with).
bool ReplaceFile::carry_over_again()
{
    struct stat now;
    if (::lstat(target_.c_str(), &now) == 0 && S_ISREG(now.st_mode)) {
        if (had_old_ && same_file(now, old_) && now.st_nlink != 1) return false;
        old_ = now;
        had_old_ = true;
        if (!read_acl(-1)) return false;
    }
    return carry_over(true);
}

// The old file is opened now, by the name given, so that it is refused
// before any byte is written; the new content waits in a temporary with no
// name (beside it when its directory allows, else in TMPDIR or /tmp).
bool ReplaceFile::open_in_place(int flags, const std::string& given)
{
    // Read access too where the user has it: without it no room can be
    // reserved on a file system that has no reservation of its own.
    readable_ = (flags & O_ACCMODE) == O_RDWR;
    if (!readable_) {
        dest_ = ::open(given.c_str(), (flags & ~O_ACCMODE) | O_RDWR | O_CLOEXEC);
        readable_ = dest_ >= 0;
    }
    if (dest_ < 0) dest_ = ::open(given.c_str(), flags | O_CLOEXEC);
    if (dest_ < 0) return false;
    struct stat now;
    if (::fstat(dest_, &now) != 0 || !same_file(now, old_)) {
        discard();
        errno = EAGAIN;
        return false;
    }
    fd_ = ::open(dir_of(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        const char* env = std::getenv("TMPDIR");
        const std::string tmp = env && *env ? env : "/tmp";
        fd_ = ::open(tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            std::string pattern = tmp + "/orvu.XXXXXX";
            HoldEndSignals hold;
            fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd_ >= 0) ::unlink(pattern.c_str());
        }
    }
    if (fd_ < 0) {
        const int err = errno;
        discard();
        errno = err;
        return false;
    }
    ok_ = true;
    return true;
}

bool ReplaceFile::write(const void* bytes, size_t n)
{
    if (!ok_) return false;
    if (n > 0 && !raw_write_full(fd_, bytes, n)) ok_ = false;
    return ok_;
}

// The complete new content goes over the old file's: room first, so that a
// full disk fails before an old byte is lost, then the bytes, then the end.
ReplaceFile::Copy ReplaceFile::copy_in_place(int dest)
{
    // Another program may hold its lock for ever. No old byte is written
    // while this waits and the new content has no name, so Control-C gives
    // the write up and SIGTERM or SIGHUP end the program as anywhere else.
    int locked;
    while ((locked = ::flock(dest, LOCK_EX)) != 0 && errno == EINTR && !g_interrupt) {
    }
    if (locked != 0) return Copy::failed;
    HoldEndSignals hold;
    // A writer that renamed its new file over the name since the old file
    // was opened here would otherwise see its file kept and these bytes go
    // to one that no name leads to any more.
    struct stat named;
    if (::stat(given_.c_str(), &named) != 0 || !same_file(named, old_)) {
        ::flock(dest, LOCK_UN);
        return Copy::moved;
    }
    struct stat st, was;
    bool ok = ::fstat(fd_, &st) == 0 && ::fstat(dest, &was) == 0;
    const off_t len = ok ? st.st_size : 0;
    if (ok && len > 0) {
        ok = reserve_room(dest, was.st_size, len, readable_) == 0;
        // Taken by writing, the room is only sure once it is on disk (a
        // network file system reports a full disk late).
        ok = ok && ::fdatasync(dest) == 0;
        // A reservation that runs out part way can keep what it got and
        // leave the file longer, ending in zeros: no old byte is written
        // yet, so the old length comes back.
        struct stat now;
        if (!ok && ::fstat(dest, &now) == 0 && now.st_size != was.st_size) {
            while (::ftruncate(dest, was.st_size) != 0 && errno == EINTR) {
            }
        }
    }
    // As the file is now: a bit set while the new content was written goes
    // too (root's writes do not clear it).
    if (ok && (was.st_mode & 07000)) ::fchmod(dest, was.st_mode & 0777);
    ok = ok && copy_bytes(fd_, len, [dest](const char* p, size_t n, off_t off) { return pwrite_full(dest, p, n, off); });
    ok = ok && ::ftruncate(dest, len) == 0 && ::fsync(dest) == 0;
    ::flock(dest, LOCK_UN);
    return ok ? Copy::done : Copy::failed;
}

// Another writer put a new file under the name after the old one was opened
// here: the content, complete in the temporary, is written anew to what the
// name leads to now.
bool ReplaceFile::start_again()
{
    const int content = fd_;
    fd_ = -1;
    struct stat st;
    bool ok = ::fstat(content, &st) == 0 && open(given_, fresh_mode_, in_place_flags_);
    ok = ok && copy_bytes(content, st.st_size, [this](const char* p, size_t n, off_t) { return write(p, n); });
    ::close(content);
    return ok;
}

bool ReplaceFile::finish(bool keep_open, int& kept, int round)
{
    kept = -1;
    if (!ok_ || fd_ < 0) {
        discard();
        return false;
    }
    // A node written in place has nothing to sync or rename.
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        direct_ = ok_ = false;
        if (keep_open) {
            kept = fd;
            return true;
        }
        return ::close(fd) == 0;
    }
    if (dest_ >= 0) {
        const Copy copy = copy_in_place(dest_);
        if (copy == Copy::moved) {
            if (round < 16 && start_again()) return finish(keep_open, kept, round + 1);
            discard();
            return false;
        }
        ::close(fd_);
        fd_ = -1;
        const int dest = dest_;
        dest_ = -1;
        ok_ = false;
        struct stat now;
        if (copy != Copy::done || ::fstat(dest, &now) != 0) {
            ::close(dest);
            return false;
        }
        joined_file_replaced(now, given_);
        if (keep_open) {
            kept = dest;
            return true;
        }
        return ::close(dest) == 0;
    }
    // The rights are those of the file under the name as it is now: one
    // its owner took away while the new content was written must not come
    // back. Where they cannot be given, or the file has gained a second
    // name, it is written in place.
    if (!carry_over_again()) {
        if (round < 16 && start_again()) return finish(keep_open, kept, round + 1);
        discard();
        return false;
    }
    // The temporary takes the target's name once it is on disk.
    bool done = ::fsync(fd_) == 0;
    if (!keep_open) {
        done = ::close(fd_) == 0 && done;
        fd_ = -1;
    }
    struct stat was;
    const bool replacing = ::lstat(target_.c_str(), &was) == 0 && S_ISREG(was.st_mode);
    if (!done || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    if (slot_ >= 0) g_temps[slot_].store(nullptr);
    slot_ = -1;
    temp_.clear();
    ok_ = false;
    kept = fd_;
    fd_ = -1;
    if (replacing) joined_file_replaced(was, given_);
    return true;
}

bool ReplaceFile::commit()
{
    int kept;
    return finish(false, kept);
}

int ReplaceFile::commit_keep_open()
{
    int kept;
    return finish(true, kept) ? kept : -1;
}
