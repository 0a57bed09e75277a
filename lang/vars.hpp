// The variable store: named texts in one fixed hash table, by context
// (20 global, 21..29 macro levels, or a form's context).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Names are passed with their leading "$" (or "%" for a dbm binding, "="
// for a label cache entry); they are upper-cased and cut to 32 characters
// here. Values are cut to 256. Functions returning int return a status.
constexpr int VAR_NAME_LEN = 32;
constexpr int VAR_VALUE_LEN = 256;

// Look-up: a user entry (context, then 20), a read-only variable, an
// element of a bound dbm array; otherwise "... : Not allocated variable".
int var_get(std::string_view name, int context, std::string& value);
// Assignment: replaces (name, context) or (name, 20); else stores into a
// bound dbm array; else makes a new entry in context.
int var_set(std::string_view name, int context, std::string_view value);
// Replaces the value of an existing entry only.
int var_store(std::string_view name, int context, std::string_view value);
int var_unset(std::string_view name, int context);
bool var_is_missing(std::string_view name, int context);
// Removes every entry of a context (end of a macro level, closed form).
void var_drop_context(int context);
// DUMP: every entry in table order.
void var_dump();
// EXIST: 0 when the variable exists; "$A[]" asks for any element of $A.
int var_probe(std::string_view name, int context);
// NEXTLM: the key after key in the array (array without "$"); a blank key
// asks for the first one, a blank result means no more keys.
int var_next_array_key(std::string_view array, int context, std::string_view key, std::string& next);
// True when ref is base followed by "[", an integer (blanks before it
// allowed) and "]".
bool var_parse_index(std::string_view ref, std::string_view base, int& index);
// The hash of a name (without trailing blanks), in 32-bit wrapping arithmetic.
int32_t var_hash(std::string_view name);

// Slot level, entries numbered from 1 (0: none). var_find_slot upper-cases
// and cuts name in place, searches (name, context) then (name, 20).
int var_find_slot(std::string& name, int context);
// The entry for (name, context): the existing one, else the first free or
// removed entry of its probe sequence. Status 1 when the table is full.
int var_new_slot(std::string& name, int context, int& slot);
// First entry of the probe sequence of (name, context).
int var_start_slot(std::string_view name, int context);

// What an entry holds (for DUMP-like listings and tests).
struct VarEntryView {
    int context = 0;        // 0 for a free or removed entry
    std::string_view name;  // blank for a free or removed entry
    std::string_view value;
    bool removed = false;   // a removed entry that searches pass over
};
VarEntryView var_entry(int slot);
int var_table_size();

// Allocates the table from the build profile, empty; called once at
// start-up (a second call empties it).
void var_init();
