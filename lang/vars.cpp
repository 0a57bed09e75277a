// Placeholder store until the hashed table lands: a plain map.
#include "lang/vars.hpp"

#include <map>

#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {
std::map<std::pair<int, std::string>, std::string> g_vars;
}

void var_init() {}

int var_get(std::string_view name, int context, std::string& value)
{
    std::string n = upper(trim(name));
    for (int c : {context, 20}) {
        auto it = g_vars.find({c, n});
        if (it != g_vars.end()) { value = it->second; return ST_OK; }
    }
    msg_print(n + " : Not allocated variable");
    value.clear();
    return ST_ERROR;
}

int var_set(std::string_view name, int context, std::string_view value)
{
    std::string n = upper(trim(name));
    if (g_vars.count({context, n})) g_vars[{context, n}] = std::string(value);
    else if (g_vars.count({20, n})) g_vars[{20, n}] = std::string(value);
    else g_vars[{context, n}] = std::string(value);
    return ST_OK;
}

int var_unset(std::string_view name, int context)
{
    std::string n = upper(trim(name));
    if (g_vars.erase({context, n}) || g_vars.erase({20, n})) return ST_OK;
    msg_print(n + " : Not allocated variable");
    return ST_ERROR;
}

bool var_is_missing(std::string_view name, int context)
{
    std::string n = upper(trim(name));
    return !g_vars.count({context, n}) && !g_vars.count({20, n});
}

void var_drop_context(int context)
{
    for (auto it = g_vars.begin(); it != g_vars.end();)
        it = it->first.first == context ? g_vars.erase(it) : std::next(it);
}

void var_dump() {}
