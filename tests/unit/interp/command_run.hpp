// Runs command lines through the interpreter at the terminal level, as the
// robustness harness does, and keeps what each one printed, so a sweep can
// lay a command's messages beside its status.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/robust/robust_support.hpp"

namespace orvu_test {

struct LineResult {
    int status = 0;
    std::string out;
};

// Standard output goes to a file of the sandbox while the object lives.
class OutputFile {
public:
    explicit OutputFile(const robust::Sandbox& box) : path_(box.file("stdout.txt"))
    {
        std::fflush(stdout);
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        saved_ = ::dup(1);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~OutputFile()
    {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // What was printed since the last call.
    std::string take()
    {
        std::fflush(stdout);
        std::ifstream in(path_, std::ios::binary);
        in.seekg(seen_);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        seen_ += (std::streamoff)text.size();
        return text;
    }

private:
    std::string path_;
    int saved_ = -1;
    std::streamoff seen_ = 0;
};

// The lines of text that report an error: those the message helpers print
// with the "***" mark, and the plain line of the filters' refusal.
inline std::vector<std::string> error_lines(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("***");
        if (at == std::string::npos) at = line.find("Error in parameters");
        if (at != std::string::npos) found.push_back(line.substr(at));
    }
    return found;
}

} // namespace orvu_test
