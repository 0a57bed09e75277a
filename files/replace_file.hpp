// A file that replaces another only once it is complete: the bytes go to
// a temporary file beside the target, which is renamed over the target
// when every byte is written and on disk. Any failure removes the
// temporary and leaves the target as it was, so a full file system or an
// interrupted write never destroys the old file. An existing target that
// is no regular file (a device, a pipe) is written in place instead, and
// one the user may not write is refused.
#pragma once
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/types.h>

class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Creates the temporary file for target (a link is followed to the file
    // it names); false when it cannot be made or the old file may not be
    // written. It gets the old file's mode, or fresh_mode less the umask
    // when there is no old file. A target written in place is opened with
    // in_place_flags (O_RDWR for a writer that reads back what it wrote).
    bool open(const std::string& target, mode_t fresh_mode = 0666, int in_place_flags = O_WRONLY);
    // The temporary's descriptor, for writers that place their bytes
    // themselves.
    int fd() const { return fd_; }
    // False at the first bytes that cannot be written; later writes then fail too.
    bool write(const void* bytes, size_t n);
    // Flushes, closes and renames over the target; false (target untouched)
    // when anything failed on the way.
    bool commit();
    // The same, but the descriptor stays open and is handed to the caller;
    // -1 (target untouched, temporary removed) on failure.
    int commit_keep_open();

private:
    void discard();
    bool rename_over();
    std::string target_, temp_;
    int fd_ = -1;
    bool ok_ = false;
};
