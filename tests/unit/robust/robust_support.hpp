// Shared pieces of the robustness tests: a seeded random source that gives
// the same inputs on every machine, a sandbox working directory, a guard
// that keeps the shell and directory changes from leaving it, a watchdog
// for lines that never return, and the program state the tests start from.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace robust {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next()
    {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0).
    uint64_t below(uint64_t n) { return next() % n; }
    // True about per_mille times in 1000.
    bool chance(int per_mille) { return (int)below(1000) < per_mille; }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }
    template <class T, size_t N>
    const T& pick(const T (&a)[N]) { return a[below(N)]; }

private:
    uint64_t s_;
};

// A fresh directory that is the working directory while the object lives.
// HOME, the macro path and the data directory point into it, and no read-
// only variable yields a path that leads out of it.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;

private:
    std::string path_, old_cwd_, old_home_, old_datadir_;
    bool had_home_ = false, had_datadir_ = false;
};

// While alive: the shell and directory changes are refused (the command
// that asks for them just fails), standard output goes to /dev/null, a
// crash or sanitizer report names the input being run, and a line that
// does not return is first interrupted as a user would with Control-C and,
// if even that does not end it, reported as a hang.
class Harness {
public:
    // Without the watchdog, hangs are left to whoever drives the harness
    // (a fuzzer has its own timer on the same signal).
    explicit Harness(bool watchdog = true);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Names the input about to run (shown on a crash or hang).
    void note(std::string_view what);
    // Runs one command line at the terminal level; what describes the
    // input in reports when the line alone does not (a macro it calls).
    int run(std::string_view line, std::string_view what = {});
    // Calls to the shell or to chdir that the guard refused so far.
    static int refused_outside_calls();

    // Problems found; reported when the harness goes.
    void problem(const std::string& text);
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
    int saved_stdout_ = -1;
    bool watchdog_ = true;
};

// The program as a fresh run has it, at the terminal level: work array,
// parameters, variables, reader state, no journal, nothing open, standard
// input at its end.
void reset_program();

// Problems with the program's own state after a command: the input level,
// sizes outside the work array. Empty when all is well.
std::string state_problems();

// Iteration counts and seeds of the fuzz loops. The defaults keep each
// test to a few seconds; ROBUST_SCALE=k runs k times as many inputs and
// ROBUST_SEED=s draws other ones, for a longer search by hand.
// ROBUST_TRACE=1 lists every input on standard error before it runs.
int scaled(int iterations);
uint64_t seeded(uint64_t seed);

// A printable form of arbitrary bytes for messages.
std::string printable(std::string_view bytes, size_t max = 400);

} // namespace robust
