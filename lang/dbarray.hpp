// Associative arrays kept in dbm files.
#pragma once
#include <string>
#include <string_view>

// Closes every dbm file bound with DBOPEN (at exit, so nothing is lost).
void dbarray_close_all();

// Element operations of a bound array, used by the variable store. Array
// names without "$", keys as they stand in the element's name (upper
// case). All return a status.
int dbarray_store(std::string_view array, std::string_view key, std::string_view value);
int dbarray_fetch(std::string_view array, std::string_view key, std::string& value);
int dbarray_delete(std::string_view array, std::string_view key);
// Status 0 when the file holds the key; prints nothing.
int dbarray_has_key(std::string_view array, std::string_view key);
int dbarray_first_key(std::string_view array, std::string& key);
// Blank key after the last one.
int dbarray_next_key(std::string_view array, std::string& key);

// DBOPEN and DBCLOSE: bind an array to a dbm file (created when missing)
// and release it. The binding is the global variable "%" + array.
int dbarray_open(std::string_view file, std::string_view array);
int dbarray_close(std::string_view array);
// True when the array has no binding variable.
bool dbarray_is_unbound(std::string_view array);
// Splits "$NAME[KEY]" into NAME and KEY; status 1 when there is no "[".
int dbarray_split_ref(std::string& array, std::string& key, std::string_view ref);

// The library layer over the ndbm interface. Handles are the library's.
struct DbmFile;
int dbarray_c_open(const std::string& file, DbmFile*& handle);
void dbarray_c_close(DbmFile* handle);
int dbarray_c_store(DbmFile* handle, const std::string& key, const std::string& value);
int dbarray_c_fetch(DbmFile* handle, const std::string& key, std::string& value);
int dbarray_c_delete(DbmFile* handle, const std::string& key);
int dbarray_c_first_key(DbmFile* handle, std::string& key);
// end becomes true when no key remains.
int dbarray_c_next_key(DbmFile* handle, std::string& key, bool& end);
