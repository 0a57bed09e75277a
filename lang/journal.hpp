// The journal: a record of the run in the form of a macro file. Typed
// lines and prompt answers are plain records, messages are ";" comments;
// every record begins with one blank.
#pragma once
#include <string>
#include <string_view>

struct JournalState {
    int active = 2;    // channel receiving the records: 2 default, 3 CONNECTed
    int printed = 0;   // something was printed since the last prompt
    std::string path;  // the default journal's file
    // A write to the journal of that channel failed (warned once per journal).
    bool write_failed[4] = {};
    bool any_write_failed = false;   // in the whole run: the run did not record itself
};
extern JournalState g_journal;

// Creates the default journal as a new file; false when it exists or
// cannot be made.
bool journal_create_default(const std::string& path);
void journal_record(std::string_view text);   // " " + text
void journal_comment(std::string_view text);  // " ;" + text
int journal_connect(std::string_view name);   // CONNECT
int journal_disconnect();                     // DISCONNECT
// Closes the connected journal, if any, and the default one; removes the
// default journal's file when asked.
void journal_close(bool remove_default);
