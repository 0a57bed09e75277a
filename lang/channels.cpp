#include "lang/channels.hpp"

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
    g_channels[n].line_offsets.clear();
    g_channels[n].lines_read = 0;
    return true;
}

void channel_close(int n)
{
    Channel& c = g_channels[n];
    if (c.fp) std::fclose(c.fp);
    c.fp = nullptr;
    c.name.clear();
    c.line_offsets.clear();
    c.lines_read = 0;
}

int channel_find(const std::string& name, int first, int last)
{
    for (int n = first; n <= last; ++n)
        if (g_channels[n].fp && g_channels[n].name == name) return n;
    return 0;
}

int channel_read_line(int n, std::string& line)
{
    FILE* fp = g_channels[n].fp;
    if (!fp) return ST_ERROR;
    std::string s;
    int c;
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (s.size() < 256) s += (char)c;
    }
    if (std::ferror(fp)) {
        // A failed read is an error even when part of a line came in.
        std::clearerr(fp);
        return ST_ERROR;
    }
    if (!any) return ST_END_MACRO;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    line = s;
    g_channels[n].lines_read += 1;
    return ST_OK;
}
