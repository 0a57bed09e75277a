#include "lang/line_read.hpp"

#include <stdio.h>

#include <cerrno>

#include "lang/interrupt.hpp"
#include "lang/status.hpp"

LineRead line_read(std::FILE* fp, std::string& line, size_t keep)
{
    LineRead r;
    line.clear();
    size_t seen = 0;
    bool any = false;
    for (;;) {
        errno = 0;
        // The program reads its streams from one thread only.
        int c = getc_unlocked(fp);
        if (c == EOF) {
            if (std::ferror(fp)) {
                r.eintr = errno == EINTR;
                std::clearerr(fp);
                r.status = ST_ERROR;
                return r;
            }
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() < keep) line += (char)c;
        else if (c != ' ' && c != '\r') r.cut = true;
        // Polled in steps, so that a stream that never ends a line can be
        // stopped; past the skip limit the line is refused.
        if ((++seen & 4095) == 0 && (g_interrupt || seen >= LINE_SKIP_MAX)) {
            r.status = ST_ERROR;
            return r;
        }
    }
    if (!any) {
        r.status = ST_END_MACRO;
        return r;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return r;
}
