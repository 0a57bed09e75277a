// Every command has its help file and its line in the topic "commands",
// so that HELP answers for whatever the dispatcher knows. A failure names
// the commands concerned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The topics that take a newcomer through a task, command by command.
const char* const kTaskTopics[] = {"2d",   "3d",  "reference", "phasing",  "baseline", "peaks",
                                   "integrate", "fit", "plotting", "entropy", "lp"};

// Words in capitals that the task topics use and that are no commands:
// axes, units, function names, answers, buffer and file names.
const std::set<std::string> kPlainCapitals = {
    "F1",  "F2",   "F3",  "F12",    "F123",   "FID",  "INDEX", "HZ",      "PPM",  "SECOND", "ITOH",
    "ITOP", "OK",  "TO",  "LORENTZ", "GAUSS", "DATA", "HP-GL", "PL",      "README",
};

// The words of a text written in capitals, outside $variables: runs of
// letters, digits and "_->?" with no small letter and at least two
// letters, the first a capital.
std::vector<std::string> capital_words(const std::string& text)
{
    auto in_word = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '>' || c == '?'; };
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        if (!in_word(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && in_word(text[j])) ++j;
        std::string w = text.substr(i, j - i);
        bool variable = i > 0 && text[i - 1] == '$';
        int letters = 0;
        bool small = false;
        for (char c : w) {
            letters += std::isalpha((unsigned char)c) != 0;
            small = small || std::islower((unsigned char)c);
        }
        while (!w.empty() && (w.back() == '-' || w.back() == '>')) w.pop_back();
        if (!variable && !small && letters >= 2 && std::isupper((unsigned char)w[0])) words.push_back(w);
        i = j;
    }
    return words;
}

TEST(HelpFiles, TaskTopicsNameRealCommands)
{
    std::set<std::string> keywords;
    for (const std::string& k : interp_keywords()) keywords.insert(k);
    const std::string help = read_file(kHelp / "help.hlp");
    for (const char* topic : kTaskTopics) {
        const auto path = kHelp / (std::string(topic) + ".hlp");
        ASSERT_TRUE(std::filesystem::exists(path)) << topic;
        const std::string text = read_file(path);
        EXPECT_LE(line_count(text), kOneScreen) << topic;
        // A topic named as a command would hide that command's help.
        EXPECT_FALSE(keywords.count(upper(topic))) << topic << " is a command";
        // HELP alone lists it.
        EXPECT_TRUE(std::regex_search(help, std::regex("[\\s,]" + std::string(topic) + "[\\s,.(]"))) << topic;
        // Each step (a line of two blanks and a word) begins with a command,
        // and no other word in capitals is a command that does not exist.
        std::set<std::string> unknown;
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);   // the title line names the topic
        while (std::getline(in, line))
            if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ' && !keywords.count(first_word(line)))
                unknown.insert(first_word(line));
        for (const std::string& w : capital_words(text.substr(text.find('\n'))))
            if (!keywords.count(w) && !kPlainCapitals.count(w)) unknown.insert(w);
        EXPECT_TRUE(unknown.empty()) << "share/help/" << topic << ".hlp names no command:" << joined(unknown);
    }
}

// Each task topic has a session case that runs its example lines as the
// text prints them (tests/session/run_case.py, section "examples").
TEST(HelpFiles, TaskTopicsRunTheirExamples)
{
    const auto cases = std::filesystem::path(ORVU_TEST_SHARE).parent_path() / "tests" / "session" / "cases";
    for (const char* topic : kTaskTopics) {
        const auto path = cases / "topics" / (std::string(topic) + ".case");
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_NE(read_file(path).find("\n=== examples share/help/" + std::string(topic) + ".hlp\n"), std::string::npos)
            << path << " does not run the examples of share/help/" << topic << ".hlp";
    }
    EXPECT_NE(read_file(cases / "quickstart" / "proc1d.case").find("\n=== examples README.md\n"), std::string::npos);
}

} // namespace
