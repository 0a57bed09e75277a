// Read-only variables: names that report the program's state. Each owning
// subsystem supplies a table of getters; readonly.cpp lists the tables.
#pragma once
#include <span>
#include <string>

struct ReadOnlyVar {
    const char* name;   // upper case with "$"; indexed names without "[...]"
    bool indexed;       // written name[i]
    // Fills value; false when the variable is absent (index out of range).
    bool (*get)(int index, std::string& value);
};

// Value texts: integers right-aligned in 12 characters; reals in a
// 24-character field with 12 significant digits (fixed notation from 0.1
// below 10^12, else exponent); texts as stored.
std::string ro_int(long long v);
std::string ro_real(double v);

// Getter helpers: fill the value text and report the variable present.
inline bool ro_set_int(long long v, std::string& value) { value = ro_int(v); return true; }
inline bool ro_set_real(double v, std::string& value) { value = ro_real(v); return true; }
inline bool ro_set_text(const std::string& s, std::string& value) { value = s; return true; }

// Looks a name up ("$SI1_1D", "$VAL[3]" ...); false when it is no
// read-only variable or its index is out of range.
bool readonly_get(const std::string& name, std::string& value);

// The tables of the subsystems.
std::span<const ReadOnlyVar> lang_readonly_vars();
std::span<const ReadOnlyVar> data_readonly_vars();
std::span<const ReadOnlyVar> proc_readonly_vars();
std::span<const ReadOnlyVar> plot_readonly_vars();
std::span<const ReadOnlyVar> peak_readonly_vars();
std::span<const ReadOnlyVar> files_readonly_vars();
std::span<const ReadOnlyVar> display_readonly_vars();
std::span<const ReadOnlyVar> point_readonly_vars();
