// The one replacing writer on real files: what a replaced file keeps
// (owner, group, rights without setuid, ACL, links), what it refuses, and
// that nothing is left beside it. Where rights matter the writer runs as
// root and in a child that is an ordinary user (nobody).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <new>
#include <grp.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "files/replace_file.hpp"
#include "ordinary_user.hpp"
#include "lang/interrupt.hpp"

// The block size the writer is told, where a test sets one: a network file
// system reports its transfer size (NFS: up to 1 MB), far larger than the
// blocks its server allocates. 0 reports the truth.
static std::atomic<long> g_reported_block{0};

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept
{
    const int r = (int)::syscall(SYS_fstatfs, fd, fs);
    if (r == 0 && g_reported_block.load() > 0) fs->f_bsize = g_reported_block.load();
    return r;
}

// Set, fchmod behaves as on FAT mounted with umask 022, where every file
// has the rights 0644: any other mode is refused.
static std::atomic<bool> g_rights_fixed{false};

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (g_rights_fixed.load() && (mode & 07777) != 0644) {
        errno = EPERM;
        return -1;
    }
    return (int)::syscall(SYS_fchmod, fd, mode);
}

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kUsers = 100;
constexpr int kCannotDrop = 100;

class Replacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvu-repl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    static void put(const std::string& p, const std::string& text, mode_t mode = 0644)
    {
        ::unlink(p.c_str());
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        ASSERT_GE(fd, 0) << p;
        ASSERT_EQ(::write(fd, text.data(), text.size()), (ssize_t)text.size());
        ::close(fd);
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
    static std::string get(const std::string& p)
    {
        std::string out;
        const int fd = ::open(p.c_str(), O_RDONLY);
        if (fd < 0) return "<none>";
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
        ::close(fd);
        return out;
    }
    static struct stat info(const std::string& p)
    {
        struct stat sb {};
        ::lstat(p.c_str(), &sb);
        return sb;
    }
    // The names in a directory, sorted.
    static std::vector<std::string> names(const std::string& d)
    {
        std::vector<std::string> out;
        if (DIR* h = ::opendir(d.c_str())) {
            while (dirent* e = ::readdir(h))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
            ::closedir(h);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Replaces p with text; true when the whole replacement succeeded.
    static bool replace(const std::string& p, const std::string& text)
    {
        ReplaceFile out;
        return out.open(p) && out.write(text.data(), text.size()) && out.commit();
    }
    // Runs body in a child that is nobody (with the extra groups given);
    // its exit status, or kCannotDrop when the child cannot become nobody.
    static int as_nobody(const std::function<int()>& body, std::vector<gid_t> groups = {})
    {
        return in_child(body, true, groups);
    }
    // The same, in a child that stays who the test is unless nobody is asked.
    static int in_child(const std::function<int()>& body, bool nobody, std::vector<gid_t> groups = {})
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (nobody && ::geteuid() == 0 && !become_user(kNobody, kNogroup, groups)) ::_exit(kCannotDrop);
            if (nobody && ::geteuid() != kNobody) ::_exit(kCannotDrop);
            ::_exit(body());
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // Writes "mine" to p in a child (nobody when asked) that stops before
    // its commit while meanwhile runs here, then commits. The child's exit
    // status (0 when committed), kCannotDrop, or -1 when it could not run.
    static int commit_after(const std::string& p, bool nobody, const std::function<void()>& meanwhile)
    {
        int ready[2], go[2];
        if (::pipe(ready) != 0) return -1;
        if (::pipe(go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return -1;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(in_child(
                [&] {
                    ReplaceFile out;
                    const bool opened = out.open(p) && out.write("mine", 4);
                    char c = 'r';
                    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return 3;
                    return opened && out.commit() ? 0 : 1;
                },
                nobody));
        }
        char c;
        if (pid > 0 && ::read(ready[0], &c, 1) == 1) {
            meanwhile();
            if (::write(go[1], "g", 1) != 1) ::kill(pid, SIGKILL);
        }
        int status = 0;
        const bool ended = pid > 0 && ::waitpid(pid, &status, 0) == pid;
        for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // An ACL as the file system stores it: version 2, then the entries
    // (tag, permissions, id), sorted by tag and id.
    struct AclEntry {
        uint16_t tag, perm;
        uint32_t id;
    };
    static std::string acl_blob(std::initializer_list<AclEntry> entries)
    {
        const uint32_t version = 2;
        std::string acl(reinterpret_cast<const char*>(&version), 4);
        for (const AclEntry& e : entries) acl.append(reinterpret_cast<const char*>(&e), sizeof e);
        return acl;
    }
    // The access ACL of a file, empty when it has none.
    static std::string access_acl(const std::string& p)
    {
        std::string got(1024, '\0');
        const ssize_t n = ::getxattr(p.c_str(), "system.posix_acl_access", got.data(), got.size());
        got.resize(n > 0 ? (size_t)n : 0);
        return got;
    }
    // A file system of the type given in an 8 MB image (made with the mkfs
    // options given), mounted at mnt (made here) until the returned guard
    // goes; false when it cannot be.
    struct Unmount {
        std::string at;
        ~Unmount()
        {
            if (!at.empty()) ::umount(at.c_str());
        }
    };
    bool mount_image(const std::string& type, const std::string& mnt, Unmount& guard,
                     const std::string& options = "") const
    {
        const std::string img = path(type + ".img");
        if (::mkdir(mnt.c_str(), 0755) != 0) return false;
        const std::string make = "truncate -s 8M '" + img + "' && mkfs." + type + " -q -F " + options + " '" + img +
                                 "' >/dev/null 2>&1 && mount -o loop '" + img + "' '" + mnt + "' 2>/dev/null";
        if (std::system(make.c_str()) != 0) return false;
        guard.at = mnt;
        return true;
    }
    // Leaves about 64 KB free on the file system of dir.
    static void fill_up(const std::string& dir)
    {
        const std::string spare = dir + "/spare", fill = dir + "/fill";
        put(spare, std::string(65536, 's'));
        const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(65536, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        ASSERT_EQ(::unlink(spare.c_str()), 0);
        ::sync();
    }
    // True while process pid waits for a lock that another holds.
    static bool waits_for_lock(pid_t pid)
    {
        std::ifstream locks("/proc/locks");
        const std::string who = " " + std::to_string(pid) + " ";
        std::string line;
        while (std::getline(locks, line))
            if (line.find("-> FLOCK") != std::string::npos && line.find(who) != std::string::npos) return true;
        return false;
    }
    // Waits up to seconds for cond; whether it came true.
    static bool within(int seconds, const std::function<bool()>& cond)
    {
        for (int i = 0; i < seconds * 100; ++i) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return cond();
    }
    std::string dir_;
};

#define NEED_ROOT() \
    do { \
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make files of another user"; \
    } while (0)

// A setuid or setgid file replaced keeps its owner and its other rights
// but never the setuid, setgid or sticky bit: root replacing a user's
// setuid program must not make a root-owned one of bytes the user chose.
TEST_F(Replacing, SetuidBitsNeverSurvive)
{
    NEED_ROOT();
    struct Case {
        mode_t mode;
        bool link;   // a second name: the file is written in place
    };
    for (const Case c : {Case{04755, false}, Case{02775, false}, Case{07777, false}, Case{04755, true}}) {
        SCOPED_TRACE(c.mode);
        const std::string p = path("prog");
        put(p, "old");
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(::link(p.c_str(), path("prog2").c_str()), 0);
        }
        ASSERT_TRUE(replace(p, "new"));
        const struct stat sb = info(p);
        EXPECT_EQ(sb.st_mode & 07777, c.mode & 0777);
        EXPECT_EQ(sb.st_uid, kNobody);
        EXPECT_EQ(sb.st_gid, kNogroup);
        EXPECT_EQ(get(p), "new");
        ::unlink(p.c_str());
        ::unlink(path("prog2").c_str());
    }

    // A bit set while the new content is written goes too, in place as
    // well as renamed over.
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "set meanwhile, in place" : "set meanwhile");
        const std::string p = path("prog");
        put(p, "old", 0755);
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
        if (link) {
            ASSERT_EQ(::link(p.c_str(), path("prog2").c_str()), 0);
        }
        ReplaceFile out;
        ASSERT_TRUE(out.open(p));
        ASSERT_TRUE(out.write("new", 3));
        ASSERT_EQ(::chmod(p.c_str(), 06755), 0);
        EXPECT_TRUE(out.commit());
        EXPECT_EQ(info(p).st_mode & 07777, 0755u);
        EXPECT_EQ(get(p), "new");
        ::unlink(p.c_str());
        ::unlink(path("prog2").c_str());
    }

    // A user writing root's world-writable setuid file gets neither the
    // bits nor the file.
    const std::string p = path("prog");
    put(p, "old", 06777);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const int st = as_nobody([&] { return replace(p, "new") ? 0 : 1; });
    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(p), "new");
    EXPECT_EQ(info(p).st_mode & 07777, 0777u);
    EXPECT_EQ(info(p).st_uid, 0u);
}

// Owner and group stay: root replacing another user's file, and a user
// replacing a file of a group the user is in.
TEST_F(Replacing, OwnerAndGroupStay)
{
    NEED_ROOT();
    const std::string p = path("data");
    put(p, "old", 0640);
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
    ASSERT_TRUE(replace(p, "new"));
    EXPECT_EQ(info(p).st_uid, kNobody);
    EXPECT_EQ(info(p).st_gid, kNogroup);
    EXPECT_EQ(info(p).st_mode & 07777, 0640u);

    // The user's own file of group users, in a directory the user may write.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    put(p, "old", 0660);
    ASSERT_EQ(::chown(p.c_str(), kNobody, kUsers), 0);
    const int st = as_nobody([&] { return replace(p, "mine") ? 0 : 1; }, {kUsers});
    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(p), "mine");
    EXPECT_EQ(info(p).st_uid, kNobody);
    EXPECT_EQ(info(p).st_gid, kUsers);
    EXPECT_EQ(info(p).st_mode & 07777, 0660u);
    EXPECT_EQ(names(dir_), std::vector<std::string>{"data"});
}

// Where a user cannot give the new file the old one's owner (root's file
// the user may write), or cannot make a file beside it (a directory the
// user may not write, a sticky directory), the old file is written in
// place: it keeps its owner, and it is never refused after the data are
// written. A file the user may not write is refused before, and left.
TEST_F(Replacing, UserWritesInPlaceWhatCannotBeRenamed)
{
    NEED_ROOT();
    struct Case {
        const char* what;
        mode_t dir_mode, file_mode;
        bool written;
    };
    const Case cases[] = {
        {"root's file in an open directory", 0777, 0666, true},
        {"root's file in a closed directory", 0755, 0666, true},
        {"root's file in a sticky directory", 01777, 0666, true},
        {"root's protected file in a sticky directory", 01777, 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("f");
        put(p, "old data", c.file_mode);
        ASSERT_EQ(::chmod(dir_.c_str(), c.dir_mode), 0);
        const int st = as_nobody([&] { return replace(p, "new") ? 0 : 1; });
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(st, c.written ? 0 : 1);
        EXPECT_EQ(get(p), c.written ? "new" : "old data");
        EXPECT_EQ(info(p).st_uid, 0u);
        EXPECT_EQ(info(p).st_mode & 07777, c.file_mode);
        EXPECT_EQ(names(dir_), std::vector<std::string>{"f"});
    }
}

// The access ACL goes with the file: u:nobody:rw- stays, and nobody can
// still write the new file.
TEST_F(Replacing, AccessAclStays)
{
    NEED_ROOT();
    const std::string p = path("acl");
    put(p, "old", 0640);
    // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::---
    const std::string acl = acl_blob({{0x01, 6, ~0u}, {0x02, 6, kNobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
    if (::setxattr(p.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACL on this file system";
    const mode_t with_acl = info(p).st_mode & 07777;
    ASSERT_TRUE(replace(p, "new"));
    std::string got(256, '\0');
    const ssize_t n = ::getxattr(p.c_str(), "system.posix_acl_access", got.data(), got.size());
    ASSERT_GT(n, 0);
    got.resize((size_t)n);
    EXPECT_EQ(got, acl);
    EXPECT_EQ(info(p).st_mode & 07777, with_acl);
    const int st = as_nobody([&] { return ::access(p.c_str(), W_OK) == 0 ? 0 : 1; });
    if (st != kCannotDrop) {
        EXPECT_EQ(st, 0);
    }
}

// The rights are the old file's as they are when it is replaced: one its
// owner takes away while the new content is written (a mode narrowed, an
// ACL entry emptied, the file given to another owner) never comes back with
// the new file.
TEST_F(Replacing, RightsTakenAwayDuringTheWriteStayAway)
{
    NEED_ROOT();
    const std::string p = path("f");
    // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::---, and
    // the same with nobody's entry emptied.
    const std::string granted = acl_blob({{0x01, 6, ~0u}, {0x02, 6, kNobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
    const std::string revoked = acl_blob({{0x01, 6, ~0u}, {0x02, 0, kNobody}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});
    struct Case {
        const char* what;
        bool acl;
        std::function<int()> take_away;
        mode_t mode;
        uid_t uid;
    };
    const Case cases[] = {
        {"mode narrowed", false, [&] { return ::chmod(p.c_str(), 0600); }, 0600, 0},
        {"ACL entry emptied", true,
         [&] { return ::setxattr(p.c_str(), "system.posix_acl_access", revoked.data(), revoked.size(), 0); }, 0640, 0},
        {"given to nobody", false, [&] { return ::chown(p.c_str(), kNobody, kNogroup); }, 0644, kNobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(p, "old", 0644);
        if (c.acl && ::setxattr(p.c_str(), "system.posix_acl_access", granted.data(), granted.size(), 0) != 0)
            GTEST_SKIP() << "no ACL on this file system";
        ReplaceFile out;
        ASSERT_TRUE(out.open(p));
        ASSERT_TRUE(out.write("new", 3));
        ASSERT_EQ(c.take_away(), 0);
        EXPECT_TRUE(out.commit());
        EXPECT_EQ(get(p), "new");
        EXPECT_EQ(info(p).st_mode & 07777, c.mode);
        EXPECT_EQ(info(p).st_uid, c.uid);
        EXPECT_EQ(access_acl(p), c.acl ? revoked : "");
        const int st = as_nobody([&] { return ::access(p.c_str(), W_OK) == 0 ? 0 : 1; });
        if (st != kCannotDrop) {
            EXPECT_EQ(st, c.uid == kNobody ? 0 : 1);
        }
        EXPECT_EQ(names(dir_), std::vector<std::string>{"f"});
    }

    // nobody's own file in its directory, given to root (and left writable
    // to all) while nobody writes it: nobody cannot make a file of root's,
    // so the file is written in place and stays root's.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    put(p, "old", 0666);
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
    const int st = commit_after(p, true, [&] { ASSERT_EQ(::chown(p.c_str(), 0, 0), 0); });
    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(p), "mine");
    EXPECT_EQ(info(p).st_uid, 0u);
    EXPECT_EQ(info(p).st_mode & 07777, 0666u);
    EXPECT_EQ(names(dir_), std::vector<std::string>{"f"});
}

// A file put under the name by another after the old file was opened,
// even one with a second name (a file the writer never meant to reach), is
// renamed over at the commit, never written into.
TEST_F(Replacing, FilePutUnderTheNameMeanwhileIsNotWrittenInto)
{
    const std::string p = path("f"), other = path("other"), link = path("link");
    put(p, "old");
    put(other, "other's");
    const int st = commit_after(p, false, [&] {
        ASSERT_EQ(::link(other.c_str(), link.c_str()), 0);
        ASSERT_EQ(::rename(link.c_str(), p.c_str()), 0);
    });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(p), "mine");
    EXPECT_EQ(get(other), "other's");
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"f", "other"}));
}

// The rights the new file takes are those of the file under the name at
// the commit: a file another writer put there while the new content was
// written gives its owner, group, mode and ACL, whether the old file was
// to be renamed over (one name), written in place (a second name) or there
// was none. Root writing, and nobody writing in its own directory.
TEST_F(Replacing, RightsAreThoseOfTheFileUnderTheNameAtTheCommit)
{
    NEED_ROOT();
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    // user::rw-, user:2004:r--, group::r--, mask::r--, other::---
    const std::string acl = acl_blob({{0x01, 6, ~0u}, {0x02, 4, 2004}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});
    enum Old { none, one_name, two_names };
    struct Case {
        const char* what;
        Old old;
        bool by_nobody;
        mode_t mode; // of the file put under the name
        uid_t uid;
        gid_t gid;
        bool acl;
    };
    const Case cases[] = {
        {"one name, root's 0600 put", one_name, false, 0600, 0, 0, false},
        {"one name, nobody's with an ACL put", one_name, false, 0640, kNobody, kNogroup, true},
        {"two names, root's 0600 put", two_names, false, 0600, 0, 0, false},
        {"two names, nobody's with an ACL put", two_names, false, 0640, kNobody, kNogroup, true},
        {"none, root's 0600 put", none, false, 0600, 0, 0, false},
        {"none, nobody's with an ACL put", none, false, 0640, kNobody, kNogroup, true},
        {"nobody, one name, its 0600 put", one_name, true, 0600, kNobody, kNogroup, false},
        {"nobody, none, its own with an ACL put", none, true, 0640, kNobody, kNogroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("f"), h = path("h"), theirs = path("theirs");
        ::unlink(p.c_str());
        ::unlink(h.c_str());
        if (c.old != none) {
            put(p, "old", 0644);
            if (c.by_nobody) {
                ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
            }
        }
        if (c.old == two_names) {
            ASSERT_EQ(::link(p.c_str(), h.c_str()), 0);
        }
        const int st = commit_after(p, c.by_nobody, [&] {
            put(theirs, "theirs", c.mode);
            ASSERT_EQ(::chown(theirs.c_str(), c.uid, c.gid), 0);
            if (c.acl) {
                ASSERT_EQ(::setxattr(theirs.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
            }
            ASSERT_EQ(::rename(theirs.c_str(), p.c_str()), 0);
        });
        if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(st, 0);
        EXPECT_EQ(get(p), "mine");
        EXPECT_EQ(info(p).st_mode & 07777, c.mode);
        EXPECT_EQ(info(p).st_uid, c.uid);
        EXPECT_EQ(info(p).st_gid, c.gid);
        EXPECT_EQ(access_acl(p), c.acl ? acl : "");
        if (c.old == two_names) {
            EXPECT_EQ(get(h), "old");
        }
        EXPECT_EQ(names(dir_), c.old == two_names ? (std::vector<std::string>{"f", "h"}) : std::vector<std::string>{"f"});
    }
}

// A file made new is shut too while its content is written, though it
// gets the directory's default ACL in the end: a file put under the name
// meanwhile gives its own rights, and no one the default ACL names may
// have opened the temporary before.
TEST_F(Replacing, FileMadeNewIsShutUntilTheCommit)
{
    NEED_ROOT();
    constexpr uid_t kNamed = 2002;
    const std::string d = path("d"), p = d + "/f", theirs = d + "/theirs";
    ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    // default: user::rwx, user:2002:rwx, group::r-x, mask::rwx, other::r-x
    const std::string dflt = acl_blob({{0x01, 7, ~0u}, {0x02, 7, kNamed}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
    if (::setxattr(d.c_str(), "system.posix_acl_default", dflt.data(), dflt.size(), 0) != 0)
        GTEST_SKIP() << "no ACL on this file system";
    for (bool put_one : {false, true}) {
        SCOPED_TRACE(put_one ? "a 0600 file put under the name" : "nothing put there");
        ::unlink(p.c_str());
        int opened = -1;
        const int st = commit_after(p, false, [&] {
            // User 2002 tries every name but the target's.
            opened = in_child(
                [&] {
                    if (!become_user(kNamed, kNamed, {})) return (int)kCannotDrop;
                    int n = 0;
                    for (const std::string& name : names(d)) {
                        const int fd = ::open((d + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW);
                        if (fd >= 0) ++n;
                        if (fd >= 0) ::close(fd);
                    }
                    return n;
                },
                false);
            if (put_one) {
                put(theirs, "theirs", 0600);
                ASSERT_EQ(::removexattr(theirs.c_str(), "system.posix_acl_access"), 0);
                ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
                ASSERT_EQ(::rename(theirs.c_str(), p.c_str()), 0);
            }
        });
        if (opened == kCannotDrop) GTEST_SKIP() << "cannot become another user";
        EXPECT_EQ(st, 0);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(get(p), "mine");
        if (put_one) {
            EXPECT_EQ(info(p).st_mode & 07777, 0600u);
            EXPECT_EQ(access_acl(p), "");
        } else {
            // As any new file: the default ACL, its mask from the mode.
            const std::string made = d + "/made";
            const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ASSERT_GE(fd, 0);
            ::close(fd);
            EXPECT_EQ(info(p).st_mode & 07777, info(made).st_mode & 07777);
            EXPECT_EQ(access_acl(p), access_acl(made));
            EXPECT_NE(access_acl(p), "");
            ::unlink(made.c_str());
        }
        EXPECT_EQ(names(d), std::vector<std::string>{"f"});
    }
}

// A file system that keeps no rights to change (FAT refuses a chmod to
// any other than its one mode) still takes a replaced file and a new one:
// there is nothing to shut there.
TEST_F(Replacing, FileSystemsWithFixedRightsStillWork)
{
    const std::string p = path("f"), made = path("made");
    put(p, "old", 0644);
    g_rights_fixed = true;
    const bool replaced = replace(p, "new");
    const bool created = replace(made, "made");
    g_rights_fixed = false;
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(created);
    EXPECT_EQ(get(p), "new");
    EXPECT_EQ(get(made), "made");
    EXPECT_EQ(info(p).st_mode & 07777, 0644u);
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"f", "made"}));
}

// A directory's default ACL never reaches a file that replaces one with no
// ACL: the new file has none, and the old mode alone decides, so a user
// named in the default ACL gets no right the old file did not give. Root
// replacing its files and nobody replacing its own alike.
TEST_F(Replacing, DefaultAclNeverReachesAReplacedFile)
{
    NEED_ROOT();
    const std::string d = path("d");
    ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    // default: user::rwx, user:nobody:rwx, group::r-x, group:users:rwx, mask::rwx, other::r-x
    const std::string dflt = acl_blob(
        {{0x01, 7, ~0u}, {0x02, 7, kNobody}, {0x04, 5, ~0u}, {0x08, 7, kUsers}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
    if (::setxattr(d.c_str(), "system.posix_acl_default", dflt.data(), dflt.size(), 0) != 0)
        GTEST_SKIP() << "no ACL on this file system";
    struct Case {
        const char* what;
        mode_t mode;
        bool by_nobody;
    };
    const Case cases[] = {
        {"root's file nobody may not read", 0640, false},
        {"root's file nobody may read but not write", 0664, false},
        {"nobody's own file, no one else's", 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = d + "/old";
        // The old file has no ACL: the one it was created with goes.
        put(p, "old", c.mode);
        ASSERT_EQ(::removexattr(p.c_str(), "system.posix_acl_access"), 0);
        ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
        if (c.by_nobody) {
            ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
        }
        ASSERT_EQ(access_acl(p), "");
        const int st = in_child([&] { return replace(p, "new") ? 0 : 1; }, c.by_nobody);
        if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(st, 0);
        EXPECT_EQ(get(p), "new");
        EXPECT_EQ(access_acl(p), "");
        EXPECT_EQ(info(p).st_mode & 07777, c.mode);
        if (!c.by_nobody) {
            const int may = as_nobody([&] {
                return (::access(p.c_str(), R_OK) == 0 ? 1 : 0) | (::access(p.c_str(), W_OK) == 0 ? 2 : 0);
            });
            EXPECT_EQ(may, ((c.mode & 04) ? 1 : 0) | ((c.mode & 02) ? 2 : 0));
        }
        ::unlink(p.c_str());
    }
}

// While a file is replaced, the temporary beside it never lets in anyone
// the old and the new file shut out. A second user watches the directory
// and tries to open every temporary it sees until it is renamed, while
// the writer replaces the file over and over: root's file and an
// unprivileged writer's own, in a directory whose default ACL names that
// user or a group of that user's (with its mask), or gives all to all
// (no mask), old files with an ACL of their own and without.
TEST_F(Replacing, TemporaryNeverLetsInWhomTheFileShutsOut)
{
    NEED_ROOT();
    constexpr uid_t kWatcher = 2002, kWriter = 2001, kNamedInOld = 2004;
    constexpr gid_t kWatcherGroup = 2005, kWriterGroup = 2003;
    // user::rwx, user:watcher:rwx or group:watcher's:rwx, group::r-x, mask::rwx, other::---
    const std::string names_user =
        acl_blob({{0x01, 7, ~0u}, {0x02, 7, kWatcher}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 0, ~0u}});
    const std::string names_group =
        acl_blob({{0x01, 7, ~0u}, {0x04, 5, ~0u}, {0x08, 7, kWatcherGroup}, {0x10, 7, ~0u}, {0x20, 0, ~0u}});
    // user::rwx, group::rwx, other::rwx: no named entry, no mask.
    const std::string all_to_all = acl_blob({{0x01, 7, ~0u}, {0x04, 7, ~0u}, {0x20, 7, ~0u}});
    // The old file's own: user::rw-, user:2004:r--, group::r--, mask::r--, other::---
    const std::string old_acl =
        acl_blob({{0x01, 6, ~0u}, {0x02, 4, kNamedInOld}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});
    struct Case {
        const char* what;
        const std::string& dflt;
        bool unprivileged; // the writer
        bool acl;          // the old file has one
        int rounds;
    };
    const Case cases[] = {
        {"root, default names the user, old ACL", names_user, false, true, 400},
        {"user, default names a group, old ACL", names_group, true, true, 400},
        {"root, default names a group, old ACL", names_group, false, true, 50},
        {"user, default names the user, old ACL", names_user, true, true, 50},
        {"root, default names the user, no old ACL", names_user, false, false, 50},
        {"user, default names a group, no old ACL", names_group, true, false, 50},
        {"root, default without mask, old ACL", all_to_all, false, true, 50},
        {"user, default without mask, no old ACL", all_to_all, true, false, 50},
    };
    struct Watch {
        std::atomic<int> ready, stop, seen, reached, opened;
    };
    void* shared = ::mmap(nullptr, sizeof(Watch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    Watch* w = new (shared) Watch{};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = path("d" + std::to_string(n++)), p = d + "/f";
        ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
        if (::setxattr(d.c_str(), "system.posix_acl_default", c.dflt.data(), c.dflt.size(), 0) != 0)
            GTEST_SKIP() << "no ACL on this file system";
        put(p, "old", 0640);
        ASSERT_EQ(::removexattr(p.c_str(), "system.posix_acl_access") == 0 || errno == ENODATA, true);
        ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
        if (c.acl) {
            ASSERT_EQ(::setxattr(p.c_str(), "system.posix_acl_access", old_acl.data(), old_acl.size(), 0), 0);
        }
        if (c.unprivileged) {
            ASSERT_EQ(::chown(p.c_str(), kWriter, kWriterGroup), 0);
        }
        const struct stat before = info(p);
        const std::string acl_before = access_acl(p);

        w->ready = w->stop = w->seen = w->reached = w->opened = 0;
        const pid_t watcher = ::fork();
        ASSERT_GE(watcher, 0);
        if (watcher == 0) {
            if (!become_user(kWatcher, kWatcherGroup, {kWatcherGroup})) ::_exit(kCannotDrop);
            const int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (in < 0 || ::inotify_add_watch(in, d.c_str(), IN_CREATE) < 0) ::_exit(1);
            w->ready = 1;
            alignas(inotify_event) char buf[65536];
            while (!w->stop) {
                const ssize_t got = ::read(in, buf, sizeof buf);
                for (ssize_t at = 0; at < got;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    at += (ssize_t)(sizeof(inotify_event) + e->len);
                    if (e->len == 0 || std::strcmp(e->name, "f") == 0) continue;
                    ++w->seen;
                    // Tried until it opens or is gone.
                    const std::string temp = d + "/" + e->name;
                    bool reached = false;
                    while (!w->stop) {
                        int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                        if (fd < 0 && errno == EACCES) fd = ::open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
                        if (fd >= 0) {
                            ++w->opened;
                            ::close(fd);
                            break;
                        }
                        if (errno != EACCES) break;
                        reached = true;
                    }
                    if (reached) ++w->reached;
                }
            }
            ::_exit(0);
        }
        ASSERT_TRUE(within(10, [&] { return w->ready.load() != 0; }));
        const int st = in_child(
            [&] {
                if (c.unprivileged && !become_user(kWriter, kWriterGroup, {kWriterGroup})) return (int)kCannotDrop;
                for (int i = 0; i < c.rounds; ++i)
                    if (!replace(p, "new " + std::to_string(i))) return 1;
                return 0;
            },
            false);
        // The watcher may still be reading of the last ones.
        within(10, [&] { return w->seen.load() >= c.rounds; });
        w->stop = 1;
        int status = 0;
        ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) GTEST_SKIP() << "cannot become another user";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(w->seen.load(), c.rounds);
        // The watcher got to the temporaries while they were there, and
        // opened none.
        EXPECT_GT(w->reached.load(), 0);
        EXPECT_EQ(w->opened.load(), 0) << "of " << w->reached.load() << " reached";
        EXPECT_EQ(get(p), "new " + std::to_string(c.rounds - 1));
        EXPECT_EQ(info(p).st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(info(p).st_uid, before.st_uid);
        EXPECT_EQ(info(p).st_gid, before.st_gid);
        EXPECT_EQ(access_acl(p), acl_before);
        EXPECT_EQ(names(d), std::vector<std::string>{"f"});
    }
    ::munmap(shared, sizeof(Watch));
}

// A file made new is created as any new file is: with the directory's
// default ACL, or with the umask where there is none. The reference is a
// file the same user creates beside it with open.
TEST_F(Replacing, NewFileIsCreatedAsAnyNewFile)
{
    NEED_ROOT();
    const std::string plain = path("plain"), with_acl = path("acl");
    for (const std::string& d : {plain, with_acl}) {
        ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    }
    // default: user::rwx, user:nobody:rwx, group::r-x, mask::rwx, other::r-x
    const std::string dflt = acl_blob({{0x01, 7, ~0u}, {0x02, 7, kNobody}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
    if (::setxattr(with_acl.c_str(), "system.posix_acl_default", dflt.data(), dflt.size(), 0) != 0)
        GTEST_SKIP() << "no ACL on this file system";
    for (const std::string& d : {plain, with_acl}) {
        for (mode_t mask : {(mode_t)022, (mode_t)077}) {
            for (mode_t fresh : {(mode_t)0666, (mode_t)0640}) {
                for (bool by_nobody : {false, true}) {
                    SCOPED_TRACE(d + " umask " + std::to_string(mask) + " mode " + std::to_string(fresh) +
                                 (by_nobody ? " by nobody" : " by root"));
                    const std::string made = d + "/made", ref = d + "/ref";
                    const int st = in_child(
                        [&] {
                            ::umask(mask);
                            ReplaceFile out;
                            if (!out.open(made, fresh) || !out.write("new", 3) || !out.commit()) return 1;
                            const int fd = ::open(ref.c_str(), O_WRONLY | O_CREAT | O_EXCL, fresh);
                            return fd >= 0 && ::close(fd) == 0 ? 0 : 2;
                        },
                        by_nobody);
                    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
                    EXPECT_EQ(st, 0);
                    EXPECT_EQ(get(made), "new");
                    EXPECT_EQ(info(made).st_mode & 07777, info(ref).st_mode & 07777);
                    EXPECT_EQ(info(made).st_uid, info(ref).st_uid);
                    EXPECT_EQ(access_acl(made), access_acl(ref));
                    ::unlink(made.c_str());
                    ::unlink(ref.c_str());
                }
            }
        }
    }
}

// A file with several names keeps one content under all of them, as root
// and as a user: it is written over in place, the same inode.
TEST_F(Replacing, HardLinksKeepOneContent)
{
    const std::string a = path("a"), h = path("h");
    put(a, "old content, longer than the new");
    ASSERT_EQ(::link(a.c_str(), h.c_str()), 0);
    const ino_t ino = info(a).st_ino;
    ASSERT_TRUE(replace(h, "new"));
    EXPECT_EQ(get(a), "new");
    EXPECT_EQ(get(h), "new");
    EXPECT_EQ(info(h).st_ino, ino);
    EXPECT_EQ(info(a).st_nlink, 2u);
    ASSERT_TRUE(replace(a, std::string(100000, 'x')));
    EXPECT_TRUE(get(h) == std::string(100000, 'x'));
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"a", "h"}));

    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(a.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const int st = as_nobody([&] { return replace(h, "by nobody") ? 0 : 1; });
    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(a), "by nobody");
    EXPECT_EQ(info(a).st_ino, ino);
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"a", "h"}));
}

// Written in place, the old file keeps every old byte when the disk cannot
// take the new content: as root (a second name) the new content does not
// fit beside it; as a user in a directory the user may not write it waits
// in TMPDIR and the room reserved in the old file runs out before a byte
// is written over.
TEST_F(Replacing, InPlaceOnAFullDiskKeepsTheOldFile)
{
    NEED_ROOT();
    const std::string mnt = path("full");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    Unmount unmount{mnt};
    const std::string a = mnt + "/a", h = mnt + "/h";
    const std::string old(20000, 'o');
    put(a, old, 0666);
    ASSERT_EQ(::link(a.c_str(), h.c_str()), 0);
    EXPECT_FALSE(replace(h, std::string(200000, 'n')));
    EXPECT_TRUE(get(a) == old) << "the old file was written over";
    EXPECT_EQ(names(mnt), (std::vector<std::string>{"a", "h"}));

    ASSERT_EQ(::unlink(h.c_str()), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    ::setenv("TMPDIR", dir_.c_str(), 1);
    const int st = as_nobody([&] { return replace(a, std::string(200000, 'n')) ? 0 : 1; });
    ::unsetenv("TMPDIR");
    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(st, 1);
    EXPECT_TRUE(get(a) == old) << "the old file was written over";
    EXPECT_EQ(info(a).st_size, 20000);
    EXPECT_EQ(names(mnt), std::vector<std::string>{"a"});
}

// On ext4 a reservation that runs out of room part way keeps what it got
// and makes the file longer; the old file must come back to its length, not
// end in zeros.
TEST_F(Replacing, InPlaceReservationThatFailsLeavesTheOldLength)
{
    NEED_ROOT();
    const std::string mnt = path("ext4");
    Unmount unmount;
    if (!mount_image("ext4", mnt, unmount)) GTEST_SKIP() << "cannot mount an ext4 image here";
    const std::string a = mnt + "/a";
    const std::string old(20000, 'o');
    put(a, old, 0666);
    // About 64k left free, far less than the new content needs.
    fill_up(mnt);

    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    ::setenv("TMPDIR", dir_.c_str(), 1);
    const int st = as_nobody([&] { return replace(a, std::string(2000000, 'n')) ? 0 : 1; });
    ::unsetenv("TMPDIR");
    if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(st, 1);
    EXPECT_EQ(info(a).st_size, 20000);
    EXPECT_TRUE(get(a) == old) << "the old file was changed";
}

// On a file system with no reservation of its own (ext2, like NFSv3 and
// many FUSE file systems), every in-place case still writes the file: a
// second name as root, and nobody writing root's file in a directory it
// may not write, readable or not. Where the disk cannot take the new
// content, the old file keeps its bytes and its length: the room is taken
// before an old byte is written over (for a file nobody may not read, the
// room beyond its old end, block by block whatever block size the file
// system reports).
TEST_F(Replacing, InPlaceWorksWithoutReservation)
{
    NEED_ROOT();
    const std::string mnt = path("ext2");
    Unmount unmount;
    // No blocks kept for root, so that nobody meets the full disk too.
    if (!mount_image("ext2", mnt, unmount, "-m 0")) GTEST_SKIP() << "cannot mount an ext2 image here";
    ASSERT_EQ(::chmod(mnt.c_str(), 0755), 0);
    struct Case {
        const char* what;
        bool by_nobody, linked;
        mode_t mode;
        int flags;
    };
    const Case cases[] = {
        {"root, a second name", false, true, 0644, O_WRONLY},
        {"root, a second name, read back", false, true, 0644, O_RDWR},
        {"nobody, root's file", true, false, 0666, O_WRONLY},
        {"nobody, root's file it may not read", true, false, 0662, O_WRONLY},
    };
    const std::string a = mnt + "/a", h = mnt + "/h";
    const std::string old(20000, 'o'), grown(100000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(a, old, c.mode);
        if (c.linked) {
            ASSERT_EQ(::link(a.c_str(), h.c_str()), 0);
        }
        const ino_t ino = info(a).st_ino;
        const int st = in_child(
            [&] {
                ReplaceFile out;
                return out.open(a, 0666, c.flags) && out.write(grown.data(), grown.size()) && out.commit() ? 0 : 1;
            },
            c.by_nobody);
        if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(st, 0);
        EXPECT_TRUE(get(a) == grown) << "the file was not written";
        EXPECT_EQ(info(a).st_ino, ino);
        EXPECT_EQ(info(a).st_mode & 07777, c.mode);
        ::unlink(h.c_str());
    }
    EXPECT_EQ(names(mnt), (std::vector<std::string>{"a", "lost+found"}));

    fill_up(mnt);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    ::setenv("TMPDIR", dir_.c_str(), 1);
    // The same where the file system reports a block size far larger than
    // the blocks it allocates, as NFS reports its transfer size.
    struct Full {
        mode_t mode;
        long reported_block;
    };
    for (const Full f : {Full{0666, 0}, Full{0662, 0}, Full{0666, 1 << 20}, Full{0662, 1 << 20}}) {
        SCOPED_TRACE((f.mode == 0666 ? std::string("readable") : std::string("not readable")) + ", block size " +
                     std::to_string(f.reported_block));
        put(a, old, f.mode);
        g_reported_block = f.reported_block;
        const int st = as_nobody([&] { return replace(a, std::string(2000000, 'n')) ? 0 : 1; });
        g_reported_block = 0;
        if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(st, 1);
        EXPECT_EQ(info(a).st_size, 20000);
        EXPECT_TRUE(get(a) == old) << "the old file was changed";
    }
    ::unsetenv("TMPDIR");
}

// A writer written in place whose name another writer renames a new file
// over before the commit writes its content under the name, into the file
// that the name leads to now, never into the old one that no name may lead
// to: as root (the old file had a second name) and as nobody (root's file
// in a directory nobody may not write).
TEST_F(Replacing, InPlaceCommitFollowsAFileRenamedOverTheName)
{
    NEED_ROOT();
    for (bool by_nobody : {false, true}) {
        SCOPED_TRACE(by_nobody ? "nobody" : "root");
        const std::string p = path("f"), h = path("h"), theirs = path("theirs");
        put(p, "old", 0666);
        if (!by_nobody) {
            ASSERT_EQ(::link(p.c_str(), h.c_str()), 0);
        }
        const int st = commit_after(p, by_nobody, [&] {
            // The other writer: a whole new file renamed over the name.
            put(theirs, "theirs", 0666);
            ASSERT_EQ(::rename(theirs.c_str(), p.c_str()), 0);
        });
        if (st == kCannotDrop) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(st, 0);
        EXPECT_EQ(get(p), "mine");
        EXPECT_EQ(info(p).st_mode & 07777, 0666u);
        EXPECT_EQ(names(dir_), by_nobody ? std::vector<std::string>{"f"} : (std::vector<std::string>{"f", "h"}));
        ::unlink(p.c_str());
        ::unlink(h.c_str());
    }
}

// Two writers replacing the same file at once never leave a mix of their
// contents, whether it is renamed over (one name) or written over in place
// (two names, under a lock): it ends as one writer's content, whole.
TEST_F(Replacing, TwoWritersNeverLeaveAMix)
{
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "two names" : "one name");
        const std::string p = path("shared"), other = path("other");
        ::unlink(other.c_str());
        put(p, "old");
        if (linked) {
            ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
        }
        const std::string a(300000, 'a'), b(100000, 'b');
        pid_t kids[2];
        for (int k = 0; k < 2; ++k) {
            kids[k] = ::fork();
            ASSERT_GE(kids[k], 0);
            if (kids[k] == 0) {
                for (int i = 0; i < 25; ++i)
                    if (!replace(p, k ? b : a)) ::_exit(1);
                ::_exit(0);
            }
        }
        // Meanwhile a reader that locks the file as the writers do never
        // sees one writer's bytes inside the other's.
        auto whole = [&](const std::string& text) { return text == "old" || text == a || text == b; };
        int mixed = 0, running = 2;
        while (running > 0) {
            const int fd = ::open(p.c_str(), O_RDONLY);
            if (fd >= 0 && ::flock(fd, LOCK_SH) == 0) {
                std::string text;
                char buf[65536];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
                if (!whole(text)) ++mixed;
            }
            if (fd >= 0) ::close(fd);
            for (pid_t& kid : kids) {
                int status = 0;
                if (kid > 0 && ::waitpid(kid, &status, WNOHANG) == kid) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                    kid = 0;
                    --running;
                }
            }
        }
        EXPECT_EQ(mixed, 0);
        const std::string got = get(p);
        EXPECT_TRUE(got == a || got == b) << "a mix of " << got.size() << " bytes";
        EXPECT_EQ(names(dir_), linked ? (std::vector<std::string>{"other", "shared"}) : std::vector<std::string>{"shared"});
    }
}

// SIGTERM or SIGHUP while the new file is written ends the program, keeps
// the old file and leaves no temporary (a new name alike).
TEST_F(Replacing, EndSignalsLeaveNoTemporary)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (existing ? " over a file" : " new file"));
            const std::string p = path("big");
            ::unlink(p.c_str());
            if (existing) put(p, "old");
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // A signal ignored from outside (nohup) would stay ignored;
                // the writer's own handler, armed by an earlier test of this
                // process, is what is tried and stays.
                struct sigaction now {};
                ::sigaction(sig, nullptr, &now);
                if (now.sa_handler == SIG_IGN) ::signal(sig, SIG_DFL);
                ReplaceFile out;
                const std::string part(1 << 16, 'n');
                if (!out.open(p) || !out.write(part.data(), part.size())) ::_exit(1);
                ::kill(::getpid(), sig);
                ::_exit(2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), sig);
            EXPECT_EQ(get(p), existing ? "old" : "<none>");
            EXPECT_EQ(names(dir_), existing ? std::vector<std::string>{"big"} : std::vector<std::string>{});
        }
    }
}

// Another program holding a lock on a file written in place (flock -s
// file sleep 1000) keeps the writer waiting. Control-C gives the write up:
// the old file stays under both names and nothing is left beside it. The
// lock goes after a while in any case, so that a writer that does not give
// up ends and fails the test.
TEST_F(Replacing, ControlCGivesUpTheWaitForALock)
{
    const std::string p = path("held"), q = path("held2");
    put(p, "old");
    ASSERT_EQ(::link(p.c_str(), q.c_str()), 0);
    const int holder = ::open(p.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    struct sigaction before {};
    ::sigaction(SIGINT, nullptr, &before);
    sys_arm_interrupt();

    ReplaceFile out;
    ASSERT_TRUE(out.open(p));
    ASSERT_TRUE(out.write("new", 3));
    const pthread_t writer = ::pthread_self();
    std::atomic<bool> ended{false};
    std::thread user([&] {
        EXPECT_TRUE(within(10, [] { return waits_for_lock(::getpid()); }));
        ::pthread_kill(writer, SIGINT);
        within(5, [&] { return ended.load(); });
        ::flock(holder, LOCK_UN);
    });
    const bool committed = out.commit();
    ended = true;
    user.join();
    const bool interrupted = g_interrupt != 0;
    g_interrupt = 0;
    ::sigaction(SIGINT, &before, nullptr);
    ::close(holder);

    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(committed);
    EXPECT_EQ(get(p), "old");
    EXPECT_EQ(get(q), "old");
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"held", "held2"}));
    // With the lock free, the next write goes through.
    EXPECT_TRUE(replace(q, "new"));
    EXPECT_EQ(get(p), "new");
}

// SIGTERM and SIGHUP end a writer that waits for such a lock at once, the
// old file as it was (they are held back only while old bytes are written
// over).
TEST_F(Replacing, EndSignalsEndTheWaitForALock)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string p = path("held"), q = path("held2");
        ::unlink(q.c_str());
        put(p, "old");
        ASSERT_EQ(::link(p.c_str(), q.c_str()), 0);
        const int holder = ::open(p.c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_SH), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(holder);
            ::signal(sig, SIG_DFL);
            ::_exit(replace(p, "new") ? 0 : 1);
        }
        EXPECT_TRUE(within(10, [&] { return waits_for_lock(pid); }));
        ::kill(pid, sig);
        int status = 0;
        const bool ended = within(5, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        ::close(holder);
        if (!ended) {
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(get(p), "old");
        EXPECT_EQ(names(dir_), (std::vector<std::string>{"held", "held2"}));
    }
}

// Every name the file system takes works, up to 255 bytes, new or
// replaced; the temporary never needs a longer one.
TEST_F(Replacing, LongestNames)
{
    for (size_t len : {240u, 249u, 252u, 255u}) {
        SCOPED_TRACE(len);
        const std::string p = path(std::string(len, 'n'));
        EXPECT_TRUE(replace(p, "first"));
        EXPECT_TRUE(replace(p, "second"));
        EXPECT_EQ(get(p), "second");
        EXPECT_EQ(names(dir_), std::vector<std::string>{std::string(len, 'n')});
        ::unlink(p.c_str());
    }
}

// A link that leads nowhere or round in a loop is refused and left as it
// is; a link to a file replaces the file and stays a link.
TEST_F(Replacing, LinksThatLeadNowhereAreRefused)
{
    ASSERT_EQ(::symlink("nothere", path("dang").c_str()), 0);
    ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
    ASSERT_EQ(::symlink("loop2", path("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", path("loop2").c_str()), 0);
    for (const char* n : {"dang", "loop", "loop1"}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(replace(path(n), "new"));
        EXPECT_TRUE(S_ISLNK(info(path(n)).st_mode));
    }
    put(path("real"), "old");
    ASSERT_EQ(::symlink("real", path("good").c_str()), 0);
    EXPECT_TRUE(replace(path("good"), "new"));
    EXPECT_TRUE(S_ISLNK(info(path("good")).st_mode));
    EXPECT_EQ(get(path("real")), "new");
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"dang", "good", "loop", "loop1", "loop2", "real"}));
}

} // namespace
