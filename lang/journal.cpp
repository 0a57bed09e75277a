#include "lang/journal.hpp"

#include <unistd.h>

#include "lang/channels.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"

JournalState g_journal;

namespace {

// "x" makes the open fail when the file exists: journals are always new.
bool create_new(int ch, const std::string& path)
{
    if (!channel_open(ch, path, "wx")) return false;
    setvbuf(channel(ch).fp, nullptr, _IOLBF, 0);
    g_journal.write_failed[ch] = false;
    return true;
}

// A journal that cannot be written (a full disk) must not pass for a
// record of the run: the first failure is said once, naming the file.
void write_failed(int ch)
{
    // A run fed from a pipe ends with a failure status: its record is not whole.
    g_journal.any_write_failed = true;
    sys_note_failure();
    if (g_journal.write_failed[ch]) return;
    g_journal.write_failed[ch] = true;   // before printing: the message is journaled too
    msg_print("*** Warning: unable to write the journal file " + channel(ch).name);
}

void write_line(std::string_view s)
{
    const int ch = g_journal.active;
    FILE* fp = channel(ch).fp;
    if (!fp) return;
    bool ok = std::fwrite(s.data(), 1, s.size(), fp) == s.size();
    ok = std::fputc('\n', fp) != EOF && ok;
    ok = std::fflush(fp) == 0 && ok;
    if (!ok) {
        std::clearerr(fp);
        write_failed(ch);
    }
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
