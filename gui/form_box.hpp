// Forms built by macros: the records behind FORMBOX, DIALOGBOX and
// TESTDIAG, the binding of their fields to variables, the variable context
// of each form and what its buttons do. Nothing here touches X: the
// widgets are built in form_widgets.cpp, which hands the records a few
// hooks, so all of this runs with fakes in the unit tests.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int FORM_FIELD_MAX = 30;    // text and file fields of one form
constexpr int FORM_CHOICE_MAX = 100;  // choice records of one form, all enums together
constexpr int ENUM_CHOICE_MAX = 31;   // choices of one enum field
constexpr int FORM_TEXT_MAX = 256;    // the command, and every value
constexpr int FORM_NAME_MAX = 32;     // a variable name with its "$"
// Contexts 20..29 are the terminal and the macro levels; forms get their
// own above them.
constexpr int FORM_CONTEXT_FIRST = 30;

// Creation flags.
constexpr int FORM_APPLY = 0x01;
constexpr int FORM_CANCEL = 0x02;
constexpr int FORM_OK = 0x04;
constexpr int FORM_MODAL = 0x10;
constexpr int FORM_KEEP = 0x20;         // values kept in the records, not in variables
constexpr int FORM_TERMINATED = 0x40;   // title and command come as terminated texts

constexpr int FORMBOX_FLAGS = FORM_APPLY | FORM_CANCEL | FORM_OK;
constexpr int DIALOGBOX_FLAGS = FORM_CANCEL | FORM_OK | FORM_MODAL;
constexpr int TESTDIAG_FLAGS = FORM_CANCEL | FORM_OK | FORM_MODAL | FORM_KEEP | FORM_TERMINATED;

enum class FieldType { unknown, enumeration, string, integer, real, file, message };

// The type of a field by the keyword its text starts with ("integer" is
// an int field, "strings" a string field).
FieldType form_field_type(std::string_view type);

// The choices of an enum field: the pieces between commas, empty pieces
// skipped. false when there is none or more than ENUM_CHOICE_MAX.
bool form_split_choices(std::string_view values, std::vector<std::string>& choices);

// Sets the variable (name with its "$") in that context, as an assignment
// does: an existing global of that name is changed instead.
void box_form_store_value(std::string_view name, std::string_view value, int context);
// A variable missing in the context and globally is made there with the
// default; otherwise value becomes its current text.
void box_form_init_value(std::string_view name, std::string& value, int context);
// The context in which the interpreter looks names up.
void gui_set_var_context(int context);
int gui_get_var_context();

struct FormBox;

// One text or file field, or one choice of an enum field.
struct FormField {
    FormBox* form = nullptr;
    std::string variable;   // with its "$"
    std::string choice;     // a choice record: the text this choice stands for
    int context = 0;
    int keep = 0;
    std::string value;      // the value, when the form keeps values in its records
    void* text = nullptr;   // a file field's text field

    // Stores a value typed or chosen: in the record or in the variable.
    void store(std::string_view v);
};

// A variable a modal form binds, as it was before the form: put back when
// the form ends without "ok".
struct FormSavedVar {
    std::string name;   // with its "$"
    int context = 0;
    bool existed = false;
    std::string value;
};

struct FormBox {
    void* shell = nullptr;   // the widgets' handle; forms are listed by it
    std::string title;
    std::string command;
    bool command_cut = false;   // made longer than a line holds: refused when run
    int flags = 0;
    int modal = 0, keep = 0, ok = 0, cancel = 0, apply = 0;
    int context = 0;         // where a non-modal form's variables live
    std::vector<std::unique_ptr<FormField>> fields;
    std::vector<std::unique_ptr<FormField>> choices;
    std::vector<FormSavedVar> saved;   // modal forms only
    bool running = false;          // its command is running
    bool close_requested = false;  // the window manager closed it meanwhile
    bool closed = false;           // taken down; the record waits to be freed
};

// What the records need from the widgets; the X layer fills these in,
// tests replace them.
struct FormHooks {
    void (*take_down)(FormBox& form) = nullptr;   // destroys the widgets
    void (*bell)() = nullptr;
};
extern FormHooks g_form_hooks;

// 0 while a modal form waits, 1 after "ok", -1 after "cancel" or a close.
extern int form_loop_result;

// A new form record with a context of its own, listed among the open
// forms under shell; null when FORM_OPEN_MAX forms are open already.
FormBox* form_new(void* shell, std::string_view title, std::string_view command, int flags);
// Frees a record once its widgets are gone.
void form_free(FormBox* form);
// The forms open or waiting to be freed.
int form_record_count();
// The display is gone with every form's widgets: the records and the
// forms' own variables go, without the take-down hook, and a waiting
// dialog's variables are put back; names are looked up in the global
// context again.
void form_forget_all();

// What a field shows once it is bound: the text of a text or file field,
// the current choice of an enum (an index into the new choice records).
struct FieldPlan {
    FieldType type = FieldType::unknown;
    std::string shown;
    std::vector<FormField*> records;   // the field record, or one per choice
    int current = 0;
};

// The widget-free half of adding a field: the type, the limits, the
// records and the binding. Status 1 (nothing added) for an unknown type,
// an enum without choices or with too many, or a form whose limits are
// reached. variable is the name without its "$".
int form_plan_field(FormBox& form, std::string_view variable, std::string_view type, std::string_view values,
                    std::string_view default_value, FieldPlan& plan);

enum class FormButton { ok, apply, cancel, close };
// A button of the form, or the window manager's close. A modal form that
// ends without "ok" puts its variables back as they were.
void box_form_press(FormBox& form, FormButton button);
// A form its command could not make whole: it goes as if cancelled and
// frees its place among the open forms.
void form_discard(FormBox& form);

// --- The widgets (form_widgets.cpp); every one needs an open display ---
// A form shell titled title, not yet shown; null when it cannot be made.
FormBox* box_form_create(std::string_view title, std::string_view command, int flags);
// Status 1 for a field that cannot be added (see form_plan_field).
int box_form_add_field(FormBox* form, std::string_view label, std::string_view variable, std::string_view type,
                       std::string_view values, std::string_view default_value);
int box_form_add_separator(FormBox* form);
// Adds the buttons and shows the form. A modal form waits for its "ok"
// (0) or "cancel" or close (1); 2 when Control-C ended the wait.
int box_form_show(FormBox* form);
// TESTDIAG.
int box_form_test();
