/*
 * Opens a file, checks the type on the descriptor itself rather than on the name, and optionally
 * wraps it in a stream. Each failure path closes the descriptor and leaves errno for the caller.
 */
#include "files/open_data.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int file_open_data(const std::string& path, bool& not_regular)
{
    not_regular = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat sb;
    if (::fstat(fd, &sb) != 0) {
        // close may change errno, so the fstat error is saved across it.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (!S_ISREG(sb.st_mode)) {
        not_regular = true;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
    // taken out.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

std::FILE* file_fopen_data(const std::string& path, bool& not_regular)
{
    int fd = file_open_data(path, not_regular);
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor, and fclose closes both.
    std::FILE* fp = ::fdopen(fd, "rb");
    if (!fp) {
        int e = errno;
        ::close(fd);
        errno = e;
    }
    return fp;
}
