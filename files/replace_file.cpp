#include "files/replace_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/raw_io.hpp"

ReplaceFile::~ReplaceFile() { discard(); }

void ReplaceFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ok_ = false;
}

bool ReplaceFile::open(const std::string& target, mode_t fresh_mode, int in_place_flags)
{
    discard();
    target_ = target;
    struct stat sb;
    const bool exists = ::stat(target.c_str(), &sb) == 0;
    // A device or a pipe renamed over would be gone: it is written in
    // place, as the block cache writes one.
    if (exists && !S_ISREG(sb.st_mode)) {
        fd_ = ::open(target.c_str(), in_place_flags | O_CLOEXEC);
        ok_ = fd_ >= 0;
        return ok_;
    }
    // A rename ignores the old file's mode: a file the user may not write
    // is refused here, as an open for writing would refuse it.
    if (exists && ::access(target.c_str(), W_OK) != 0) return false;
    // A link is followed to the file it names: that file is replaced, and
    // the link stays a link.
    if (exists) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    std::string pattern = target_ + ".XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) return false;
    temp_ = pattern;
    // The new file gets the mode a newly created one would have, or the
    // old file's own mode when it replaces one.
    mode_t mode;
    if (exists) {
        mode = sb.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = fresh_mode & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) {
        discard();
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

bool ReplaceFile::commit()
{
    if (!ok_ || fd_ < 0) {
        discard();
        return false;
    }
    // A node written in place has no temporary to sync and rename.
    const bool in_place = temp_.empty();
    bool done = in_place || ::fsync(fd_) == 0;
    done = ::close(fd_) == 0 && done;
    fd_ = -1;
    if (!done) {
        discard();
        return false;
    }
    if (in_place) {
        ok_ = false;
        return true;
    }
    return rename_over();
}

int ReplaceFile::commit_keep_open()
{
    const bool in_place = temp_.empty();
    if (!ok_ || fd_ < 0 || (!in_place && ::fsync(fd_) != 0)) {
        discard();
        return -1;
    }
    const int fd = fd_;
    if (!in_place && !rename_over()) return -1;
    fd_ = -1;
    return fd;
}

// The temporary takes the target's name; on failure it is removed.
bool ReplaceFile::rename_over()
{
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    ok_ = false;
    return true;
}
