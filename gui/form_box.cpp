// The records of the forms, their variable contexts and their buttons.
#include "gui/form_box.hpp"

#include <algorithm>
#include <climits>

#include "gui/gate.hpp"
#include "gui/gui.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"

FormHooks g_form_hooks;
int form_loop_result = 0;

namespace {

std::vector<std::unique_ptr<FormBox>> g_form_records;
int g_next_context = FORM_CONTEXT_FIRST;

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }

bool context_in_use(int context)
{
    for (const auto& f : g_form_records)
        if (f->context == context) return true;
    return false;
}

// Every form gets a context no other open form holds, above the macro
// levels, so closing one form never drops another one's variables.
int take_context()
{
    for (;;) {
        int c = g_next_context;
        g_next_context = g_next_context == INT_MAX ? FORM_CONTEXT_FIRST : g_next_context + 1;
        if (!context_in_use(c)) return c;
    }
}

// Before a modal form first binds a variable: whether it exists and what it holds.
void save_variable(FormBox& f, const std::string& name, int context)
{
    for (const FormSavedVar& v : f.saved)
        if (v.name == name && v.context == context) return;
    FormSavedVar v;
    v.name = name;
    v.context = context;
    v.existed = var_probe(name, context) == ST_OK;
    if (v.existed && var_get(name, context, v.value) != ST_OK) v.existed = false;
    f.saved.push_back(std::move(v));
}

// Last bound first, so a name bound twice ends as it was before both.
void restore_variables(FormBox& f)
{
    for (auto it = f.saved.rbegin(); it != f.saved.rend(); ++it) {
        if (it->existed) var_set(it->name, it->context, it->value);
        else if (var_probe(it->name, it->context) == ST_OK) var_unset(it->name, it->context);
    }
    f.saved.clear();
}

// The form goes: widgets down, its own variables dropped, off the list.
// A modal form that did not end with "ok" leaves its caller's variables
// as they were before it.
void close_form(FormBox& f, int result)
{
    if (f.closed) return;
    f.closed = true;
    if (f.modal && result != 1) restore_variables(f);
    var_drop_context(f.context);
    form_loop_result = result;
    g_boxes.remove_form(f.shell);
    if (g_form_hooks.take_down) g_form_hooks.take_down(f);
}

void bell()
{
    if (g_form_hooks.bell) g_form_hooks.bell();
}

// The form's command, through the gate, with the form's variables in view.
void run_command(FormBox& f)
{
    f.running = true;
    gui_set_var_context(f.context);
    gui_run_command(f.command, f.command_cut);
    gui_set_var_context(CONTEXT_GLOBAL);
    f.running = false;
}

} // namespace

FieldType form_field_type(std::string_view type)
{
    static const struct {
        const char* keyword;
        FieldType type;
    } kTypes[] = {
        {"enum", FieldType::enumeration}, {"string", FieldType::string}, {"int", FieldType::integer},
        {"real", FieldType::real},        {"file", FieldType::file},     {"message", FieldType::message},
    };
    for (const auto& t : kTypes)
        if (type.starts_with(t.keyword)) return t.type;
    return FieldType::unknown;
}

bool form_split_choices(std::string_view values, std::vector<std::string>& choices)
{
    choices.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = values.find(',', start);
        std::string_view piece = values.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (!piece.empty()) {
            if ((int)choices.size() == ENUM_CHOICE_MAX) return false;
            choices.emplace_back(piece);
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return !choices.empty();
}

void box_form_store_value(std::string_view name, std::string_view value, int context)
{
    var_set(cut(name, FORM_NAME_MAX), context, cut(value, FORM_TEXT_MAX));
}

void box_form_init_value(std::string_view name, std::string& value, int context)
{
    std::string n = cut(name, FORM_NAME_MAX);
    if (var_is_missing(n, context)) {
        box_form_store_value(n, value, context);
        return;
    }
    std::string current;
    var_get(n, context, current);
    value = trim_right(current);
}

void gui_set_var_context(int context) { g_input.context = context; }
int gui_get_var_context() { return g_input.context; }

void FormField::store(std::string_view v)
{
    // A dying field may still report its text as it loses the focus: the
    // form's variables are gone by then and must stay gone.
    if (form && form->closed) return;
    if (keep) value = cut(v, FORM_TEXT_MAX);
    else box_form_store_value(variable, v, context);
}

FormBox* form_new(void* shell, std::string_view title, std::string_view command, int flags)
{
    if (!g_boxes.add_form(shell)) return nullptr;
    auto f = std::make_unique<FormBox>();
    f->shell = shell;
    f->title = std::string(title);
    f->command = cut(command, FORM_TEXT_MAX);
    f->flags = flags;
    f->modal = (flags & FORM_MODAL) != 0;
    f->keep = (flags & FORM_KEEP) != 0;
    f->ok = (flags & FORM_OK) != 0;
    f->cancel = (flags & FORM_CANCEL) != 0;
    f->apply = (flags & FORM_APPLY) != 0;
    f->context = take_context();
    form_loop_result = 0;
    g_form_records.push_back(std::move(f));
    return g_form_records.back().get();
}

void form_free(FormBox* form)
{
    auto it = std::find_if(g_form_records.begin(), g_form_records.end(),
                           [form](const auto& p) { return p.get() == form; });
    if (it == g_form_records.end()) return;
    g_boxes.remove_form(form->shell);
    g_form_records.erase(it);
}

int form_record_count() { return (int)g_form_records.size(); }

void form_forget_all()
{
    // A dialog the lost display ended never had its "ok".
    for (const auto& f : g_form_records) {
        if (f->closed) continue;
        if (f->modal) restore_variables(*f);
        var_drop_context(f->context);
    }
    g_form_records.clear();
    form_loop_result = 0;
    gui_set_var_context(CONTEXT_GLOBAL);
}

int form_plan_field(FormBox& form, std::string_view variable, std::string_view type, std::string_view values,
                    std::string_view default_value, FieldPlan& plan)
{
    plan = FieldPlan{};
    plan.type = form_field_type(type);
    if (plan.type == FieldType::unknown) return 1;
    if (plan.type == FieldType::message) return 0;

    std::vector<std::string> choices;
    if (plan.type == FieldType::enumeration) {
        if (!form_split_choices(values, choices)) return 1;
        if ((int)(form.choices.size() + choices.size()) > FORM_CHOICE_MAX) return 1;
    } else if ((int)form.fields.size() >= FORM_FIELD_MAX) {
        return 1;
    }

    // A non-modal form's variables live in its own context; a modal one
    // leaves them to its caller.
    const int context = form.modal ? gui_get_var_context() : form.context;
    const std::string name = cut("$" + std::string(variable), FORM_NAME_MAX);
    if (form.modal && !form.keep) save_variable(form, name, context);
    plan.shown = std::string(default_value);
    if (!form.keep) box_form_init_value(name, plan.shown, context);

    auto record = [&](std::string_view choice) {
        auto r = std::make_unique<FormField>();
        r->form = &form;
        r->variable = name;
        r->choice = std::string(choice);
        r->context = context;
        r->keep = form.keep;
        if (form.keep) r->value = cut(plan.shown, FORM_TEXT_MAX);
        plan.records.push_back(r.get());
        return r;
    };
    if (plan.type != FieldType::enumeration) {
        form.fields.push_back(record(""));
        return 0;
    }
    plan.current = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        form.choices.push_back(record(choices[i]));
        if (plan.current < 0 && trim_right(choices[i]) == trim_right(plan.shown)) plan.current = (int)i;
    }
    if (plan.current < 0) {
        // A value that is no choice: the first choice stands, in the
        // variable too.
        plan.current = 0;
        plan.shown = choices[0];
        plan.records[0]->store(choices[0]);
    }
    return 0;
}

void box_form_press(FormBox& f, FormButton button)
{
    if (f.closed) return;
    // The buttons that would start or stop something wait for the user's
    // current wait to end; a modal form's own buttons are that wait.
    const bool refused = !f.modal && (g_gate.busy || f.running);
    switch (button) {
    case FormButton::apply:
        if (f.modal) return;
        if (refused) return bell();
        run_command(f);
        if (f.close_requested) close_form(f, form_loop_result);
        return;
    case FormButton::ok:
        if (refused) return bell();
        if (!f.modal) run_command(f);
        close_form(f, 1);
        return;
    case FormButton::cancel:
        if (refused) return bell();
        close_form(f, -1);
        return;
    case FormButton::close:
        // Not under its own running command: it ends first.
        if (f.running) {
            f.close_requested = true;
            return;
        }
        close_form(f, f.modal ? -1 : form_loop_result);
        return;
    }
}

void form_discard(FormBox& f)
{
    const int waiting = form_loop_result;
    close_form(f, f.modal ? -1 : waiting);
    form_loop_result = waiting;
}
