// The variable table under long runs of sets, unsets and dropped macro
// contexts, against a plain map of what it should hold. The table is an
// open-addressing hash with removal marks: a churn of entries is what
// would lose an entry behind a freed mark, find a stale one, or fill up
// for good.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "lang/input.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/robust/robust_support.hpp"

using namespace robust;

namespace {

using Key = std::pair<std::string, int>;   // name, context

class Model {
public:
    // As the table looks a name up: its own context, then the global one.
    const std::string* find(const std::string& name, int context) const
    {
        auto it = entries_.find({name, context});
        if (it == entries_.end() && context != CONTEXT_GLOBAL) it = entries_.find({name, CONTEXT_GLOBAL});
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool set(const std::string& name, int context, const std::string& value, int capacity)
    {
        auto it = entries_.find({name, context});
        if (it == entries_.end() && context != CONTEXT_GLOBAL) it = entries_.find({name, CONTEXT_GLOBAL});
        if (it != entries_.end()) {
            it->second = value;
            return true;
        }
        if ((int)entries_.size() >= capacity) return false;
        entries_[{name, context}] = value;
        return true;
    }
    bool unset(const std::string& name, int context)
    {
        auto it = entries_.find({name, context});
        if (it == entries_.end() && context != CONTEXT_GLOBAL) it = entries_.find({name, CONTEXT_GLOBAL});
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }
    void drop(int context)
    {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->first.second == context ? entries_.erase(it) : std::next(it);
    }
    const std::map<Key, std::string>& entries() const { return entries_; }

private:
    std::map<Key, std::string> entries_;
};

TEST(VarTableFuzz, ChurnAgainstAMap)
{
    reset_program();
    Harness h;
    Rng rng(seeded(0x7AB1E));
    const int capacity = kBuildProfile.var_max;
    // Few names churn in one region of the table; many fill it up.
    for (int round = 0; round < 4; ++round) {
        var_init();
        Model model;
        const int pool = round % 2 == 0 ? 60 : capacity + capacity / 4;
        for (int i = 0, n = scaled(4000); i < n; ++i) {
            const std::string name = "$V" + std::to_string(rng.below((uint64_t)pool));
            const int context = CONTEXT_GLOBAL + (int)rng.below(4);
            const std::string what = "op " + std::to_string(i) + " on " + name + " in " + std::to_string(context);
            h.note(what);
            // Filling rounds set far more than they unset.
            const int op = (int)rng.below(10);
            const int kind = round % 2 == 0 ? op : op < 7 ? 0 : op == 7 ? 4 : op;
            switch (kind) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const std::string value = "v" + std::to_string(i);
                const bool ok = var_set(name, context, value) == ST_OK;
                if (ok != model.set(name, context, value, capacity))
                    h.problem("set " + std::string(ok ? "took" : "refused") + " an entry: " + what);
                break;
            }
            case 4:
            case 5: {
                const bool ok = var_unset(name, context) == ST_OK;
                if (ok != model.unset(name, context))
                    h.problem("unset " + std::string(ok ? "found" : "missed") + " an entry: " + what);
                break;
            }
            case 6:
                if (rng.chance(100)) {
                    const int dropped = CONTEXT_GLOBAL + 1 + (int)rng.below(3);
                    var_drop_context(dropped);
                    model.drop(dropped);
                }
                break;
            default: {
                std::string value;
                const bool ok = var_get(name, context, value) == ST_OK;
                const std::string* want = model.find(name, context);
                if (ok != (want != nullptr) || (want && value != *want))
                    h.problem("get gave " + (ok ? value : std::string("nothing")) + " for " +
                              (want ? *want : std::string("nothing")) + ": " + what);
                break;
            }
            }
            if (h.problems().size() >= 25) break;
        }
        // Every entry the map holds is found with its value.
        for (const auto& [key, value] : model.entries()) {
            std::string got;
            if (var_get(key.first, key.second, got) != ST_OK || got != value)
                h.problem("lost " + key.first + " in " + std::to_string(key.second) + " after round " +
                          std::to_string(round));
        }
    }
    reset_program();
}

} // namespace
