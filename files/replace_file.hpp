// A file that replaces another only once it is complete. The bytes go to
// a temporary file; when every byte is written, the temporary is renamed
// over the target, or its content is copied into the target itself.
//
// The rename gives the new file the owner, group, permission bits (never
// setuid, setgid or sticky) and access ACL of the file under the name when
// it is replaced, or no ACL where that file has none, whatever its
// directory's default ACL would give. A file made new gets the rights any
// new file gets (the umask, or the directory's default ACL). Either way
// the temporary grants no one anything until the commit. When those
// cannot be carried over, or when the
// old file has several names, or its directory cannot take the temporary,
// the old file is written in place instead, so that it keeps its inode,
// links, owner and ACL: the new content is first complete in an unnamed
// temporary, then the room for it is reserved in the old file, so that a
// full disk fails before an old byte is overwritten, and only then copied
// over it, under a lock that keeps a second writer out and with SIGTERM
// and SIGHUP held back; Control-C while it waits for that lock gives the
// write up. Where the file system has no reservation of its own (ext2,
// NFSv3, many FUSE file systems) the room is taken by writing into the
// file, and in a file the user may write but not read only the part beyond
// its old end is taken so. An I/O error in that copy or a crash can still
// leave the old file half written. A name that another writer has
// meanwhile put a new file under is written again.
//
// Any failure before that removes the temporary and leaves the target as it
// was; SIGTERM and SIGHUP remove a named temporary before the program ends.
// An existing target that is no regular file (a device, a pipe) is written
// in place directly; one the user may not write, and a link that leads
// nowhere or to itself, are refused. Once a regular file is replaced, the
// block cache's records of it go (files/joined).
#pragma once
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Prepares the writing of target (a link is followed to the file it
    // names); false, errno set and nothing changed when it cannot be done.
    // A file made new is created with fresh_mode. A target written in
    // place is opened with in_place_flags (O_RDWR for a writer that reads
    // back what it wrote); a regular file is opened for reading too where
    // the user may, so that room can be reserved in it.
    bool open(const std::string& target, mode_t fresh_mode = 0666, int in_place_flags = O_WRONLY);
    // The descriptor the bytes go to, for writers that place them
    // themselves.
    int fd() const { return fd_; }
    // False at the first bytes that cannot be written; later writes then fail too.
    bool write(const void* bytes, size_t n);
    // Flushes and puts the new content under the target's name; false
    // (target untouched, as far as the in-place copy allows) when anything
    // failed on the way.
    bool commit();
    // The same, but the target stays open and its descriptor is handed to
    // the caller; -1 on failure.
    int commit_keep_open();

private:
    void discard();
    bool open_once(const std::string& target, mode_t fresh_mode, int in_place_flags);
    bool finish(bool keep_open, int& kept, int round = 0);
    enum class Copy { done, failed, moved };
    Copy copy_in_place(int dest);
    bool start_again();
    bool open_in_place(int flags, const std::string& given);
    bool carry_over(bool grant);
    bool read_acl(int fd);
    void shut();
    bool carry_over_again();
    void name_temporary(const std::string& temp);
    std::string given_, target_, temp_;
    mode_t fresh_mode_ = 0666;
    int in_place_flags_ = O_WRONLY;
    bool readable_ = false; // the old file written in place is open for reading too
    int fd_ = -1;          // where the bytes go: the temporary, or a node itself
    int dest_ = -1;        // the old file, when it is written in place
    bool direct_ = false;  // a device or a pipe: fd_ is the node
    bool ok_ = false;
    int slot_ = -1;        // the temporary's place among those a signal removes
    struct stat old_ {};   // the old file, or a new one's rights as made
    std::string old_acl_;  // its access ACL, empty for none
    bool had_old_ = false;
};
