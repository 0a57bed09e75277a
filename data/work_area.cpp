#include "data/work_area.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/sizes.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"

WorkArea g_work;

namespace {

// The work array comes from calloc: a block this large is mapped straight
// from the OS as zero pages, so words never touched cost neither time nor
// memory (all-zero bits are 0.0f).
struct FreeWords {
    void operator()(float* p) const { std::free(p); }
};
std::unique_ptr<float[], FreeWords> g_words;
int64_t g_words_size = 0;
std::vector<float> g_work_vector;
std::vector<float> g_window;

// Asks for huge pages over the whole 2 MiB pages inside the array, where the
// system grants them on request. The column passes of the 2D commands (the
// transforms, the windows along F1) visit a few words in each of thousands
// of rows: with 4 KiB pages every row is a miss in the address translation
// cache, with 2 MiB pages a few hundred rows share one entry, and a first
// pass over the data takes one page fault per 2 MiB. Pages never touched
// still cost nothing; the contents are unchanged.
void ask_huge_pages(float* words, int64_t count)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(words) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(words + count) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)words;
    (void)count;
#endif
}

int64_t mem_1d() { return kBuildProfile.mem_pro_1d; }
int64_t mem_2d() { return kBuildProfile.mem_pro_2d(); }
int64_t mem_max() { return kBuildProfile.mem_max; }

// A recorded size below 0 counts as an empty data set.
int64_t product(int64_t a, int64_t b, int64_t c = 1)
{
    return a < 0 || b < 0 || c < 0 ? 0 : size_product(a, b, c);
}

// The total words of the current data set of dim, from its sizes now.
int64_t total_of_dim(int dim)
{
    switch (dim) {
    case 1: return g_spec.si1_1d;
    case 2: return product(g_spec.si1_2d, g_spec.si2_2d);
    case 3: return product(g_spec.si1_3d, g_spec.si2_3d, g_spec.si3_3d);
    default: return 0;
    }
}

// Clamps a total into what the area of dim can hold, so that no command
// working on current_size words can run past the end of the work array.
int32_t bounded(int64_t words, int dim)
{
    return (int32_t)std::clamp<int64_t>(words, 0, area_capacity(dim));
}

// The question of both checks; asked only at the terminal level.
bool overflow_accepted()
{
    if (g_input.level != LEVEL_TERMINAL) return true;
    param_push_prompt("=> Ok to overflow ?");
    std::string answer = "yes";
    param_ask_yes_no(answer, "memory");
    return answer == "yes";
}

const char* kOver1d = "This overflows the 1D area";
const char* kOver2d = "This overflows the 2D area";
const char* kOver3d = "This overflows the 3D area";
const char* kOverData = "This overflows the \"DATA\" area";

} // namespace

float* area_1d() { return g_work.words + (g_work.area_start[1] - 1); }
float* area_2d() { return g_work.words + (g_work.area_start[2] - 1); }
float* area_3d() { return g_work.words + (g_work.area_start[3] - 1); }
float* area_data() { return area_3d() + mem_max() / 2; }

float* area_of_dim(int dim)
{
    if (dim == 2) return area_2d();
    if (dim == 3) return area_3d();
    return area_1d();
}

float* area_current() { return area_of_dim(g_spec.dim); }
float* work_vector() { return g_work.work_vector; }
// Whether the weights may differ from 1: set whenever a pointer to them is
// handed out, cleared when they are all set back to 1.
static bool g_window_handed_out = true;

float* window_buffer()
{
    g_window_handed_out = true;
    return g_work.window;
}

void window_reset_to_ones()
{
    if (!g_window_handed_out || !g_work.window) return;
    std::fill(g_work.window, g_work.window + mem_1d(), 1.0f);
    g_window_handed_out = false;
}

int64_t area_capacity(int dim)
{
    int d = dim == 2 || dim == 3 ? dim : 1;
    return (int64_t)g_work.total - (g_work.area_start[d] - 1);
}

void area_init()
{
    // A fresh array is all zeros already (calloc); writing them again would
    // fault in a huge page at the start of each area for nothing.
    const bool fresh = !g_words;
    if (fresh) {
        g_words_size = mem_1d() + mem_2d() + mem_max();
        g_words.reset(static_cast<float*>(std::calloc((size_t)g_words_size, sizeof(float))));
        if (!g_words) throw std::bad_alloc();
        ask_huge_pages(g_words.get(), g_words_size);
        g_work_vector.assign((size_t)mem_1d(), 0.0f);
        g_window.assign((size_t)mem_1d(), 1.0f);
    }
    g_work.words = g_words.get();
    g_work.total = (int32_t)g_words_size;
    g_work.area_start[1] = 1;
    g_work.area_start[2] = (int32_t)(mem_1d() + 1);
    g_work.area_start[3] = (int32_t)(mem_1d() + mem_2d() + 1);
    g_work.work_vector = g_work_vector.data();
    g_work.window = g_window.data();
    for (int d = 1; d <= 3 && !fresh; ++d) {
        float* a = area_of_dim(d);
        std::fill(a, a + std::min<int64_t>(512, area_capacity(d)), 0.0f);
    }
}

void area_update_current_size()
{
    switch (g_spec.dim) {
    case 1:
        g_work.current_size = bounded(g_spec.si1_1d, 1);
        break;
    case 2:
        g_spec.size_2d = bounded(total_of_dim(2), 2);
        g_work.current_size = g_spec.size_2d;
        break;
    case 3:
        g_spec.size_3d = bounded(total_of_dim(3), 3);
        g_work.current_size = g_spec.size_3d;
        break;
    default:
        g_work.current_size = 0;
        break;
    }
}

void area_check_scratch(int32_t avail, int32_t& refused, int32_t check_data)
{
    refused = 0;
    const int64_t a = avail;
    const int64_t d = a - mem_max() / 2;
    const bool over3 = g_spec.size_3d > a;
    const bool over2 = g_spec.size_2d > a + mem_2d();
    const bool over1 = g_spec.si1_1d > a + mem_2d() + mem_1d();
    const bool over_data = check_data == 1 && g_data_area.lost != 1 && g_data_area.size > d;
    if (over3) msg_print(kOver3d);
    if (over2) msg_print(kOver2d);
    if (over1) msg_print(kOver1d);
    if (over_data) msg_print(kOverData);
    if (!(over3 || over2 || over1 || over_data)) return;

    if (!overflow_accepted()) {
        refused = 1;
        return;
    }
    // Keep what lies wholly below the scratch.
    if (over3) {
        int64_t plane = product(g_spec.si2_3d, g_spec.si3_3d);
        g_spec.si1_3d = plane > 0 ? (int32_t)(a / plane) : 0;
    }
    if (over2) g_spec.si1_2d = g_spec.si2_2d > 0 ? (int32_t)((a + mem_2d()) / g_spec.si2_2d) : 0;
    if (over1) g_spec.si1_1d = (int32_t)(a + mem_2d() + mem_1d());
    if (over_data) {
        DataAreaParams& p = g_data_area;
        int64_t keep = std::max<int64_t>(d, 0);
        switch (p.dim) {
        case 1:
            p.si1 = p.size = (int32_t)keep;
            break;
        case 2:
            p.si1 = p.si2 > 0 ? (int32_t)(keep / p.si2) : 0;
            p.size = (int32_t)product(p.si1, p.si2);
            break;
        case 3: {
            int64_t plane = product(p.si2, p.si3);
            p.si1 = plane > 0 ? (int32_t)(keep / plane) : 0;
            p.size = (int32_t)product(p.si1, p.si2, p.si3);
            break;
        }
        default:
            break;
        }
    }
}

void area_check_new_size(int64_t new_size, int32_t& refused)
{
    refused = 0;
    const int dim = g_spec.dim;
    if (new_size > area_capacity(dim)) {
        msg_error("Size too big for operation");
        refused = 1;
        return;
    }
    if (new_size <= total_of_dim(dim)) return;

    bool printed = false;
    bool data_hit = false;
    auto report = [&](const char* text) {
        msg_print(text);
        printed = true;
    };
    auto data_test = [&] {
        if (g_data_area.lost == 1) return;
        report(kOverData);
        data_hit = true;
    };
    switch (dim) {
    case 1:
        if (new_size > mem_1d()) report(kOver2d);
        if (new_size > mem_1d() + mem_2d()) report(kOver3d);
        if (new_size > mem_1d() + mem_2d() + mem_max() / 2) data_test();
        break;
    case 2:
        if (new_size > mem_2d()) report(kOver3d);
        if (new_size > mem_2d() + mem_max() / 2) data_test();
        break;
    case 3:
        if (new_size > mem_max() / 2) data_test();
        break;
    default:
        break;
    }
    if (printed && !overflow_accepted()) {
        refused = 1;
        return;
    }
    if (data_hit) g_data_area.lost = 1;
}
