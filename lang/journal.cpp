#include "lang/journal.hpp"

#include <unistd.h>

#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

JournalState g_journal;

namespace {

// "x" makes the open fail when the file exists: journals are always new.
bool create_new(int ch, const std::string& path)
{
    if (!channel_open(ch, path, "wx")) return false;
    setvbuf(channel(ch).fp, nullptr, _IOLBF, 0);
    return true;
}

void write_line(std::string_view s)
{
    FILE* fp = channel(g_journal.active).fp;
    if (!fp) return;
    std::fwrite(s.data(), 1, s.size(), fp);
    std::fputc('\n', fp);
}

} // namespace

bool journal_create_default(const std::string& path)
{
    g_journal.active = CH_JOURNAL;
    g_journal.path = path;
    return create_new(CH_JOURNAL, path);
}

void journal_record(std::string_view text) { write_line(" " + std::string(text)); }
void journal_comment(std::string_view text) { write_line(" ;" + std::string(text)); }

int journal_connect(std::string_view name)
{
    if (channel_is_open(CH_CONNECT)) channel_close(CH_CONNECT);
    std::string path = trim(name);
    if (!create_new(CH_CONNECT, path)) {
        g_journal.active = CH_JOURNAL;
        msg_print("*** Unable to connect to " + path);
        return ST_ERROR;
    }
    g_journal.active = CH_CONNECT;
    msg_print("Connecting journal file to " + path);
    return ST_OK;
}

int journal_disconnect()
{
    if (g_journal.active == CH_CONNECT && channel_is_open(CH_CONNECT)) {
        channel_close(CH_CONNECT);
        g_journal.active = CH_JOURNAL;
        msg_print("Back to orvu.log journal file");
        journal_record("disconnect");
        return ST_OK;
    }
    msg_print("*** Not connected yet");
    return ST_ERROR;
}

void journal_close(bool remove_default)
{
    if (channel_is_open(CH_CONNECT)) channel_close(CH_CONNECT);
    if (channel_is_open(CH_JOURNAL)) channel_close(CH_JOURNAL);
    g_journal.active = CH_JOURNAL;
    if (remove_default && !g_journal.path.empty()) unlink(g_journal.path.c_str());
}
