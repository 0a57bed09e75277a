// A file that a writer makes new, and takes away again when the write
// fails: a full disk, the file size limit or data refused half way never
// leave a part file behind that would read back as good.
//
// The name is removed only while it still leads to the file this program
// created (the same device and inode), never to a file that another has
// put under the name meanwhile.
#pragma once
#include <cstdio>
#include <string>
#include <sys/types.h>

// Which file a name or a descriptor leads to.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
};

// The file open on fd.
FileId file_id_of(int fd);
// Removes path when it still names the file id (no link followed).
void file_remove_created(const std::string& path, const FileId& id);

class NewFile {
public:
    NewFile() = default;
    // Not kept: the file goes.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates path with an fopen mode holding "x": an existing file is
    // never opened. False when it cannot be created (errno set).
    bool create(const std::string& path, const char* mode = "wx");
    std::FILE* fp() const { return fp_; }
    // Closes the file; when all that was written reached it, it stays
    // and true is returned, otherwise it is removed.
    bool keep();
    // Closes and removes the file.
    void discard();

private:
    std::string path_;
    std::FILE* fp_ = nullptr;
    FileId id_;
};
