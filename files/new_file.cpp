/*
 * Ties a newly created file to its device and inode, so that a later removal can check the name
 * first. create records the identity, keep ends ownership by closing the stream, and discard,
 * which the destructor also calls, does nothing once fp_ is null.
 */
#include "files/new_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

FileId file_id_of(int fd)
{
    struct stat sb;
    if (fd < 0 || ::fstat(fd, &sb) != 0) return {};
    return {sb.st_dev, sb.st_ino, true};
}

void file_remove_created(const std::string& path, const FileId& id)
{
    struct stat sb;
    // lstat looks at the name itself, so a symbolic link put there does not match, even when it
    // points to our file.
    if (!id.known || ::lstat(path.c_str(), &sb) != 0) return;
    if (sb.st_dev == id.dev && sb.st_ino == id.ino) ::unlink(path.c_str());
}

NewFile::~NewFile() { discard(); }

bool NewFile::create(const std::string& path, const char* mode)
{
    discard();
    fp_ = std::fopen(path.c_str(), mode);
    if (!fp_) return false;
    path_ = path;
    id_ = file_id_of(fileno(fp_));
    return true;
}

bool NewFile::keep()
{
    if (!fp_) return false;
    // Flushing first brings out buffered write errors while the file is still open and discard can
    // handle it.
    if (std::fflush(fp_) != 0 || std::ferror(fp_)) {
        discard();
        return false;
    }
    std::FILE* f = fp_;
    // Cleared before fclose because the stream is unusable afterwards even if closing fails, and
    // the destructor must not close it again.
    fp_ = nullptr;
    if (std::fclose(f) != 0) {
        file_remove_created(path_, id_);
        return false;
    }
    return true;
}

void NewFile::discard()
{
    if (!fp_) return;
    // Removed while still open, so that the name is checked against the
    // file that is really ours.
    file_remove_created(path_, id_);
    std::fclose(fp_);
    fp_ = nullptr;
}
