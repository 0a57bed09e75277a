// The variable store: named texts in one fixed hash table, by context
// (20 global, 21..29 macro levels, or a form's context).
#pragma once
#include <string>
#include <string_view>

// Names are passed with their leading "$" (or "%" / "=" for the internal
// entries); they are upper-cased here. All return a status.
int var_get(std::string_view name, int context, std::string& value);
int var_set(std::string_view name, int context, std::string_view value);
int var_unset(std::string_view name, int context);
bool var_is_missing(std::string_view name, int context);
void var_drop_context(int context);
void var_dump();
// Allocates the table from the build profile; called once at start-up.
void var_init();
