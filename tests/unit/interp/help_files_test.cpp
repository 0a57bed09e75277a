// Every command has its help file and its line in the topic "commands",
// so that HELP answers for whatever the dispatcher knows. A failure names
// the commands concerned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "interp/commands.hpp"
#include "lang/format.hpp"

namespace {

const std::filesystem::path kHelp = std::filesystem::path(ORVU_TEST_SHARE) / "help";

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string first_word(const std::string& line)
{
    std::istringstream s(line);
    std::string w;
    s >> w;
    return w;
}

// The pager stops for Return after 23 lines: a longer text would take the
// next line of a piped run, or the answer to the question that showed it.
constexpr int kOneScreen = 22;

int line_count(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

std::string joined(const std::set<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) out += " " + n;
    return out;
}

// The entries of commands.hlp: lines that begin with two blanks and a
// word; headings and the introduction begin in the first column.
std::map<std::string, int> listed_commands()
{
    std::map<std::string, int> count;
    std::istringstream in(read_file(kHelp / "commands.hlp"));
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') ++count[first_word(line)];
    return count;
}

TEST(HelpFiles, EveryCommandHasItsOwnHelpFile)
{
    std::set<std::string> missing, misnamed, incomplete, too_long;
    for (const std::string& k : interp_keywords()) {
        const auto path = kHelp / (lower(k) + ".hlp");
        if (!std::filesystem::exists(path)) {
            missing.insert(k);
            continue;
        }
        std::string text = read_file(path);
        // The file opens with the command it explains, and holds its
        // parameters and an example.
        if (first_word(text.substr(0, text.find('\n'))) != k) misnamed.insert(k);
        if (text.find("Parameters") == std::string::npos || text.find("Example") == std::string::npos)
            incomplete.insert(k);
        if (line_count(text) > kOneScreen) too_long.insert(k);
    }
    EXPECT_TRUE(missing.empty()) << "no share/help/<keyword in lower case>.hlp for:" << joined(missing);
    EXPECT_TRUE(misnamed.empty()) << "help file does not begin with its keyword:" << joined(misnamed);
    EXPECT_TRUE(incomplete.empty()) << "help file without \"Parameters\" or \"Example\":" << joined(incomplete);
    EXPECT_TRUE(too_long.empty()) << "help file longer than " << kOneScreen << " lines:" << joined(too_long);
}

TEST(HelpFiles, CommandsTopicListsEveryCommandOnce)
{
    const std::map<std::string, int> listed = listed_commands();
    std::set<std::string> keywords, missing, unknown, twice;
    for (const std::string& k : interp_keywords()) {
        keywords.insert(k);
        if (!listed.count(k)) missing.insert(k);
    }
    for (const auto& [name, n] : listed) {
        if (!keywords.count(name)) unknown.insert(name);
        if (n > 1) twice.insert(name);
    }
    EXPECT_TRUE(missing.empty()) << "not listed in share/help/commands.hlp:" << joined(missing);
    EXPECT_TRUE(unknown.empty()) << "listed in share/help/commands.hlp but no command:" << joined(unknown);
    EXPECT_TRUE(twice.empty()) << "listed more than once in share/help/commands.hlp:" << joined(twice);
}

TEST(HelpFiles, TopicsThatTheProgramNamesExist)
{
    // HELP alone, the exit question, the overflow question, and the
    // topics that help.hlp points to.
    for (const char* topic : {"help", "log", "memory", "commands", "functions"})
        EXPECT_TRUE(std::filesystem::exists(kHelp / (std::string(topic) + ".hlp"))) << topic;
    // Shown in the middle of a question (exit, overflow) or by HELP alone.
    for (const char* topic : {"help", "log", "memory"})
        EXPECT_LE(line_count(read_file(kHelp / (std::string(topic) + ".hlp"))), kOneScreen) << topic;
}

} // namespace
