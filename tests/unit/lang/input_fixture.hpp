// Shared set-up for tests that drive the command reader: a clean input
// state, standard input fed from a text, and a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/gui.hpp"
#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"

namespace orvu_test {

// A scratch directory removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvu-unit-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file and returns its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        std::string p = file(name);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reader's state as at start-up, every file channel of the command
// language closed, no journal.
inline void reset_input()
{
    for (int ch = 2; ch <= CH_OPEN_LAST; ++ch) channel_close(ch);
    g_input = InputState{};
    g_prompts = PromptStack{};
    g_journal = JournalState{};
    g_gui.dialog_mode = 0;
    g_interrupt = 0;
}

// Standard input reads this text from now on.
class StdinFeed {
public:
    explicit StdinFeed(const std::string& text)
    {
        std::string p = dir_.write("stdin.txt", text);
        EXPECT_NE(std::freopen(p.c_str(), "r", stdin), nullptr);
    }
    ~StdinFeed() { std::freopen("/dev/null", "r", stdin); }

private:
    TempDir dir_;
};

// Runs fn with standard output captured; returns what it printed.
template <class Fn>
std::string capture_stdout(Fn fn)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

} // namespace orvu_test
