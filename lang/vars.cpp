// The variable store: one open-addressing table with linear probing.
//
// A removed entry keeps a mark so that searches pass over it: otherwise an
// entry placed after it in the same probe sequence could no longer be found.
// New entries reuse marked entries. A marked entry whose successor in probe
// order is free ends no chain any more, so it (and marked entries before
// it) becomes free again, which keeps chains short.
#include "lang/vars.hpp"

#include <vector>

#include "lang/dbarray.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/readonly.hpp"
#include "lang/status.hpp"

namespace {

struct Entry {
    int context = 0;
    std::string name;    // empty: free or removed
    std::string value;
    bool removed = false;
};

std::vector<Entry> g_table;   // index 0 unused: entries are numbered from 1

int size() { return (int)g_table.size() - 1; }

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }

// Upper case, without blanks around. A name longer than its field is
// kept whole: cut, two different names would be one variable. No such
// name is ever stored, so looking one up finds nothing.
std::string normal_name(std::string_view name)
{
    size_t b = 0, e = name.size();
    while (e > 0 && name[e - 1] == ' ') --e;
    while (b < e && name[b] == ' ') ++b;
    std::string r(name.substr(b, e - b));
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return r;
}

bool name_fits(const std::string& name) { return name.size() <= (size_t)VAR_NAME_LEN; }

int next_slot(int s) { return s == size() ? 1 : s + 1; }
int prev_slot(int s) { return s == 1 ? size() : s - 1; }

// (name, context) exactly; name already normal.
int find(const std::string& name, int context)
{
    if (size() <= 0 || name.empty()) return 0;
    int s = var_start_slot(name, context);
    for (int k = 0; k < size(); ++k, s = next_slot(s)) {
        const Entry& e = g_table[s];
        if (e.name.empty() && !e.removed) return 0;
        if (!e.removed && e.context == context && e.name == name) return s;
    }
    return 0;
}

int find_either(const std::string& name, int context)
{
    int s = find(name, context);
    if (s == 0 && context != CONTEXT_GLOBAL) s = find(name, CONTEXT_GLOBAL);
    return s;
}

void remove(int s)
{
    Entry& e = g_table[s];
    e.name.clear();
    e.value.clear();
    e.context = 0;
    e.removed = true;
    if (!g_table[next_slot(s)].name.empty() || g_table[next_slot(s)].removed) return;
    for (int k = 0; k < size() && g_table[s].removed; ++k, s = prev_slot(s)) g_table[s].removed = false;
}

// An element "$ARRAY[KEY]" split into ARRAY and KEY (up to the first "]").
bool split_element(const std::string& name, std::string& array, std::string& key)
{
    if (name.size() < 2 || name[0] != '$') return false;
    size_t ob = name.find('[');
    if (ob == std::string::npos) return false;
    size_t cb = name.find(']', ob + 1);
    array = name.substr(1, ob - 1);
    key = name.substr(ob + 1, cb == std::string::npos ? std::string::npos : cb - ob - 1);
    return true;
}

// A dbm binding is the global variable "%" + array.
bool array_is_bound(const std::string& array)
{
    return find(normal_name("%" + array), CONTEXT_GLOBAL) != 0;
}

// The element of a bound array that name refers to, if any.
bool bound_element(const std::string& name, std::string& array, std::string& key)
{
    return split_element(name, array, key) && array_is_bound(array);
}

int not_allocated(const std::string& name)
{
    msg_print(name + " : Not allocated variable");
    return ST_ERROR;
}

bool in_scope(const Entry& e, int context)
{
    return !e.name.empty() && (e.context == context || e.context == CONTEXT_GLOBAL);
}

// The key of an element name: from its first "[" to its last "]".
int key_of(const std::string& name, std::string& key)
{
    size_t ob = name.find('[');
    size_t cb = name.rfind(']');
    if (cb == std::string::npos || cb < ob) {
        msg_print("*** undeciferable variable name " + name);
        return ST_ERROR;
    }
    key = name.substr(ob + 1, cb - ob - 1);
    return ST_OK;
}

// The first element of the array at or after slot from, in table order.
int scan_elements(const std::string& prefix, int context, int from, std::string& key)
{
    key.clear();
    for (int s = from; s <= size(); ++s) {
        const Entry& e = g_table[s];
        if (in_scope(e, context) && e.name.compare(0, prefix.size(), prefix) == 0) return key_of(e.name, key);
    }
    return ST_OK;
}

} // namespace

void var_init()
{
    int n = kBuildProfile.var_max;
    g_table.assign((size_t)n + 1, Entry{});
}

int var_table_size() { return size(); }

VarEntryView var_entry(int slot)
{
    if (slot < 1 || slot > size()) return {};
    const Entry& e = g_table[slot];
    return {e.context, e.name, e.value, e.removed};
}

int32_t var_hash(std::string_view name)
{
    size_t n = name.size();
    while (n > 0 && name[n - 1] == ' ') --n;
    uint32_t h = 12798;
    for (char c : name.substr(0, n)) h = 33u * h + (unsigned char)c;
    int32_t v = (int32_t)h;
    // |h| in two's complement: the most negative value stays as it is
    if (v < 0) v = (int32_t)(0u - h);
    return v;
}

int var_start_slot(std::string_view name, int context)
{
    int32_t sum = (int32_t)((uint32_t)var_hash(name) + (uint32_t)context);
    int32_t r = sum % size();
    if (r < 0) r = -r;
    return r + 1;
}

int var_find_slot(std::string& name, int context)
{
    name = normal_name(name);
    return find_either(name, context);
}

int var_new_slot(std::string& name, int context, int& slot)
{
    name = normal_name(name);
    slot = 0;
    if (size() <= 0 || !name_fits(name)) return ST_ERROR;
    int s = var_start_slot(name, context);
    int reuse = 0;
    for (int k = 0; k < size(); ++k, s = next_slot(s)) {
        Entry& e = g_table[s];
        if (e.removed) {
            if (reuse == 0) reuse = s;
            continue;
        }
        if (e.name.empty()) {
            if (reuse == 0) reuse = s;
            break;
        }
        if (e.context == context && e.name == name) {
            slot = s;
            return ST_OK;
        }
    }
    if (reuse == 0) return ST_ERROR;
    Entry& e = g_table[reuse];
    e.name = name;
    e.context = context;
    e.value.clear();
    e.removed = false;
    slot = reuse;
    return ST_OK;
}

int var_set(std::string_view name_in, int context, std::string_view value)
{
    std::string name = normal_name(name_in);
    int s = find_either(name, context);
    if (s != 0) {
        g_table[s].value = cut(value, VAR_VALUE_LEN);
        return ST_OK;
    }
    std::string array, key;
    if (bound_element(name, array, key)) return dbarray_store(array, key, trim_right(value));
    if (!name_fits(name)) {
        msg_print("Variable name too long : " + name);
        return ST_ERROR;
    }
    if (var_new_slot(name, context, s) != ST_OK) {
        msg_print("Error in allocating variable : " + name);
        return ST_ERROR;
    }
    g_table[s].value = cut(value, VAR_VALUE_LEN);
    return ST_OK;
}

int var_store(std::string_view name_in, int context, std::string_view value)
{
    std::string name = normal_name(name_in);
    int s = find_either(name, context);
    if (s == 0) return not_allocated(name);
    g_table[s].value = cut(value, VAR_VALUE_LEN);
    return ST_OK;
}

int var_get(std::string_view name_in, int context, std::string& value)
{
    std::string name = normal_name(name_in);
    if (int s = find_either(name, context)) {
        value = g_table[s].value;
        return ST_OK;
    }
    if (readonly_get(name, value)) return ST_OK;
    std::string array, key;
    if (bound_element(name, array, key)) {
        int st = dbarray_fetch(array, key, value);
        if (value.size() > (size_t)VAR_VALUE_LEN) value.resize(VAR_VALUE_LEN);
        return st;
    }
    value.clear();
    return not_allocated(name);
}

int var_unset(std::string_view name_in, int context)
{
    std::string name = normal_name(name_in);
    if (int s = find_either(name, context)) {
        if (trim(g_table[s].value) == "$reserved") {
            msg_print(name + " : Reserved variable");
            return ST_ERROR;
        }
        remove(s);
        return ST_OK;
    }
    std::string array, key;
    if (bound_element(name, array, key)) return dbarray_delete(array, key);
    return not_allocated(name);
}

bool var_is_missing(std::string_view name_in, int context)
{
    return find_either(normal_name(name_in), context) == 0;
}

void var_drop_context(int context)
{
    for (int s = 1; s <= size(); ++s)
        if (!g_table[s].name.empty() && g_table[s].context == context) remove(s);
}

void var_dump()
{
    for (int s = 1; s <= size(); ++s) {
        const Entry& e = g_table[s];
        if (e.name.empty()) continue;
        msg_print(input_clean(e.name + " /" + fmt_i(e.context, 14) + " : " + trim_right(e.value)));
    }
}

int var_probe(std::string_view name_in, int context)
{
    std::string name = normal_name(name_in);
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
        std::string prefix = name.substr(0, name.size() - 1);   // "$ARRAY["
        if (prefix.size() >= 2 && prefix[0] == '$' && array_is_bound(prefix.substr(1, prefix.size() - 2)))
            return ST_OK;
        for (int s = 1; s <= size(); ++s)
            if (g_table[s].name.compare(0, prefix.size(), prefix) == 0) return ST_OK;
        return ST_ERROR;
    }
    if (find_either(name, context) != 0) return ST_OK;
    std::string array, key;
    if (bound_element(name, array, key) && dbarray_has_key(array, key) == ST_OK) return ST_OK;
    return ST_ERROR;
}

int var_next_array_key(std::string_view array_in, int context, std::string_view key_in, std::string& next)
{
    std::string array = upper(trim(array_in));
    std::string key = upper(trim(input_clean(key_in)));   // the protected blank counts as blank
    next.clear();
    std::string prefix = "$" + array + "[";
    if (key.empty()) {
        for (int s = 1; s <= size(); ++s) {
            const Entry& e = g_table[s];
            if (in_scope(e, context) && e.name.compare(0, prefix.size(), prefix) == 0) return key_of(e.name, next);
        }
        if (!array_is_bound(array)) return ST_OK;
        if (dbarray_first_key(array, next) != ST_OK) {
            next.clear();
            msg_print("*** error in getting first or next DBM key");
            return ST_ERROR;
        }
        return ST_OK;
    }
    std::string element = normal_name(prefix + key + "]");
    if (int s = find_either(element, context)) return scan_elements(prefix, context, s + 1, next);
    if (array_is_bound(array)) {
        if (dbarray_next_key(array, next) != ST_OK) {
            next.clear();
            msg_print("*** error in getting first or next DBM key");
            return ST_ERROR;
        }
        return ST_OK;
    }
    msg_print("*** array : $" + array + " does not exists");
    return ST_ERROR;
}

bool var_parse_index(std::string_view ref, std::string_view base, int& index)
{
    if (ref.size() < base.size() + 3 || ref.substr(0, base.size()) != base) return false;
    std::string_view rest = ref.substr(base.size());
    if (rest.front() != '[' || rest.back() != ']') return false;
    std::string_view digits = rest.substr(1, rest.size() - 2);
    // A read-only integer used as the index ($PK1D_F[$NPK1D]) arrives
    // right-aligned in its field: the blanks before it are no part of it.
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 9) return false;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    index = negative ? -v : v;
    return true;
}
