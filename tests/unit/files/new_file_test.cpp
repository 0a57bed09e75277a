// A file a writer makes new stays only when it is kept; otherwise its name
// goes, but only while the name still leads to the file that was made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/new_file.hpp"

namespace {

class NewFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvu-newfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const std::string& n) const { return dir_ + "/" + n; }
    static bool exists(const std::string& p)
    {
        struct stat sb;
        return ::lstat(p.c_str(), &sb) == 0;
    }
    static std::string content(const std::string& p)
    {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void put(const std::string& p, const std::string& text) { std::ofstream(p) << text; }
    std::string dir_;
};

// How each way of ending leaves the name: kept, discarded, dropped by the
// destructor, and each of the last two after another file (or a link)
// took the name meanwhile, which must survive.
TEST_F(NewFileTest, OnlyTheFileMadeIsEverRemoved)
{
    enum class End { keep, discard, destroy };
    enum class Meanwhile { nothing, file_renamed_over, symlink_to_it };
    struct Case {
        const char* name;
        End end;
        Meanwhile meanwhile;
        bool name_stays;
        const char* left;   // content under the name afterwards
    } cases[] = {
        {"kept", End::keep, Meanwhile::nothing, true, "new"},
        {"discarded", End::discard, Meanwhile::nothing, false, ""},
        {"dropped", End::destroy, Meanwhile::nothing, false, ""},
        {"discarded, another file renamed over", End::discard, Meanwhile::file_renamed_over, true, "other"},
        {"dropped, another file renamed over", End::destroy, Meanwhile::file_renamed_over, true, "other"},
        {"discarded, a link put under the name", End::discard, Meanwhile::symlink_to_it, true, "new"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string p = path("f" + std::to_string(k)), keep = path("made" + std::to_string(k));
        ++k;
        {
            NewFile f;
            ASSERT_TRUE(f.create(p)) << c.name;
            std::fputs("new", f.fp());
            std::fflush(f.fp());
            if (c.meanwhile == Meanwhile::file_renamed_over) {
                put(p + ".o", "other");
                ASSERT_EQ(::rename((p + ".o").c_str(), p.c_str()), 0);
            } else if (c.meanwhile == Meanwhile::symlink_to_it) {
                // The file made moves away; a link to it takes its name.
                ASSERT_EQ(::rename(p.c_str(), keep.c_str()), 0);
                ASSERT_EQ(::symlink(keep.c_str(), p.c_str()), 0);
            }
            if (c.end == End::keep) {
                EXPECT_TRUE(f.keep()) << c.name;
            } else if (c.end == End::discard) {
                f.discard();
            }
        }
        EXPECT_EQ(exists(p), c.name_stays) << c.name;
        if (c.name_stays) {
            EXPECT_EQ(content(p), c.left) << c.name;
        }
    }
}

// An existing file is never opened, and stays as it was.
TEST_F(NewFileTest, AnExistingFileIsRefused)
{
    const std::string p = path("old");
    put(p, "old");
    {
        NewFile f;
        EXPECT_FALSE(f.create(p));
        EXPECT_EQ(f.fp(), nullptr);
        EXPECT_FALSE(f.keep());
    }
    EXPECT_EQ(content(p), "old");
}

// A file that cannot take what was written (the device full) is removed
// by keep, which says so.
TEST_F(NewFileTest, KeepOfAFailedWriteRemovesTheFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string mnt = path("small");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
    if (std::system(("mount -t tmpfs -o size=16k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount '" + at + "'").c_str()); }
    } unmount{mnt};
    NewFile f;
    ASSERT_TRUE(f.create(mnt + "/big"));
    const std::string block(4096, 'x');
    for (int i = 0; i < 16; ++i) std::fwrite(block.data(), 1, block.size(), f.fp());
    EXPECT_FALSE(f.keep());
    EXPECT_FALSE(exists(mnt + "/big"));
}

} // namespace
