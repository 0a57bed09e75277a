#include "files/block_cache.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <list>
#include <memory>
#include <unistd.h>
#include <vector>

#include "files/word_check.hpp"
#include "lang/msg.hpp"

namespace {

struct CacheBlock {
    CacheFile* file = nullptr;
    int32_t number = 0;
    CacheBlock* chain = nullptr;   // next block of the same bucket
    CacheBlock* newer = nullptr;
    CacheBlock* older = nullptr;
    int32_t mode = 0;              // CT_READ or CT_WRITE, as first fetched
    int32_t dirty = 0;
    int32_t size = 0;              // bytes
    std::unique_ptr<float[]> data;
};

constexpr size_t kFirstBuckets = 1024;

// Usable from the start, before cache_init (tests, tools) and after it.
struct CacheState {
    CacheState()
    {
        buckets.assign(kFirstBuckets, nullptr);
        oldest.newer = &newest;
        newest.older = &oldest;
    }
    // Files, newest first.
    std::list<std::unique_ptr<CacheFile>> files;
    // Open hashing on (handle, block number); the table doubles as blocks
    // come, so chains stay short whatever the budget.
    std::vector<CacheBlock*> buckets;
    int64_t blocks = 0;
    // LRU list: oldest.newer ... newest, with the two ends as sentinels.
    CacheBlock oldest, newest;
    int64_t allocated = 0;
    int64_t max = 0;
    int64_t limit = -1;
    int32_t next_handle = 1;
    CacheBlock* spare = nullptr;   // blocks kept for reuse, chained
    int64_t spare_bytes = 0;
};

CacheState g_cache;

uint64_t cache_hash(int32_t handle, int32_t k)
{
    uint64_t x = ((uint64_t)(uint32_t)handle << 32) | (uint32_t)k;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

size_t bucket_of(const CacheFile* f, int32_t k)
{
    return (size_t)(cache_hash(f->handle, k) & (g_cache.buckets.size() - 1));
}

void lru_reset()
{
    g_cache.oldest.newer = &g_cache.newest;
    g_cache.oldest.older = nullptr;
    g_cache.newest.older = &g_cache.oldest;
    g_cache.newest.newer = nullptr;
}

void cache_lru_unlink(CacheBlock* b)
{
    b->older->newer = b->newer;
    b->newer->older = b->older;
    b->newer = b->older = nullptr;
}

void lru_push_newest(CacheBlock* b)
{
    CacheBlock* last = g_cache.newest.older;
    b->older = last;
    b->newer = &g_cache.newest;
    last->newer = b;
    g_cache.newest.older = b;
}

void lru_touch(CacheBlock* b)
{
    if (b->newer == &g_cache.newest) return;
    cache_lru_unlink(b);
    lru_push_newest(b);
}

void grow_buckets()
{
    std::vector<CacheBlock*> old;
    old.swap(g_cache.buckets);
    g_cache.buckets.assign(old.size() * 2, nullptr);
    for (CacheBlock* b : old) {
        while (b) {
            CacheBlock* next = b->chain;
            size_t i = bucket_of(b->file, b->number);
            b->chain = g_cache.buckets[i];
            g_cache.buckets[i] = b;
            b = next;
        }
    }
}

CacheBlock* hash_find(const CacheFile* f, int32_t k)
{
    for (CacheBlock* b = g_cache.buckets[bucket_of(f, k)]; b; b = b->chain)
        if (b->file == f && b->number == k) return b;
    return nullptr;
}

void hash_insert(CacheBlock* b)
{
    if ((size_t)g_cache.blocks >= g_cache.buckets.size()) grow_buckets();
    size_t i = bucket_of(b->file, b->number);
    b->chain = g_cache.buckets[i];
    g_cache.buckets[i] = b;
    ++g_cache.blocks;
}

void cache_hash_remove(CacheBlock* b)
{
    CacheBlock** p = &g_cache.buckets[bucket_of(b->file, b->number)];
    while (*p && *p != b) p = &(*p)->chain;
    // A cached block is always in its bucket; anything else is a broken table.
    if (!*p) {
        std::fprintf(stderr, "block cache: block %d missing from its bucket\n", (int)b->number);
        std::abort();
    }
    *p = b->chain;
    b->chain = nullptr;
    --g_cache.blocks;
}

int64_t effective_max()
{
    return g_cache.limit >= 0 ? std::min(g_cache.max, g_cache.limit) : g_cache.max;
}

CacheFile* find_file(int32_t handle)
{
    if (handle == 0) return nullptr;
    for (auto& f : g_cache.files)
        if (f->handle == handle) return f.get();
    return nullptr;
}

int32_t new_handle()
{
    for (;;) {
        int32_t h = g_cache.next_handle;
        g_cache.next_handle = h == INT32_MAX ? 1 : h + 1;
        if (!find_file(h)) return h;
    }
}

// Blocks moved by one system call at most (the iovec limit).
constexpr size_t kRunMax = 1024;

// Values of the largest row, column or plane of blocks: what a pass of
// lines or planes touches again. The ranges of a pass over a 1D file share
// only their edge blocks, so a 1D file needs no more than one longest
// read or write run, however long the file.
int64_t cache_file_budget(const CacheFile& f)
{
    const int64_t n1 = f.nbblock1, n2 = f.nbblock2, n3 = f.nbblock3;
    int64_t m = f.dimension == 3 ? std::max({n1 * n2, n2 * n3, n1 * n3}) : std::max({n1, n2, n3});
    if (f.dimension == 1) m = std::min<int64_t>(m, (int64_t)kRunMax);
    return (int64_t)f.szblk_tot * m;
}

void add_budget(CacheFile& f)
{
    f.budget = 4 * cache_file_budget(f);
    g_cache.max += f.budget;
}

void drop_budget(CacheFile& f)
{
    g_cache.max = std::max<int64_t>(0, g_cache.max - f.budget);
    f.budget = 0;
}

// Positioned transfer of a list of buffers that lie one after the other in
// the file; returns the bytes moved before an error or the end of the file.
size_t transfer_run(int fd, bool write, iovec* iov, int count, int64_t at, bool& failed)
{
    failed = false;
    size_t done = 0;
    int first = 0;
    while (first < count) {
        ssize_t k = write ? ::pwritev(fd, iov + first, count - first, (off_t)at)
                          : ::preadv(fd, iov + first, count - first, (off_t)at);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 || (k == 0 && write)) {
            failed = true;
            break;
        }
        if (k == 0) break;
        done += (size_t)k;
        at += k;
        // Step over the buffers filled, and into a partly filled one.
        size_t left = (size_t)k;
        while (first < count && left >= iov[first].iov_len) {
            left -= iov[first].iov_len;
            ++first;
        }
        if (first < count) {
            iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return done;
}

typedef float V4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// The largest magnitude of n values; NaN never wins (a comparison with NaN
// is false). Two vectors of running maxima.
float abs_max(const float* d, int32_t n)
{
    const I4 mask = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    V4 m0 = {0, 0, 0, 0}, m1 = m0;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        V4 a, b;
        std::memcpy(&a, d + i, sizeof a);
        std::memcpy(&b, d + i + 4, sizeof b);
        a = (V4)((I4)a & mask);
        b = (V4)((I4)b & mask);
        m0 = a > m0 ? a : m0;
        m1 = b > m1 ? b : m1;
    }
    float m = 0;
    for (int l = 0; l < 4; ++l) m = std::max({m, m0[l], m1[l]});
    for (; i < n; ++i) m = std::max(m, std::fabs(d[i]));
    return m;
}

// Writes back b and the dirty blocks of the same file that follow it both in
// the LRU list and on disk, in one call. All stay dirty when it fails.
int cache_block_write(CacheBlock* b)
{
    CacheFile& f = *b->file;
    CacheBlock* run[kRunMax];
    size_t n = 0;
    for (CacheBlock* c = b; c != &g_cache.newest && n < kRunMax; c = c->newer) {
        if (n > 0 && (c->file != &f || !c->dirty || c->number != run[n - 1]->number + 1)) break;
        run[n++] = c;
    }
    iovec iov[kRunMax];
    float m = f.absmax0;
    for (size_t i = 0; i < n; ++i) {
        m = std::max(m, abs_max(run[i]->data.get(), run[i]->size / 4));
        iov[i].iov_base = run[i]->data.get();
        iov[i].iov_len = (size_t)run[i]->size;
    }
    if (m > f.absmax0) {
        f.absmax0 = m;
        f.head_dirty = 1;
    }
    bool failed = false;
    size_t done = transfer_run(f.id, true, iov, (int)n, cache_block_offset(f, b->number), failed);
    if (failed || done < n * (size_t)b->size) return CS_WRITE_FAILED;
    for (size_t i = 0; i < n; ++i) run[i]->dirty = 0;
    return CS_OK;
}

// Reads the block's bytes; got tells how many there were before the end of
// the file. False on an I/O error.
bool cache_block_read(CacheBlock* b, size_t& got)
{
    iovec iov{b->data.get(), (size_t)b->size};
    bool failed = false;
    got = transfer_run(b->file->id, false, &iov, 1, cache_block_offset(*b->file, b->number), failed);
    return !failed;
}

// Blocks let go of are kept for reuse, up to this many bytes: a pass over
// a file evicts one block for every block it fetches.
constexpr int64_t kSpareBytes = 16 << 20;

void block_discard(CacheBlock* b)
{
    cache_lru_unlink(b);
    cache_hash_remove(b);
    g_cache.allocated -= b->size;
    if (g_cache.spare_bytes + b->size <= kSpareBytes) {
        b->dirty = 0;
        b->chain = g_cache.spare;
        g_cache.spare = b;
        g_cache.spare_bytes += b->size;
    } else {
        delete b;
    }
}

void drop_spares()
{
    while (CacheBlock* b = g_cache.spare) {
        g_cache.spare = b->chain;
        delete b;
    }
    g_cache.spare_bytes = 0;
}

// A spare block of that many values, or a new one.
CacheBlock* take_block(int32_t values)
{
    if (g_cache.spare && g_cache.spare->size != 4 * values) drop_spares();
    if (CacheBlock* b = g_cache.spare) {
        g_cache.spare = b->chain;
        g_cache.spare_bytes -= b->size;
        b->chain = nullptr;
        return b;
    }
    auto* b = new (std::nothrow) CacheBlock;
    if (!b) return nullptr;
    b->data.reset(new (std::nothrow) float[(size_t)values]);
    if (!b->data) {
        delete b;
        return nullptr;
    }
    return b;
}

// A dirty block is written back first; when that fails it stays cached and
// dirty, so nothing is lost and a later request can try again.
int cache_block_free(CacheBlock* b)
{
    if (b->dirty && cache_block_write(b) != CS_OK) return CS_WRITE_FAILED;
    block_discard(b);
    return CS_OK;
}

// zero: the block is not about to be filled from the file.
CacheBlock* cache_block_new(CacheFile& f, int32_t k, int mode, bool zero)
{
    CacheBlock* b = take_block(f.szblk_tot);
    if (!b) return nullptr;
    if (zero) std::memset(b->data.get(), 0, 4 * (size_t)f.szblk_tot);
    b->dirty = 0;
    b->file = &f;
    b->number = k;
    b->mode = mode;
    b->size = 4 * f.szblk_tot;
    g_cache.allocated += b->size;
    hash_insert(b);
    lru_push_newest(b);
    return b;
}

int make_room()
{
    while (g_cache.allocated > effective_max() && g_cache.oldest.newer != &g_cache.newest) {
        int st = cache_block_free(g_cache.oldest.newer);
        if (st != CS_OK) return st;
    }
    return CS_OK;
}

bool reads_blocks(const CacheFile& f, int mode)
{
    return (mode == CT_READ && f.mode != CM_WRITE) || (mode == CT_WRITE && f.mode == CM_READ_WRITE);
}

// whole: the transfer sets every value of the block inside the sizes, so a
// block of a file open for writing needs nothing from the disk.
CacheBlock* cache_get_block(CacheFile& f, int32_t k, int mode, bool whole, int& status)
{
    status = CS_OK;
    if ((f.mode == CM_READ && mode == CT_WRITE) || (f.mode == CM_WRITE && mode != CT_WRITE)) {
        status = CS_ACCESS;
        return nullptr;
    }
    CacheBlock* b = hash_find(&f, k);
    if (!b) {
        status = make_room();
        if (status != CS_OK) return nullptr;
        const bool read = reads_blocks(f, mode);
        // Zero-filled unless read whole: padding and values never written
        // reach the file as 0.
        b = cache_block_new(f, k, mode, !read);
        if (!b) {
            status = CS_NO_MEMORY;
            return nullptr;
        }
        size_t got = 0;
        if (read) {
            // A block with a word that is not finite is a damaged block.
            if (!cache_block_read(b, got) || got < (size_t)b->size ||
                read_first_not_finite(b->data.get(), b->size / (int32_t)sizeof(float)) >= 0) {
                block_discard(b);
                status = CS_READ_FAILED;
                return nullptr;
            }
        } else if (!whole) {
            // A block written before (in this run or an earlier one) keeps
            // the values this transfer does not set; past the end of the
            // file it stays zero.
            if (!cache_block_read(b, got)) {
                block_discard(b);
                status = CS_READ_FAILED;
                return nullptr;
            }
            std::memset(reinterpret_cast<char*>(b->data.get()) + got, 0, (size_t)b->size - got);
        }
    }
    if (mode == CT_WRITE) b->dirty = 1;
    lru_touch(b);
    return b;
}

// Runs inside blocks are short (a block row is often 16 or 32 values):
// fixed-size pieces the compiler inlines beat a call per run.
inline void copy_floats(float* dst, const float* src, size_t n)
{
    if (n >= 64) {
        std::memcpy(dst, src, n * sizeof(float));
        return;
    }
    size_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(dst + i, src + i, 8 * sizeof(float));
    for (; i < n; ++i) dst[i] = src[i];
}

// The blocks a window touches, axis 1 slowest.
struct BlockWalk {
    int64_t first[3], last[3], b[3];
    bool done = false;
    void next()
    {
        for (int j = 2; j >= 0; --j) {
            if (b[j] < last[j]) {
                ++b[j];
                for (int i = j + 1; i < 3; ++i) b[i] = first[i];
                return;
            }
        }
        done = true;
    }
};

int64_t block_number(const CacheFile& f, const int64_t* b)
{
    return (b[0] * f.nbblock2 + b[1]) * f.nbblock3 + b[2];
}

// Block k is about to be read: read it together with the blocks the walk
// visits next when they follow it on disk and are not cached, in one call.
// Blocks not read whole are dropped again and left to cache_get_block.
void read_ahead(CacheFile& f, const BlockWalk& at, int mode)
{
    const int64_t bsize = 4 * (int64_t)f.szblk_tot;
    const int64_t room = std::max<int64_t>(1, effective_max() / bsize);
    const size_t most = (size_t)std::min<int64_t>((int64_t)kRunMax, room);
    const int64_t k0 = block_number(f, at.b);
    size_t n = 1;
    for (BlockWalk w = at; n < most;) {
        w.next();
        if (w.done || block_number(f, w.b) != k0 + (int64_t)n || hash_find(&f, (int32_t)(k0 + (int64_t)n))) break;
        ++n;
    }
    if (n < 2) return;
    CacheBlock* run[kRunMax];
    iovec iov[kRunMax];
    size_t made = 0;
    for (; made < n; ++made) {
        if (make_room() != CS_OK) break;
        run[made] = cache_block_new(f, (int32_t)(k0 + (int64_t)made), mode, false);
        if (!run[made]) break;
        iov[made] = {run[made]->data.get(), (size_t)bsize};
    }
    bool failed = false;
    size_t got = made ? transfer_run(f.id, false, iov, (int)made, cache_block_offset(f, k0), failed) : 0;
    // Blocks not read whole, or damaged, are left to cache_get_block.
    const size_t whole = (size_t)(got / (size_t)bsize);
    for (size_t i = 0; i < made; ++i)
        if (i >= whole || read_first_not_finite(run[i]->data.get(), f.szblk_tot) >= 0) block_discard(run[i]);
}

// CT_CHECK: the blocks of the walk that are not cached are checked in the
// file, runs of them that follow each other on disk in one go; cached
// blocks hold finite words already.
int check_blocks(CacheFile& f, BlockWalk w)
{
    if (f.mode == CM_WRITE) return CS_ACCESS;
    int64_t k0 = 0, run = 0;
    const auto flush = [&] {
        if (run == 0) return true;
        const int64_t n = run * (int64_t)f.szblk_tot;
        run = 0;
        return read_check_words(f.id, cache_block_offset(f, (int32_t)k0), n).good(n);
    };
    for (; !w.done; w.next()) {
        const int64_t k = block_number(f, w.b);
        if (hash_find(&f, (int32_t)k)) {
            if (!flush()) return CS_READ_FAILED;
            continue;
        }
        if (run > 0 && k == k0 + run) {
            ++run;
            continue;
        }
        if (!flush()) return CS_READ_FAILED;
        k0 = k;
        run = 1;
    }
    return flush() ? CS_OK : CS_READ_FAILED;
}

// The transfer of every dimension: absent axes have size 1.
int cache_access(float* buf, int32_t handle, int dim, const int32_t* low, const int32_t* high, int mode)
{
    CacheFile* fp = find_file(handle);
    if (!fp || !fp->there) return CS_NOT_OPEN;
    CacheFile& f = *fp;
    if (f.dimension != dim) return CS_WRONG_DIM;
    const int64_t size[3] = {f.size1, f.size2, f.size3};
    const int64_t s[3] = {f.szblk1, f.szblk2, f.szblk3};
    int64_t lo[3] = {1, 1, 1}, hi[3] = {1, 1, 1};
    for (int j = 0; j < dim; ++j) {
        lo[j] = low[j];
        hi[j] = high[j];
        if (lo[j] < 1 || lo[j] > hi[j] || hi[j] > size[j]) return CS_RANGE;
    }
    if (mode != CT_READ && mode != CT_WRITE && mode != CT_CHECK) return CS_ACCESS;
    const int64_t w2 = hi[1] - lo[1] + 1, w3 = hi[2] - lo[2] + 1;

    BlockWalk w;
    for (int j = 0; j < 3; ++j) {
        w.first[j] = w.b[j] = (lo[j] - 1) / s[j];
        w.last[j] = (hi[j] - 1) / s[j];
    }
    if (mode == CT_CHECK) return check_blocks(f, w);
    const bool ahead = reads_blocks(f, mode);
    for (; !w.done; w.next()) {
        int64_t start[3], a[3], e[3];
        bool whole = true;
        for (int j = 0; j < 3; ++j) {
            start[j] = w.b[j] * s[j] + 1;
            int64_t stop = start[j] + s[j] - 1;
            a[j] = std::max(lo[j], start[j]);
            e[j] = std::min(hi[j], stop);
            if (a[j] > start[j] || e[j] < std::min(stop, size[j])) whole = false;
        }
        const int32_t k = (int32_t)block_number(f, w.b);
        if (ahead && !hash_find(&f, k)) read_ahead(f, w, mode);
        int st = CS_OK;
        CacheBlock* blk = cache_get_block(f, k, mode, whole, st);
        if (!blk) return st;
        float* data = blk->data.get();
        const size_t run = (size_t)(e[2] - a[2] + 1);
        for (int64_t i1 = a[0]; i1 <= e[0]; ++i1)
            for (int64_t i2 = a[1]; i2 <= e[1]; ++i2) {
                float* in_block = data + ((i1 - start[0]) * s[1] + (i2 - start[1])) * s[2] + (a[2] - start[2]);
                float* in_buf = buf + ((i1 - lo[0]) * w2 + (i2 - lo[1])) * w3 + (a[2] - lo[2]);
                if (mode == CT_READ)
                    copy_floats(in_buf, in_block, run);
                else
                    copy_floats(in_block, in_buf, run);
            }
    }
    return CS_OK;
}

int open_error(int err)
{
    if (err == EMFILE || err == ENFILE) return CS_TOO_MANY_FILES;
    return CS_CANNOT_OPEN;
}

const char* mode_name(int mode)
{
    switch (mode) {
    case CM_READ: return "READ";
    case CM_WRITE: return "WRITE";
    case CM_READ_WRITE: return "READ_WRITE";
    }
    return "Unknown";
}

// A new file never put under its name leaves no temporary behind.
void close_descriptor(CacheFile& f)
{
    if (f.pending)
        f.pending.reset();
    else if (f.id >= 0)
        ::close(f.id);
    f.id = -1;
}

void drop_all_state()
{
    for (CacheBlock* b = g_cache.oldest.newer; b && b != &g_cache.newest;) {
        CacheBlock* next = b->newer;
        delete b;
        b = next;
    }
    for (auto& f : g_cache.files) close_descriptor(*f);
    g_cache.files.clear();
    drop_spares();
}

// Takes the record out of the cache; its blocks are dropped unwritten
// unless the caller has written them.
void forget_file(CacheFile* f)
{
    for (CacheBlock* b = g_cache.oldest.newer; b != &g_cache.newest;) {
        CacheBlock* next = b->newer;
        if (b->file == f) block_discard(b);
        b = next;
    }
    drop_budget(*f);
    close_descriptor(*f);
    g_cache.files.remove_if([f](const std::unique_ptr<CacheFile>& p) { return p.get() == f; });
    if (g_cache.files.empty()) drop_spares();
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The record has that file open (a new file not yet under its name has
// only its temporary).
bool holds_file(const CacheFile& r, const struct stat& file)
{
    struct stat sb;
    return !r.pending && r.id >= 0 && ::fstat(r.id, &sb) == 0 && same_file(sb, file);
}

} // namespace

void cache_init()
{
    if (g_cache.oldest.newer) drop_all_state();
    g_cache.buckets.assign(kFirstBuckets, nullptr);
    g_cache.blocks = 0;
    lru_reset();
    g_cache.allocated = 0;
    g_cache.max = 0;
    g_cache.limit = -1;
    g_cache.next_handle = 1;
}

int cache_open_file(int32_t& handle, std::string_view name, int mode)
{
    if (name.empty()) return CS_CANNOT_OPEN;
    std::string path(name);
    int fd = ::open(path.c_str(), (mode == CM_READ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS) return CS_ACCESS;
        return open_error(err);
    }
    auto f = std::make_unique<CacheFile>();
    f->name = path;
    f->id = fd;
    f->mode = mode == CM_READ ? CM_READ : CM_READ_WRITE;
    int st = header_read_from_file(fd, f->header, f->headsz);
    if (st == CS_OK) st = cache_check_header(*f);
    if (st != CS_OK) {
        ::close(fd);
        return st;
    }
    f->there = 1;
    f->handle = new_handle();
    add_budget(*f);
    handle = f->handle;
    g_cache.files.push_front(std::move(f));
    return CS_OK;
}

int cache_create_file(int32_t& handle, std::string_view name, int mode, NewFileUse use)
{
    if (mode != CM_WRITE) return CS_ACCESS;
    if (name.empty()) return CS_CANNOT_OPEN;
    std::string path(name);
    // Blocks go where they belong and the header goes last, once Absmax is
    // known: a FIFO cannot take that. It is refused before an open that
    // would wait for a reader.
    struct stat node;
    if (::stat(path.c_str(), &node) == 0 && S_ISFIFO(node.st_mode)) return CS_CANNOT_OPEN;
    auto f = std::make_unique<CacheFile>();
    // The new file is written aside and replaces the old one whole when
    // committed (files/replace_file), so no old byte survives past the new
    // blocks and a failed write leaves the old file as it was. A device is
    // written in place, and so is an old file written over in place once
    // committed: read-write when the file stays joined, so that a block
    // written back and fetched again for a partial write can be read
    // first; a file written whole needs only the right to write it.
    f->pending = std::make_unique<ReplaceFile>();
    if (!f->pending->open(path, 0640, use == NewFileUse::joined ? O_RDWR : O_WRONLY)) return open_error(errno);
    f->id = f->pending->fd();
    // A node put there since, or a terminal: nothing is written to it.
    if (::lseek(f->id, 0, SEEK_CUR) < 0) return CS_CANNOT_OPEN;
    f->name = path;
    f->mode = CM_WRITE;
    f->headsz = kNewHeaderSize;
    f->header = header_empty(kNewHeaderSize);
    header_set_typed(*f, kNewHeaderSize, "HeaderSize", HT_INT);
    header_set_typed(*f, 2, "Cacheversion", HT_INT);
    header_set_typed(*f, 0, "Cacherelease", HT_INT);
    f->head_dirty = 1;
    f->there = 1;
    f->handle = new_handle();
    handle = f->handle;
    g_cache.files.push_front(std::move(f));
    return CS_OK;
}

int cache_commit_file(int32_t handle)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    if (!f->pending) return CS_OK;
    // The records of a file it replaces go as the commit ends
    // (cache_forget_records); this one, still pending then, stays.
    const int fd = f->pending->commit_keep_open();
    f->pending.reset();
    if (fd < 0) {
        f->id = -1;
        forget_file(f);
        return CS_WRITE_FAILED;
    }
    f->id = fd;
    return CS_OK;
}

void cache_forget_records(const struct stat& file)
{
    std::vector<CacheFile*> stale;
    for (auto& r : g_cache.files)
        if (holds_file(*r, file)) stale.push_back(r.get());
    for (CacheFile* r : stale) forget_file(r);
}

int cache_discard_file(int32_t& handle)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    forget_file(f);
    handle = 0;
    return CS_OK;
}

int cache_set_geometry(int32_t handle, int dim, int32_t size1, int32_t size2, int32_t size3)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    // Blocks already cached would change shape under their owner.
    if (f->szblk_tot != 0) return CS_ACCESS;
    int st = cache_format_set_geometry(*f, dim, size1, size2, size3);
    if (st == CS_OK) add_budget(*f);
    return st;
}

// Found by the file the name names, however it is spelt, so that one file
// never gets two records that write over each other; a new file not yet
// under its name goes by that name.
int cache_find_joined(int32_t& handle, std::string_view name, int mode)
{
    struct stat file;
    const bool exists = ::stat(std::string(name).c_str(), &file) == 0;
    bool named = false;
    for (auto& f : g_cache.files) {
        if (f->pending ? f->name != name : !exists || !holds_file(*f, file)) continue;
        named = true;
        if (f->mode == CM_READ_WRITE || f->mode == mode) {
            handle = f->handle;
            return CS_OK;
        }
    }
    return named ? CS_ACCESS : CS_NOT_OPEN;
}

int cache_flush_file(int32_t handle)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    if (f->mode == CM_READ) return CS_OK;
    for (CacheBlock* b = g_cache.oldest.newer; b != &g_cache.newest; b = b->newer) {
        if (b->file != f || !b->dirty) continue;
        if (cache_block_write(b) != CS_OK) return CS_WRITE_FAILED;
    }
    if (f->head_dirty) return header_write_to_file(*f);
    return CS_OK;
}

int cache_flush_all()
{
    // One file that fails does not keep the others from their disk.
    int first = CS_OK;
    for (auto& f : g_cache.files) {
        int st = cache_flush_file(f->handle);
        if (first == CS_OK) first = st;
    }
    return first;
}

std::vector<std::string> cache_flush_each()
{
    std::vector<std::string> failed;
    for (auto& f : g_cache.files)
        if (cache_flush_file(f->handle) != CS_OK) failed.push_back(f->name);
    return failed;
}

int cache_close_file(int32_t& handle)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    for (CacheBlock* b = g_cache.oldest.newer; b != &g_cache.newest;) {
        CacheBlock* next = b->newer;
        if (b->file == f) {
            int st = cache_block_free(b);
            if (st != CS_OK) return st;
        }
        b = next;
    }
    // A header that could not take its new Absmax is on the disk all the
    // same: the file closes, and the failure is told.
    int head = f->head_dirty ? header_write_to_file(*f) : CS_OK;
    if (head != CS_OK && head != CS_HEADER_FULL) return head;
    // A new file takes its name once all of it is written.
    int st = cache_commit_file(handle);
    if (st != CS_OK) return st;
    forget_file(f);
    handle = 0;
    return head;
}

int cache_access_1d(float* buf, int32_t handle, int32_t low, int32_t high, int mode)
{
    const int32_t lo[1] = {low}, hi[1] = {high};
    return cache_access(buf, handle, 1, lo, hi, mode);
}

int cache_access_2d(float* buf, int32_t handle, int32_t low1, int32_t low2, int32_t high1, int32_t high2,
                    int mode)
{
    const int32_t lo[2] = {low1, low2}, hi[2] = {high1, high2};
    return cache_access(buf, handle, 2, lo, hi, mode);
}

int cache_access_3d(float* buf, int32_t handle, int32_t low1, int32_t low2, int32_t low3, int32_t high1,
                    int32_t high2, int32_t high3, int mode)
{
    const int32_t lo[3] = {low1, low2, low3}, hi[3] = {high1, high2, high3};
    return cache_access(buf, handle, 3, lo, hi, mode);
}

int cache_read_kept_last(float* buf, int64_t rows, int64_t stride, int64_t kept,
                         const std::function<int(float*, int64_t, int64_t, int)>& access)
{
    const int64_t head = stride > 0 ? std::min(rows, (kept + stride - 1) / stride) : rows;
    if (head < rows) {
        const int st = access(buf + head * stride, head + 1, rows, CT_READ);
        if (st != CS_OK) return st;
    }
    if (head < 1) return CS_OK;
    const int st = access(nullptr, 1, head, CT_CHECK);
    return st != CS_OK ? st : access(buf, 1, head, CT_READ);
}

int cache_get_params(int32_t handle, CacheParams& p)
{
    const CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    p = CacheParams{};
    p.dimension = f->dimension;
    p.size1 = f->size1;
    p.size2 = f->size2;
    p.size3 = f->size3;
    p.type = f->type;
    const std::string& h = f->header;
    auto get = [&](float& v, const char* key) {
        if (header_get_float(h, v, key) == CS_BAD_VALUE) p.unusable.push_back(key);
    };
    get(p.specw1, "Specw1");
    get(p.specw2, "Specw2");
    get(p.specw3, "Specw3");
    get(p.offset1, "Offset1");
    get(p.offset2, "Offset2");
    get(p.offset3, "Offset3");
    get(p.frequency, "Frequency");
    get(p.freq1, "Freq1");
    get(p.freq2, "Freq2");
    get(p.freq3, "Freq3");
    get(p.absmax, "Absmax");
    return CS_OK;
}

int cache_get_header(int32_t handle, std::string& value, std::string_view key)
{
    const CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    return header_find_value(f->header, value, key);
}

int cache_put_value(int32_t handle, double value, std::string_view key, int type_code)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    return header_set_typed(*f, value, key, type_code);
}

int cache_put_header(int32_t handle, std::string_view value, std::string_view key)
{
    CacheFile* f = find_file(handle);
    if (!f) return CS_NOT_OPEN;
    return header_set_value(*f, value, key);
}

void cache_list_files()
{
    if (g_cache.files.empty()) {
        msg_print_cstring("No currently JOINed file");
        return;
    }
    for (auto& f : g_cache.files) msg_print_cstring(f->name.c_str());
}

namespace {

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

void field(const char* label, const std::string& value) { term_line(fmt("%-13s: %s", label, value.c_str())); }
void field(const char* label, int32_t value) { field(label, std::to_string(value)); }

void cache_dump_file(const CacheFile& f)
{
    field("name", f.name);
    field("id", f.id);
    field("mode", mode_name(f.mode));
    field("headsz", f.headsz);
    field("head_dirty", f.head_dirty ? "TRUE" : "FALSE");
    field("cacheversion", f.cacheversion);
    field("cacherelease", f.cacherelease);
    field("dimension", f.dimension);
    field("size1", f.size1);
    field("size2", f.size2);
    field("size3", f.size3);
    field("nbblock1", f.nbblock1);
    field("nbblock2", f.nbblock2);
    field("nbblock3", f.nbblock3);
    field("szblk1", f.szblk1);
    field("szblk2", f.szblk2);
    field("szblk3", f.szblk3);
    field("szblk_tot", f.szblk_tot);
    field("absmax0", fmt("%f", (double)f.absmax0));
    field("type", f.type);
    field("there", f.there);
}

} // namespace

void cache_dump()
{
    term_line(fmt("Allocated so far : %d ko   / (Max: %d ko) ", (int)(g_cache.allocated / 1024),
                  (int)(g_cache.max / 1024)));
    term_line("");
    if (g_cache.files.empty()) {
        term_line("Cache Empty!");
        return;
    }
    for (auto& f : g_cache.files) {
        term_line(std::string(33, '-'));
        cache_dump_file(*f);
        term_line("");
        for (CacheBlock* b = g_cache.oldest.newer; b != &g_cache.newest; b = b->newer) {
            if (b->file != f.get()) continue;
            term_line(fmt("Block # %d  size %d  mode %s", (int)b->number, (int)b->size,
                          b->mode == CT_WRITE ? "WRITE" : "READ"));
            if (b->dirty) term_line("  dirty");
        }
    }
    term_flush();
}

void cache_limit_budget(int64_t bytes) { g_cache.limit = bytes; }
int64_t cache_allocated() { return g_cache.allocated; }
int64_t cache_max() { return g_cache.max; }
const CacheFile* cache_file_record(int32_t handle) { return find_file(handle); }

int64_t cache_block_count(int32_t handle)
{
    if (handle == 0) return g_cache.blocks;
    int64_t n = 0;
    for (CacheBlock* b = g_cache.oldest.newer; b != &g_cache.newest; b = b->newer)
        if (b->file->handle == handle) ++n;
    return n;
}
