// A file that replaces another only once it is complete: the bytes go to
// a temporary file beside the target, which is renamed over the target
// when every byte is written and on disk. Any failure removes the
// temporary and leaves the target as it was, so a full file system or an
// interrupted write never destroys the old file.
#pragma once
#include <cstddef>
#include <string>

class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Creates the temporary file for target; false when it cannot be made.
    bool open(const std::string& target);
    // False at the first bytes that cannot be written; later writes then fail too.
    bool write(const void* bytes, size_t n);
    // Flushes, closes and renames over the target; false (target untouched)
    // when anything failed on the way.
    bool commit();

private:
    void discard();
    std::string target_, temp_;
    int fd_ = -1;
    bool ok_ = false;
};
