#include "lang/channels.hpp"

#include <cerrno>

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
    return true;
}

void channel_close(int n)
{
    Channel& c = g_channels[n];
    if (c.fp) std::fclose(c.fp);
    c.fp = nullptr;
    c.name.clear();
    c.line_offsets.clear();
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
    if (!fp) return EBADF;
    std::string s;
    int c;
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (s.size() < 256) s += (char)c;
    }
    if (!any) {
        if (std::ferror(fp)) { int e = errno ? errno : 5; std::clearerr(fp); return e; }
        return 10;
    }
    if (!s.empty() && s.back() == '\r') s.pop_back();
    line = s;
    return 0;
}
