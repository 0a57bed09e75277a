#include "fuzz/fuzz_support.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "files/block_cache.hpp"
#include "files/joined.hpp"
#include "lang/interrupt.hpp"
#include "tests/unit/robust/robust_support.hpp"

namespace fuzz {

namespace {

struct Session {
    robust::Sandbox sandbox;
    // libFuzzer times the inputs on the harness's signal: no watchdog.
    robust::Harness harness{false};
    std::string what;
    size_t problems_seen = 0;
};

Session* g_session = nullptr;

// The interrupt clock: the start of the running input, 0 between inputs.
std::atomic<int64_t> g_started_ms{0};
std::atomic<int> g_limit_ms{0};

int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void watch()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int64_t t0 = g_started_ms.load();
        if (t0 != 0 && now_ms() - t0 > g_limit_ms.load()) {
            g_interrupt = 1;   // as a user's Control-C
            g_started_ms.store(0);
        }
    }
}

void drop_session()
{
    delete g_session;   // the sandbox goes with it
    g_session = nullptr;
}

Session& session()
{
    if (!g_session) {
        g_session = new Session;
        std::atexit(drop_session);
    }
    return *g_session;
}

} // namespace

void begin(std::string_view what)
{
    Session& s = session();
    s.what = what;
    robust::reset_program();
    cache_init();
    g_joined = JoinedFile{};
    s.harness.note(what);
}

void write_file(const char* name, const uint8_t* data, size_t size)
{
    write_file(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

void write_file(const char* name, std::string_view bytes) { session().sandbox.write(name, bytes); }

int run(std::string_view line)
{
    Session& s = session();
    // Every line has its own time: a line after an interrupted one may
    // loop as well.
    if (g_limit_ms.load() > 0) g_started_ms.store(now_ms());
    const int st = s.harness.run(line, s.what + ": " + std::string(line));
    g_started_ms.store(0);
    return st;
}

void run_all(const std::vector<std::string>& lines)
{
    for (const std::string& l : lines) run(l);
}

void problem(const std::string& text) { session().harness.problem(session().what + ": " + text); }

void end()
{
    Session& s = session();
    g_started_ms.store(0);
    g_interrupt = 0;
    const auto& p = s.harness.problems();
    if (p.size() > s.problems_seen) {
        for (size_t i = s.problems_seen; i < p.size(); ++i) std::fprintf(stderr, "[fuzz] %s\n", p[i].c_str());
        std::fflush(stderr);
        std::abort();
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(s.sandbox.path(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

void interrupt_after(int milliseconds)
{
    static bool started = false;
    g_limit_ms.store(milliseconds);
    if (!started) {
        started = true;
        std::thread(watch).detach();
    }
}

bool has_slash(const uint8_t* data, size_t size) { return std::memchr(data, '/', size) != nullptr; }

} // namespace fuzz

// A smaller quarantine and no fill of new blocks: the inputs are small and
// many, and a large quarantine makes every one of them fault in fresh
// pages. Use after free is still caught within the last 16 MB freed.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:max_malloc_fill_size=0"; }

// The sandbox is scratch: what the program writes there need not reach
// the disk, and waiting for it would bound the inputs a second.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
