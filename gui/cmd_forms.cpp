// FORMBOX, DIALOGBOX and TESTDIAG: forms that macros build, bound to
// variables.
#include <span>
#include <string>

#include "gui/form_box.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Builds forms from command parameters in three steps: create the form, read its fields one by
// one, then show it. FORMBOX and DIALOGBOX share the field reader and differ in the general
// command, the flags and the results they expect from showing the form. A form whose fields cannot
// be read or added is discarded before it is shown. TESTDIAG reads no parameters and just runs the
// built-in test.
constexpr const char* kNotAvailable = "Command not available.";
constexpr const char* kWidgetError = "Error in Motif Widget creation";
constexpr const char* kReadError = "Error in reading.";

int read_text(const char* prompt, std::string& value)
{
    param_push_prompt(prompt);
    return param_get_string(value);
}

// A form whose fields failed is never shown: it goes at once, with its
// place among the open forms, and a dialog's variables are as they were.
int discard(FormBox* form)
{
    // The reason was already reported by read_fields, so a bare ST_ERROR is returned without a
    // second message.
    form_discard(*form);
    return ST_ERROR;
}

// The fields up to the closing "*"; choices_prompt differs between the
// two commands.
int read_fields(FormBox* form, const char* choices_prompt)
{
    for (;;) {
        // The offered label is the end mark itself, so accepting the offer closes the list.
        std::string label = "*";
        if (read_text("Enter Label of Field", label) != ST_OK) return interp_fail(kReadError);
        // Leading blanks stay part of the label. The end mark is compared with both sides trimmed,
        // but the separator word is not: " separator" with a blank in front becomes an ordinary
        // field.
        label = trim_right(label);
        if (trim(label) == "*") return ST_OK;
        if (upper(label) == "SEPARATOR") {
            if (box_form_add_separator(form) != 0) return interp_fail(kWidgetError);
            continue;
        }
        std::string type = "string";
        if (read_text("Enter Field Type", type) != ST_OK) return interp_fail(kReadError);
        type = trim_right(type);
        // An end mark given as the type also finishes the form successfully, and the label just
        // read is dropped.
        if (trim(type) == "*") return ST_OK;
        // A message field asks for nothing more and passes these placeholders on. Other kinds
        // replace them in a fixed order, which a macro's answers must follow: choices (enumeration
        // only), variable, default value.
        std::string values = "null", variable = "null", value = "null";
        const FieldType kind = form_field_type(type);
        if (kind != FieldType::message) {
            if (kind == FieldType::enumeration) {
                values = "list";
                if (read_text(choices_prompt, values) != ST_OK) return interp_fail(kReadError);
            }
            variable = "var";
            if (read_text("Enter Variable", variable) != ST_OK) return interp_fail(kReadError);
            value = " ";
            if (read_text("Enter default value of variable", value) != ST_OK) return interp_fail(kReadError);
        }
        if (box_form_add_field(form, label, trim_right(variable), type, trim_right(values), trim_right(value)) != 0)
            return interp_fail(kWidgetError);
    }
}

int cmd_formbox()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    std::string title = "FormBox", command = "Command";
    if (read_text("Enter title for Form", title) != ST_OK) return interp_fail(kReadError);
    if (read_text("Enter General Command of Form", command) != ST_OK) return interp_fail(kReadError);
    // Refused when run, as a button's command, if it was cut to fit.
    const bool cut = param_value_was_cut();
    FormBox* form = box_form_create(trim_right(title), trim_right(command), FORMBOX_FLAGS);
    if (!form) return interp_fail(kWidgetError);
    // The flag was taken right after the command was read, ahead of the further parameters that
    // read_fields consumes.
    form->command_cut = cut;
    if (read_fields(form, "Enter States of Variables \",,\"") != ST_OK) return discard(form);
    if (box_form_show(form) != 0) return interp_fail(kWidgetError);
    return ST_OK;
}

int cmd_dialogbox()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    std::string title = "DialogBox";
    if (read_text("Enter title for Dialog box", title) != ST_OK) return interp_fail(kReadError);
    FormBox* form = box_form_create(trim_right(title), "", DIALOGBOX_FLAGS);
    if (!form) return interp_fail(kWidgetError);
    if (read_fields(form, "Enter states of variables \",,\"") != ST_OK) return discard(form);
    // Showing a dialog has more outcomes than success or failure: 2 is an interruption and must
    // not add an error of its own here.
    switch (box_form_show(form)) {
    case 0: return ST_OK;
    case 2: return ST_OK;   // Control-C: the interpreter reports it
    default: return interp_fail(kReadError);
    }
}

int cmd_testdiag()
{
    if (g_gui.config_graph != 1) return interp_fail(kNotAvailable);
    if (box_form_test() != 0) return interp_fail(kWidgetError);
    return ST_OK;
}

const CommandRow kCommands[] = {
    {"FORMBOX", cmd_formbox},
    {"DIALOGBOX", cmd_dialogbox},
    {"TESTDIAG", cmd_testdiag},
};

} // namespace

std::span<const CommandRow> form_commands() { return kCommands; }
