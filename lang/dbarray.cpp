#include "lang/dbarray.hpp"

#include <fcntl.h>
#include <sys/stat.h>
// The ndbm header has no C++ linkage of its own.
extern "C" {
#include <ndbm.h>
}

#include <algorithm>
#include <map>
#include <vector>

#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"

struct DbmFile {
    DBM* db;
    // The file's identity, and how many arrays are bound to this handle:
    // a file opened twice would have two handles whose writes undo each
    // other's, so a second array of the same file shares the first handle.
    dev_t dev = 0;
    ino_t ino = 0;
    int arrays = 1;
};

namespace {

// Open files by the id that the binding variable holds as its value.
std::map<long, DbmFile*> g_open;
long g_next_id = 1;

datum as_datum(const std::string& s)
{
    datum d;
    d.dptr = const_cast<char*>(s.data());
    d.dsize = (int)s.size();
    return d;
}

std::string binding_name(std::string_view array) { return "%" + upper(trim(array)); }

// The id an array's binding holds, or 0 when it holds none.
long bound_id(std::string_view array)
{
    std::string id_text;
    double id = 0;
    if (var_is_missing(binding_name(array), CONTEXT_GLOBAL) ||
        var_get(binding_name(array), CONTEXT_GLOBAL, id_text) != ST_OK ||
        fmt_read_number(id_text, id) != 0 || !(id >= 1 && id < (double)g_next_id))
        return 0;
    return (long)id;
}

// The open file named by an array's binding, or null.
DbmFile* find_file(std::string_view array)
{
    auto it = g_open.find(bound_id(array));
    return it == g_open.end() ? nullptr : it->second;
}

// The open handle of the file with this identity, or null.
DbmFile* open_file_of(dev_t dev, ino_t ino)
{
    for (auto& [id, handle] : g_open)
        if (handle->dev == dev && handle->ino == ino) return handle;
    return nullptr;
}

// The same with the messages of an unbound array or of a binding that
// names no open file.
int bound_file(std::string_view array, DbmFile*& handle)
{
    if (dbarray_is_unbound(array)) {
        msg_print("***The DBM associative array is not assigned");
        return ST_ERROR;
    }
    handle = find_file(array);
    if (!handle) {
        msg_print("***DBM id not found ");
        return ST_ERROR;
    }
    return ST_OK;
}

} // namespace

// ---- library layer ----

int dbarray_c_open(const std::string& file, DbmFile*& handle)
{
    std::vector<char> name(file.begin(), file.end());
    name.push_back('\0');
    DBM* db = dbm_open(name.data(), O_RDWR | O_CREAT, 0666);
    if (!db) return ST_ERROR;
    handle = new DbmFile{db};
    struct stat st;
    if (fstat(dbm_pagfno(db), &st) == 0) {
        handle->dev = st.st_dev;
        handle->ino = st.st_ino;
    }
    return ST_OK;
}

void dbarray_c_close(DbmFile* handle)
{
    if (!handle) return;
    dbm_close(handle->db);
    delete handle;
}

int dbarray_c_store(DbmFile* handle, const std::string& key, const std::string& value)
{
    return dbm_store(handle->db, as_datum(key), as_datum(value), DBM_REPLACE) == 0 ? ST_OK : ST_ERROR;
}

int dbarray_c_fetch(DbmFile* handle, const std::string& key, std::string& value)
{
    datum d = dbm_fetch(handle->db, as_datum(key));
    if (!d.dptr) return ST_ERROR;
    value.assign(d.dptr, (size_t)std::min(d.dsize, VAR_VALUE_LEN));
    return ST_OK;
}

int dbarray_c_delete(DbmFile* handle, const std::string& key)
{
    return dbm_delete(handle->db, as_datum(key)) == 0 ? ST_OK : ST_ERROR;
}

int dbarray_c_first_key(DbmFile* handle, std::string& key)
{
    datum d = dbm_firstkey(handle->db);
    if (!d.dptr) return ST_ERROR;
    key.assign(d.dptr, (size_t)d.dsize);
    return ST_OK;
}

int dbarray_c_next_key(DbmFile* handle, std::string& key, bool& end)
{
    datum d = dbm_nextkey(handle->db);
    end = d.dptr == nullptr;
    if (end) key.clear();
    else key.assign(d.dptr, (size_t)d.dsize);
    return ST_OK;
}

// ---- macro level ----

namespace {
// One array less on a handle; the last one closes the file.
void release(DbmFile* handle)
{
    if (handle && --handle->arrays == 0) dbarray_c_close(handle);
}
} // namespace

bool dbarray_is_unbound(std::string_view array)
{
    return var_is_missing(binding_name(array), CONTEXT_GLOBAL);
}

int dbarray_open(std::string_view file, std::string_view array)
{
    if (!dbarray_is_unbound(array)) {
        msg_print("The DBM associative array is already assigned");
        return ST_ERROR;
    }
    // A file open already (its data file has the same device and inode)
    // is shared, never opened a second time: closing a second handle
    // would also drop the lock the first one holds.
    const std::string path = trim_right(file);
    DbmFile* handle = nullptr;
    struct stat st;
    if (stat((path + ".pag").c_str(), &st) == 0) handle = open_file_of(st.st_dev, st.st_ino);
    if (handle) {
        handle->arrays += 1;
    } else if (dbarray_c_open(path, handle) != ST_OK) {
        msg_print("***Error during opening DBM file");
        return ST_ERROR;
    }
    long id = g_next_id++;
    if (var_set(binding_name(array), CONTEXT_GLOBAL, std::to_string(id)) != ST_OK) {
        msg_print("***Error with variable assignment");
        release(handle);
        return ST_ERROR;
    }
    g_open[id] = handle;
    return ST_OK;
}

int dbarray_close(std::string_view array)
{
    DbmFile* handle = nullptr;
    if (bound_file(array, handle) != ST_OK) return ST_ERROR;
    g_open.erase(bound_id(array));
    release(handle);
    return var_unset(binding_name(array), CONTEXT_GLOBAL);
}

int dbarray_store(std::string_view array, std::string_view key, std::string_view value)
{
    DbmFile* handle = nullptr;
    if (bound_file(array, handle) != ST_OK) return ST_ERROR;
    if (dbarray_c_store(handle, trim_right(key), trim_right(value)) != ST_OK) {
        term_line(" Error during data storage !");
        msg_print("***Error in storing DBM element ");
        return ST_ERROR;
    }
    return ST_OK;
}

int dbarray_fetch(std::string_view array, std::string_view key, std::string& value)
{
    DbmFile* handle = nullptr;
    if (bound_file(array, handle) != ST_OK) return ST_ERROR;
    if (dbarray_c_fetch(handle, trim_right(key), value) != ST_OK) {
        msg_print("***Error in getting DBM element ");
        return ST_ERROR;
    }
    return ST_OK;
}

int dbarray_delete(std::string_view array, std::string_view key)
{
    DbmFile* handle = nullptr;
    if (bound_file(array, handle) != ST_OK) return ST_ERROR;
    if (dbarray_c_delete(handle, trim_right(key)) != ST_OK) {
        term_line(" Error during key deletion !");
        msg_print("***Error in deleting a DBM element  ");
        return ST_ERROR;
    }
    return ST_OK;
}

int dbarray_has_key(std::string_view array, std::string_view key)
{
    DbmFile* handle = find_file(array);
    std::string value;
    return handle ? dbarray_c_fetch(handle, trim_right(key), value) : ST_ERROR;
}

int dbarray_first_key(std::string_view array, std::string& key)
{
    DbmFile* handle = nullptr;
    if (bound_file(array, handle) != ST_OK) return ST_ERROR;
    if (dbarray_c_first_key(handle, key) != ST_OK) {
        key.clear();
        term_line(" Error during looking for the first key");
        msg_print("***Error in getting DBM first element   ");
        return ST_ERROR;
    }
    return ST_OK;
}

int dbarray_next_key(std::string_view array, std::string& key)
{
    DbmFile* handle = nullptr;
    if (bound_file(array, handle) != ST_OK) return ST_ERROR;
    bool end = false;
    return dbarray_c_next_key(handle, key, end);
}

int dbarray_split_ref(std::string& array, std::string& key, std::string_view ref)
{
    std::string r = trim(ref);
    size_t open = r.find('[');
    if (open == std::string::npos) return ST_ERROR;
    size_t start = !r.empty() && r[0] == '$' ? 1 : 0;
    array = r.substr(start, open - start);
    size_t close = r.find(']', open + 1);
    key = r.substr(open + 1, (close == std::string::npos ? r.size() : close) - open - 1);
    return ST_OK;
}

void dbarray_close_all()
{
    for (auto& [id, handle] : g_open) release(handle);
    g_open.clear();
}
