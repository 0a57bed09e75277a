#include "lang/channels.hpp"

#include "lang/line_read.hpp"
#include "lang/status.hpp"

namespace {
Channel g_channels[CH_COUNT];
}

Channel& channel(int n) { return g_channels[n]; }

bool channel_is_open(int n) { return n >= 0 && n < CH_COUNT && g_channels[n].fp != nullptr; }

bool channel_open(int n, const std::string& path, const char* mode)
{
    channel_close(n);
    FILE* fp = std::fopen(path.c_str(), mode);
    if (!fp) return false;
    g_channels[n].fp = fp;
    g_channels[n].name = path;
    g_channels[n].lines_read = 0;
    return true;
}

void channel_close(int n)
{
    Channel& c = g_channels[n];
    if (c.fp) std::fclose(c.fp);
    c.fp = nullptr;
    c.name.clear();
    c.window.clear();
    c.window_cut.clear();
    c.window_first = 1;
    c.marks.clear();
    c.unseekable = false;
    c.lines_read = 0;
    c.last_cut = false;
}

int channel_find(const std::string& name, int first, int last)
{
    for (int n = first; n <= last; ++n)
        if (g_channels[n].fp && g_channels[n].name == name) return n;
    return 0;
}

int channel_read_line(int n, std::string& line)
{
    Channel& ch = g_channels[n];
    ch.last_cut = false;
    if (!ch.fp) return ST_ERROR;
    // Read into a buffer of its own (kept from call to call): a failed
    // read leaves line as it was.
    static std::string s;
    LineRead r = line_read(ch.fp, s, 256);
    // A failed read is an error even when part of a line came in.
    if (r.status != ST_OK) return r.status;
    ch.last_cut = r.cut;
    line.swap(s);
    ch.lines_read += 1;
    return ST_OK;
}
