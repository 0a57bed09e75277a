// A help file lists the parameters in the order its command asks for them,
// each with the text of its prompt. Every command runs here with nothing
// on its line, in 1D, 2D and 3D and on a few data sets, so that it asks for
// everything; each question it asks must be quoted in the help file's
// "Parameters" section, and the quotes must come in the order asked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interp/commands.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "tests/unit/robust/robust_support.hpp"

namespace {

const std::filesystem::path kHelp = std::filesystem::path(ORVU_TEST_SHARE) / "help";

// Commands whose questions this test cannot lay against their help file.
const std::map<std::string, std::string> kExceptions = {
    {"GETC", "asks by the dimension of the joined file, not of DIM; the help lists the cases"},
    {"PUTC", "asks as GETC does; its help points to GETC's"},
    {"BCORRP", "each setting is asked after a title that names its own command; the help lists those"},
    // Outside the process or the run: they are never started here.
    {"SH", "starts a shell"},
    {"CD", "changes the working directory"},
    {"EXIT", "ends the run"},
    {"BYE", "ends the run"},
    {"QUIT", "ends the run"},
};

// The data a command finds when it runs, by name: the start-up state,
// a simulated FID with noise, its spectrum with a peak table, and the
// FID with the roots of its prediction polynomial.
struct DataState {
    const char* name;
    std::vector<std::string> lines;   // run after DIM n, every question answered with Return
};
const DataState kStates[] = {
    {"start-up", {}},
    {"fid", {"SIMU", "ADDNOISE 0.01 1", "EVALN"}},
    {"spectrum", {"SIMU", "ADDNOISE 0.01 1", "EVALN", "FT", "REAL", "MAX", "MINIMAX", "PEAK"}},
    {"roots", {"SIMU", "ADDNOISE 0.01 1", "BURG", "AR->RT"}},
};

// Answers for questions whose Return would skip the questions after them;
// the rest are answered with Return.
struct Answers {
    const char* keyword;
    int dim;   // 0: every dimension
    std::vector<std::string> answers;
};
const Answers kAnswers[] = {
    {"SIMU", 1, {"", "", "", "", "", "", "", "0.01"}},
    {"BCORR", 0, {"2"}},
    {"BCORR", 0, {"3"}},
    {"RT->PK", 1, {"64"}},
};

// ---- running a command and recording what it asks --------------------------

// One question: the lines printed since the question before.
using Question = std::vector<std::string>;

struct Recorder {
    std::vector<Question> asked;
    std::vector<std::string> answers;
    std::string out_path;
    off_t seen = 0;
    size_t reads = 0;
    std::string pending;   // the rest of the answer being read
};
Recorder* g_rec = nullptr;

std::string printed_since_last(Recorder& r)
{
    std::fflush(stdout);
    std::ifstream in(r.out_path, std::ios::binary);
    in.seekg(r.seen);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    r.seen += (off_t)text.size();
    return text;
}

// Standard input while a command runs: each line read is the answer to
// a question.
ssize_t answer_next(void*, char* buf, size_t size)
{
    if (size == 0 || !g_rec) return 0;
    Recorder& r = *g_rec;
    if (r.pending.empty()) {
        std::istringstream text(printed_since_last(r));
        Question q;
        std::string line;
        while (std::getline(text, line))
            if (!text.eof()) q.push_back(line);   // the last piece is the default shown before the answer
        r.asked.push_back(q);
        r.pending = (r.reads < r.answers.size() ? r.answers[r.reads] : "") + "\n";
        // A question asked over and over: stop as Control-C would.
        if (++r.reads > 200) g_interrupt = 1;
    }
    size_t n = std::min(size, r.pending.size());
    std::copy(r.pending.begin(), r.pending.begin() + (long)n, buf);
    r.pending.erase(0, n);
    return (ssize_t)n;
}

// Runs lines with standard input answered from the recorder and standard
// output kept in a file; returns the questions of the last line.
std::vector<Question> run_recorded(robust::Harness& h, const robust::Sandbox& box,
                                   const std::vector<std::string>& lines, const std::vector<std::string>& answers)
{
    Recorder rec;
    rec.out_path = box.file("stdout.txt");
    g_rec = &rec;
    cookie_io_functions_t io{answer_next, nullptr, nullptr, nullptr};
    FILE* in = fopencookie(nullptr, "r", io);
    setvbuf(in, nullptr, _IONBF, 0);
    FILE* old_in = stdin;
    stdin = in;
    std::fflush(stdout);
    int fd = ::open(rec.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int saved = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
    for (size_t i = 0; i < lines.size(); ++i) {
        bool last = i + 1 == lines.size();
        rec.asked.clear();
        rec.answers = last ? answers : std::vector<std::string>{};
        rec.reads = 0;
        rec.pending.clear();
        h.run(lines[i]);
        printed_since_last(rec);
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    stdin = old_in;
    std::fclose(in);
    g_rec = nullptr;
    // The pager's wait for Return shows nothing new: it is no question.
    std::vector<Question> asked;
    for (Question& q : rec.asked)
        if (!q.empty()) asked.push_back(q);
    return asked;
}

// ---- what the help file quotes ------------------------------------------------

std::string normal(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::isspace((unsigned char)c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += (char)std::tolower((unsigned char)c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Quote {
    std::string text;   // normalised
    int dim;            // 0: every dimension
};

int indent_of(const std::string& line)
{
    size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? (int)line.size() : (int)n;
}

// A dimension mark "1D", "2D", "3D" (with or without ":") as one of the
// first two words of a line starts the part of the list for that
// dimension; it lasts over the lines indented further, up to the next
// line of the list itself.
int dim_mark(const std::string& line)
{
    std::istringstream words(line);
    std::string w;
    for (int i = 0; i < 2 && words >> w; ++i) {
        if (w[0] == '"') return 0;
        if (w.size() >= 2 && w[0] >= '1' && w[0] <= '3' && w[1] == 'D' && (w.size() == 2 || w.substr(2) == ":"))
            return w[0] - '0';
    }
    return 0;
}

// The quoted texts of the "Parameters" section, in order, each with the
// dimension it belongs to.
std::vector<Quote> help_quotes(const std::string& keyword)
{
    std::ifstream in(kHelp / (lower(keyword) + ".hlp"));
    std::string line;
    std::vector<std::string> section;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("Parameters", 0) == 0) inside = true;
        else if (line.rfind("Example", 0) == 0) break;
        else if (inside && !line.empty()) section.push_back(line);
    }
    std::vector<Quote> quotes;
    int base = section.empty() ? 0 : indent_of(section[0]);
    int dim = 0;
    bool open = false;
    std::string text;
    int text_dim = 0;
    for (const std::string& l : section) {
        if (!open) {
            int mark = dim_mark(l);
            if (mark) dim = mark;
            else if (indent_of(l) <= base) dim = 0;
        } else {
            text += ' ';
        }
        // A prompt may hold a quoted word of its own: a mark that opens a
        // word inside a quote (after a blank, before a letter) and the mark
        // that closes it belong to the text.
        bool inner = false;
        for (size_t i = 0; i < l.size(); ++i) {
            char c = l[i];
            bool opens_word = i > 0 && l[i - 1] == ' ' && i + 1 < l.size() && std::isalnum((unsigned char)l[i + 1]);
            if (c == '"' && open && (inner || opens_word)) {
                inner = !inner;
                text += c;
            } else if (c == '"') {
                if (open) quotes.push_back({normal(text), text_dim});
                else text.clear(), text_dim = dim;
                open = !open;
            } else if (open) {
                text += c;
            }
        }
    }
    return quotes;
}

// A quote stands for a printed line when the line begins with it; "..."
// in a quote stands for any text.
bool quote_matches(const std::string& quote, const std::string& printed)
{
    std::string p = normal(printed);
    size_t at = 0;
    size_t from = 0;
    bool first = true;
    for (;;) {
        size_t dots = quote.find("...", from);
        std::string piece = normal(quote.substr(from, dots == std::string::npos ? std::string::npos : dots - from));
        if (!piece.empty()) {
            size_t found = p.find(piece, at);
            if (found == std::string::npos || (first && found != 0)) return false;
            at = found + piece.size();
        }
        if (dots == std::string::npos) return true;
        first = false;
        from = dots + 3;
    }
}

// A question that only repeats the engine's own "Enter Value :" asks for
// the next value of the question before it.
bool asks_next_value(const Question& q)
{
    return std::all_of(q.begin(), q.end(), [](const std::string& l) { return normal(l) == "enter value :"; });
}

std::string show(const std::vector<Question>& asked)
{
    std::string s;
    for (const Question& q : asked) {
        s += "\n      ";
        for (const std::string& l : q) s += "[" + normal(l) + "]";
    }
    return s;
}

// What is wrong between the questions asked and the help file's quotes.
std::string compare(const std::vector<Question>& asked, const std::vector<Quote>& all_quotes, int dim)
{
    std::vector<std::string> quotes;
    for (const Quote& q : all_quotes)
        if (q.dim == 0 || q.dim == dim) quotes.push_back(q.text);
    std::string problems;
    // Every question is quoted.
    for (size_t i = 0; i < asked.size(); ++i) {
        if (asks_next_value(asked[i]) && i > 0) continue;
        bool quoted = false;
        for (const std::string& l : asked[i])
            for (const std::string& q : quotes) quoted = quoted || quote_matches(q, l);
        if (!quoted) {
            problems += " question " + std::to_string(i + 1) + " not quoted;";
            break;
        }
    }
    // The quotes that stand for a question come in the order asked.
    std::vector<std::pair<size_t, size_t>> lines;   // (question, line)
    for (size_t i = 0; i < asked.size(); ++i)
        for (size_t j = 0; j < asked[i].size(); ++j) lines.push_back({i, j});
    size_t at = 0;
    for (const std::string& q : quotes) {
        auto matches = [&](const std::pair<size_t, size_t>& p) { return quote_matches(q, asked[p.first][p.second]); };
        bool anywhere = std::any_of(lines.begin(), lines.end(), matches);
        if (!anywhere) continue;
        auto next = std::find_if(lines.begin() + (long)at, lines.end(), matches);
        if (next == lines.end()) {
            problems += " \"" + q + "\" comes too late;";
            break;
        }
        at = (size_t)(next - lines.begin()) + 1;
    }
    return problems;
}

// ---- the test -------------------------------------------------------------------

struct CommandRun {
    std::string keyword;
    int dim;
    std::string state;
    std::vector<std::string> answers;
};

std::vector<CommandRun> all_runs()
{
    std::vector<CommandRun> runs;
    for (const std::string& k : interp_keywords()) {
        if (kExceptions.count(k)) continue;
        for (int dim = 1; dim <= 3; ++dim) {
            for (const DataState& s : kStates) runs.push_back({k, dim, s.name, {}});
            for (const Answers& a : kAnswers)
                if (k == a.keyword && (a.dim == 0 || a.dim == dim))
                    for (const DataState& s : kStates) runs.push_back({k, dim, s.name, a.answers});
        }
    }
    return runs;
}

TEST(HelpPrompts, HelpFilesQuoteTheQuestionsInTheOrderAsked)
{
    std::map<std::string, std::string> wrong;   // keyword -> first problem found
    int checked = 0;
    for (const CommandRun& r : all_runs()) {
        if (wrong.count(r.keyword)) continue;
        robust::Sandbox box;
        robust::reset_program();
        robust::Harness h;
        std::vector<std::string> lines = {"DIM " + std::to_string(r.dim)};
        for (const DataState& s : kStates)
            if (r.state == s.name) lines.insert(lines.end(), s.lines.begin(), s.lines.end());
        lines.push_back(r.keyword);
        std::vector<Question> asked = run_recorded(h, box, lines, r.answers);
        if (asked.size() <= 2) continue;
        ++checked;
        std::string p = compare(asked, help_quotes(r.keyword), r.dim);
        if (!p.empty())
            wrong[r.keyword] = "DIM " + std::to_string(r.dim) + ", " + r.state + ":" + p + show(asked);
    }
    std::string report;
    for (const auto& [k, p] : wrong) report += "\n  " + k + " (" + p + ")";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " help files differ from their questions:" << report;
    EXPECT_GT(checked, 0);
}

} // namespace
