// Forms without widgets: reading the field types and choices, binding the
// fields to variables, the context of each form, the limits, and what the
// buttons do for a modal or non-modal form while the GUI is busy or not.
// The gate runs a fake interpreter that records the line, the context it
// ran in and the value the form's variable had there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/form_box.hpp"
#include "gui/gate.hpp"
#include "lang/input.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

// Drives forms through field planning and button presses without widgets, then checks the
// variables, contexts, executed lines and take-downs that follow. The fixture swaps the gate and
// the form hooks for fakes that write to the globals below, and puts the saved ones back at the
// end. A test makes a form, binds fields to it, and presses buttons. The fake take-down frees the
// record at once, so a test must drop a closed form from the fixture's list before the fixture
// frees what is left there.
struct Ran {
    std::string line;
    int context;
    std::string w;   // $W as the command saw it
};
std::vector<Ran> g_ran;
std::vector<std::string> g_taken_down;
int g_bells = 0;
// The window manager's close arriving while the command runs.
FormBox* g_close_during_run = nullptr;

// Compares the context of the entry found, so a global that the lookup may return does not count
// as the form's own variable. Slot 0 means nothing was found.
bool has(const std::string& name, int context)
{
    std::string n = name;
    int slot = var_find_slot(n, context);
    return slot != 0 && var_entry(slot).context == context;
}

// A failed read is reported with the variable's name and the test goes on with whatever the string
// holds, since this uses EXPECT and not ASSERT.
std::string value(const std::string& name, int context)
{
    std::string v;
    EXPECT_EQ(var_get(name, context, v), ST_OK) << name;
    return v;
}

// Owns the forms a test leaves open. The globals are reset before each test, so counts and results
// seen in a test come from that test alone.
class Forms : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
        saved_gate_ = g_gate;
        saved_hooks_ = g_form_hooks;
        g_gate = GuiGate{};
        g_gate.hooks.execute = [](std::string_view l) {
            std::string w;
            // A form without this variable is recorded with an empty string; asking first avoids a
            // read that would fail.
            if (!var_is_missing("$W", g_input.context)) var_get("$W", g_input.context, w);
            // The record is made before the close below is pressed, so it holds the context and
            // value the command started with.
            g_ran.push_back({std::string(l), g_input.context, w});
            if (g_close_during_run) box_form_press(*g_close_during_run, FormButton::close);
            return ST_OK;
        };
        // Both bell hooks add to one counter, so an expected count of 1 also proves that the gate
        // and the form did not both ring.
        g_gate.hooks.bell = [] { ++g_bells; };
        g_form_hooks.bell = [] { ++g_bells; };
        g_form_hooks.take_down = [](FormBox& f) {
            // The title is copied first because the next call frees the record it belongs to.
            g_taken_down.push_back(f.title);
            form_free(&f);
        };
        g_boxes = BoxLists{};
        g_ran.clear();
        g_taken_down.clear();
        g_bells = 0;
        g_close_during_run = nullptr;
        form_loop_result = 0;
    }
    void TearDown() override
    {
        // Frees the forms still open. One that the take-down hook already freed would be freed
        // twice here if it were still in the list.
        for (FormBox* f : made_) form_free(f);
        // Zero shows that no record outlived the test, neither one the test tracked nor one made
        // on the side.
        EXPECT_EQ(form_record_count(), 0);
        g_gate = saved_gate_;
        g_form_hooks = saved_hooks_;
        g_boxes = BoxLists{};
        reset_input();
        var_init();
    }

    // The address of an int serves as the form's shell. The largest test asks for FORM_OPEN_MAX +
    // 2 forms, and the index wraps at 64 to stay inside the array. A refused form comes back as
    // null and is not tracked.
    FormBox* make(const std::string& title, int flags, const std::string& command = "cmd")
    {
        FormBox* f = form_new(&shells_[shell_count_++ % 64], title, command, flags);
        if (f) made_.push_back(f);
        return f;
    }
    // The form was closed through its buttons: the fake took it down.
    // (A new record may take a freed one's address.)
    void gone(FormBox* f) { made_.erase(std::find(made_.begin(), made_.end(), f)); }

    // Returns 0 when the field is accepted and 1 when it is refused; the plan is thrown away. Mind
    // the order: the default comes before the values here, but after them in form_plan_field.
    static int field(FormBox& f, const std::string& var, const std::string& type, const std::string& def,
                     const std::string& values = "null")
    {
        FieldPlan plan;
        return form_plan_field(f, var, type, values, def, plan);
    }

    GuiGate saved_gate_;
    FormHooks saved_hooks_;
    int shells_[64] = {};
    std::vector<FormBox*> made_;
    int shell_count_ = 0;
};

// Extra letters after the known word are accepted, as in "strings", but a shortened word such as
// "in" or "mess" is not, and a leading blank is not skipped.
TEST(FormFieldSpec, TypesByTheirFirstLetters)
{
    const struct {
        const char* text;
        FieldType type;
    } cases[] = {
        {"enum", FieldType::enumeration}, {"enumeration", FieldType::enumeration},
        {"string", FieldType::string},    {"strings", FieldType::string},
        {"int", FieldType::integer},      {"integer", FieldType::integer},
        {"real", FieldType::real},        {"file", FieldType::file},
        {"message", FieldType::message},  {"text", FieldType::unknown},
        {"in", FieldType::unknown},       {"mess", FieldType::unknown},
        {"", FieldType::unknown},         {" string", FieldType::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(form_field_type(c.text), c.type) << c.text;
}

TEST(FormFieldSpec, ChoicesSkipEmptyPiecesUpToTheLimit)
{
    std::string max, over;
    // Builds "1,2,...,31", with a comma before each number but the first. This is exactly the
    // limit, and the line after it adds one choice too many.
    for (int i = 1; i <= ENUM_CHOICE_MAX; ++i) max += (i > 1 ? "," : "") + std::to_string(i);
    over = max + ",32";
    const struct {
        std::string values;
        bool ok;
        std::vector<std::string> want;
    } cases[] = {
        {"a,,b", true, {"a", "b"}},
        {",a,", true, {"a"}},
        {"one", true, {"one"}},
        {"x y,z", true, {"x y", "z"}},
        {"", false, {}},
        {",,,", false, {}},
        {max + ",,", true, {}},
        {over, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        EXPECT_EQ(form_split_choices(c.values, got), c.ok) << c.values;
        // The one accepted row with an empty want is the full list; its size and last piece are
        // checked after the loop.
        if (c.ok && !c.want.empty()) {
            EXPECT_EQ(got, c.want) << c.values;
        }
    }
    std::vector<std::string> got;
    ASSERT_TRUE(form_split_choices(max, got));
    EXPECT_EQ((int)got.size(), ENUM_CHOICE_MAX);
    EXPECT_EQ(got.back(), "31");
}

// The second argument works both ways: it goes in as the default and comes back as the text to
// show.
TEST_F(Forms, InitValueShowsAnExistingVariableElseMakesIt)
{
    FormBox* f = make("F", FORMBOX_FLAGS);
    const int c = f->context;

    // Missing everywhere: made in the form's context with the default.
    std::string shown = "3";
    box_form_init_value("$W", shown, c);
    EXPECT_EQ(shown, "3");
    EXPECT_TRUE(has("$W", c));
    EXPECT_FALSE(has("$W", CONTEXT_GLOBAL));

    // A global of that name is shown and nothing is made.
    ASSERT_EQ(var_set("$G", CONTEXT_GLOBAL, "7.5"), ST_OK);
    shown = "3";
    box_form_init_value("$G", shown, c);
    EXPECT_EQ(shown, "7.5");
    EXPECT_FALSE(has("$G", c));

    // Another context's variable of that name is not seen.
    ASSERT_EQ(var_set("$M", 21, "macro"), ST_OK);
    shown = "dflt";
    box_form_init_value("$M", shown, c);
    EXPECT_EQ(shown, "dflt");
    EXPECT_EQ(value("$M", c), "dflt");
    EXPECT_EQ(value("$M", 21), "macro");

    // Storing assigns: the global changes, the form's own stays its own.
    box_form_store_value("$G", "8", c);
    EXPECT_EQ(value("$G", CONTEXT_GLOBAL), "8");
    EXPECT_FALSE(has("$G", c));
    // A value that is too long is stored cut to VAR_VALUE_LEN characters, not refused.
    box_form_store_value("$W", std::string(300, 'v'), c);
    EXPECT_EQ(value("$W", c), std::string(VAR_VALUE_LEN, 'v'));
}

TEST_F(Forms, EachFormHasItsOwnContextAboveTheMacroLevels)
{
    FormBox* a = make("A", FORMBOX_FLAGS, "print $w");
    FormBox* b = make("B", FORMBOX_FLAGS, "print $w");
    FormBox* d = make("D", DIALOGBOX_FLAGS);
    // Being above LEVEL_MAX keeps a form's variables apart from those of any macro level.
    for (FormBox* f : {a, b, d}) EXPECT_GT(f->context, LEVEL_MAX);
    EXPECT_NE(a->context, b->context);
    EXPECT_NE(a->context, d->context);
    EXPECT_NE(b->context, d->context);

    // The field name "w" binds the variable $W: the dollar sign is added and the letter is raised
    // to upper case.
    ASSERT_EQ(field(*a, "w", "real", "1"), 0);
    ASSERT_EQ(field(*b, "w", "real", "2"), 0);
    EXPECT_EQ(value("$W", a->context), "1");
    EXPECT_EQ(value("$W", b->context), "2");

    // A's ok runs its command with A's value and drops only A's variables.
    const int ca = a->context;
    box_form_press(*a, FormButton::ok);
    // Comes before the ASSERT: a failing ASSERT leaves the test at once, and the fixture would
    // then free the form a second time.
    gone(a);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].w, "1");
    EXPECT_EQ(g_ran[0].context, ca);
    EXPECT_FALSE(has("$W", ca));
    EXPECT_TRUE(has("$W", b->context));
    box_form_press(*b, FormButton::apply);
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[1].w, "2");
    EXPECT_EQ(g_ran[1].context, b->context);

    // A context is not handed out again while its form is open.
    FormBox* e = make("E", FORMBOX_FLAGS);
    // Compared with the open forms alone; the context of the closed form A may be used again.
    EXPECT_NE(e->context, b->context);
    EXPECT_NE(e->context, d->context);
}

TEST_F(Forms, ModalFieldsLiveInTheCallersContext)
{
    // Set before the form is made, so that the field binds to context 22 and not to one of the
    // form's own.
    g_input.context = 22;   // inside a macro
    FormBox* d = make("D", DIALOGBOX_FLAGS);
    ASSERT_EQ(field(*d, "n", "int", "1024"), 0);
    EXPECT_TRUE(has("$N", 22));
    EXPECT_EQ(d->fields[0]->context, 22);
    d->fields[0]->store("2048");
    box_form_press(*d, FormButton::ok);
    gone(d);
    EXPECT_EQ(form_loop_result, 1);
    // A modal ok runs no command. It sets the loop result to 1 and leaves the stored value for the
    // caller to read.
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(value("$N", 22), "2048");
}

TEST_F(Forms, ALostDisplayForgetsEveryFormWithoutTakingItDown)
{
    g_input.context = 22;   // inside a macro
    // Exists before the dialog does, so the field k shows 5 and ignores its default of 1. Giving
    // up the dialog has to bring this 5 back.
    ASSERT_EQ(var_set("$K", 22, "5"), ST_OK);
    FormBox* d = make("D", DIALOGBOX_FLAGS);
    ASSERT_EQ(field(*d, "n", "int", "1024"), 0);
    ASSERT_EQ(field(*d, "k", "int", "1"), 0);
    // Fields are kept in the order they were added, so index 1 is k. The store changes the macro's
    // variable from 5 to 2048 while the dialog is still open.
    d->fields[1]->store("2048");
    FormBox* a = make("A", FORMBOX_FLAGS);
    FormBox* b = make("B", FORMBOX_FLAGS);
    ASSERT_EQ(field(*a, "w", "real", "1"), 0);
    ASSERT_EQ(field(*b, "w", "real", "2"), 0);
    const int ca = a->context, cb = b->context;
    // A's command was running when the display went.
    g_input.context = ca;
    // Set to a value other than 0 so that the reset checked below can be seen.
    form_loop_result = 1;
    form_forget_all();
    // The records are already freed by the call above; keeping the pointers would make the fixture
    // free them again.
    made_.clear();
    EXPECT_EQ(form_record_count(), 0);
    EXPECT_TRUE(g_taken_down.empty());
    EXPECT_FALSE(has("$W", ca));
    EXPECT_FALSE(has("$W", cb));
    // The waiting dialog never had its "ok": the macro's variables are as
    // they were before it, the one it made is gone.
    EXPECT_FALSE(has("$N", 22));
    EXPECT_EQ(value("$K", 22), "5");
    EXPECT_EQ(g_input.context, CONTEXT_GLOBAL);
    EXPECT_EQ(form_loop_result, 0);
}

TEST_F(Forms, EnumShowsTheMatchingChoiceElseTheFirst)
{
    FormBox* f = make("F", FORMBOX_FLAGS);
    const int c = f->context;
    FieldPlan plan;
    // The empty piece is skipped before numbering, so the choices are em, gm, sin and the default
    // gm has index 1, not 2.
    ASSERT_EQ(form_plan_field(*f, "win", "enum", "em,,gm,sin", "gm", plan), 0);
    ASSERT_EQ(plan.records.size(), 3u);
    EXPECT_EQ(plan.records[1]->choice, "gm");
    EXPECT_EQ(plan.current, 1);
    EXPECT_EQ(value("$WIN", c), "gm");

    // The variable holds no choice: the first one, in the variable too.
    ASSERT_EQ(var_set("$W2", c, "tm"), ST_OK);
    ASSERT_EQ(form_plan_field(*f, "w2", "enum", "em,gm", "gm", plan), 0);
    EXPECT_EQ(plan.current, 0);
    EXPECT_EQ(plan.shown, "em");
    EXPECT_EQ(value("$W2", c), "em");

    // A chosen button stores its own text.
    plan.records[1]->store(plan.records[1]->choice);
    EXPECT_EQ(value("$W2", c), "gm");
    // Three choices from the first field and two from the second, all kept by the same form.
    EXPECT_EQ((int)f->choices.size(), 5);
}

TEST_F(Forms, RefusedFieldsAddNothing)
{
    FormBox* f = make("F", FORMBOX_FLAGS);
    const int c = f->context;
    // An unknown type, and two enums left without a single choice. A refusal must come before the
    // variable is made, or a stray $BAD would remain.
    const struct {
        const char* type;
        const char* values;
    } refused[] = {{"text", "null"}, {"enum", ",,"}, {"enum", ""}};
    for (const auto& r : refused) {
        EXPECT_EQ(field(*f, "bad", r.type, "x", r.values), 1) << r.type << " " << r.values;
        EXPECT_FALSE(has("$BAD", c)) << r.type;
    }
    EXPECT_TRUE(f->fields.empty());
    EXPECT_TRUE(f->choices.empty());
    // A message binds nothing.
    EXPECT_EQ(field(*f, "null", "message", "null"), 0);
    EXPECT_FALSE(has("$NULL", c));
    EXPECT_TRUE(f->fields.empty());
}

TEST_F(Forms, LimitsOfFieldsAndChoices)
{
    FormBox* f = make("F", FORMBOX_FLAGS);
    const char* types[] = {"string", "int", "real", "file"};
    // The four types take turns to show that they share one limit on fields.
    for (int i = 0; i < FORM_FIELD_MAX; ++i)
        ASSERT_EQ(field(*f, "t" + std::to_string(i), types[i % 4], "v"), 0) << i;
    EXPECT_EQ(field(*f, "t30", "string", "v"), 1);
    EXPECT_FALSE(has("$T30", f->context));
    EXPECT_EQ((int)f->fields.size(), FORM_FIELD_MAX);
    // Enums and messages still fit.
    EXPECT_EQ(field(*f, "e", "enum", "a,b", "a"), 0);
    EXPECT_EQ(field(*f, "m", "message", "null"), 0);

    // Choice records: 100 in one form, however many enums hold them.
    FormBox* g = make("G", FORMBOX_FLAGS);
    std::string thirty;
    // The trailing comma leaves an empty piece, which is skipped, so each list gives 30 choices
    // and stays within the limit for one enum.
    for (int i = 0; i < 30; ++i) thirty += "c" + std::to_string(i) + ",";
    // Three lists give 90 records. Eleven more would make 101 and are refused whole; ten make
    // exactly 100, after which even a single choice is refused.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(field(*g, "e" + std::to_string(i), "enum", "x", thirty), 0);
    EXPECT_EQ(field(*g, "big", "enum", "x", "a,b,c,d,e,f,g,h,i,j,k"), 1);
    EXPECT_FALSE(has("$BIG", g->context));
    EXPECT_EQ(field(*g, "fits", "enum", "x", "a,b,c,d,e,f,g,h,i,j"), 0);
    EXPECT_EQ((int)g->choices.size(), FORM_CHOICE_MAX);
    EXPECT_EQ(field(*g, "one", "enum", "x", "a"), 1);
}

TEST_F(Forms, AtMostFiftyFormsOpen)
{
    for (int i = 0; i < FORM_OPEN_MAX; ++i) ASSERT_NE(make("F" + std::to_string(i), FORMBOX_FLAGS), nullptr);
    EXPECT_EQ(make("over", FORMBOX_FLAGS), nullptr);
    box_form_press(*made_[3], FormButton::cancel);
    // The list still holds the old pointer after the press, and it is passed by value, so the
    // right entry is erased. The freed place then lets one more form open.
    gone(made_[3]);
    EXPECT_NE(make("again", FORMBOX_FLAGS), nullptr);
}

TEST_F(Forms, ButtonsByModalityAndBusy)
{
    // Each row is one press on a fresh form. While the gate is busy, a non-modal form answers
    // apply, ok and cancel with a bell and stays open, but close still works. Close gives a result
    // of 0 for a non-modal form and -1 for a modal one, the same as a modal cancel.
    const struct {
        bool modal, busy;
        FormButton button;
        int runs, bells;
        bool closed;
        int result;   // form_loop_result afterwards (it starts at 0)
    } cases[] = {
        {false, false, FormButton::apply, 1, 0, false, 0},
        {false, false, FormButton::ok, 1, 0, true, 1},
        {false, false, FormButton::cancel, 0, 0, true, -1},
        {false, false, FormButton::close, 0, 0, true, 0},
        {false, true, FormButton::apply, 0, 1, false, 0},
        {false, true, FormButton::ok, 0, 1, false, 0},
        {false, true, FormButton::cancel, 0, 1, false, 0},
        {false, true, FormButton::close, 0, 0, true, 0},
        // A modal form's buttons are what its own wait waits for.
        {true, true, FormButton::apply, 0, 0, false, 0},
        {true, true, FormButton::ok, 0, 0, true, 1},
        {true, true, FormButton::cancel, 0, 0, true, -1},
        {true, true, FormButton::close, 0, 0, true, -1},
        {true, false, FormButton::ok, 0, 0, true, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        g_ran.clear();
        g_taken_down.clear();
        g_bells = 0;
        form_loop_result = 0;
        const std::string title = "T" + std::to_string(n++);
        FormBox* f = make(title, c.modal ? DIALOGBOX_FLAGS : FORMBOX_FLAGS, "print $w");
        ASSERT_EQ(field(*f, "w", "string", "v"), 0);
        const int context = f->context;
        g_gate.busy = c.busy;
        box_form_press(*f, c.button);
        // Cleared before the clean-up below, since a cancel on a busy non-modal form would just
        // ring and leave the form open.
        g_gate.busy = 0;
        EXPECT_EQ((int)g_ran.size(), c.runs);
        EXPECT_EQ(g_bells, c.bells);
        EXPECT_EQ(!g_taken_down.empty(), c.closed);
        EXPECT_EQ(form_loop_result, c.result);
        // Running a command switches to the form's context, so this checks that the press switched
        // back.
        EXPECT_EQ(g_input.context, CONTEXT_GLOBAL);
        if (c.closed) {
            gone(f);
            EXPECT_EQ(g_taken_down, std::vector<std::string>{title});
            // A non-modal form's variables go with it.
            if (!c.modal) {
                EXPECT_FALSE(has("$W", context));
            }
        } else if (!c.modal) {
            EXPECT_TRUE(has("$W", context));
            box_form_press(*f, FormButton::cancel);
            gone(f);
        } else {
            box_form_press(*f, FormButton::cancel);
            gone(f);
        }
    }
}

// Each press reads the variable afresh: the first apply sees 3, the store changes it to 4, and
// both the second apply and the ok see 4. Apply keeps the variable, and ok drops it after its run.
TEST_F(Forms, ApplyTwiceThenOk)
{
    FormBox* f = make("F", FORMBOX_FLAGS, "print $w");
    ASSERT_EQ(field(*f, "w", "real", "3"), 0);
    const int c = f->context;
    box_form_press(*f, FormButton::apply);
    f->fields[0]->store("4");
    box_form_press(*f, FormButton::apply);
    box_form_press(*f, FormButton::ok);
    gone(f);
    ASSERT_EQ(g_ran.size(), 3u);
    const char* want[] = {"3", "4", "4"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_ran[i].line, "print $w");
        EXPECT_EQ(g_ran[i].context, c);
        EXPECT_EQ(g_ran[i].w, want[i]);
    }
    EXPECT_FALSE(has("$W", c));
    EXPECT_EQ(g_input.context, CONTEXT_GLOBAL);
    EXPECT_EQ(g_taken_down.size(), 1u);
}

TEST_F(Forms, CloseWhileItsCommandRunsWaitsForTheCommand)
{
    FormBox* f = make("F", FORMBOX_FLAGS, "print $w");
    ASSERT_EQ(field(*f, "w", "string", "v"), 0);
    const int c = f->context;
    // Makes the fake interpreter press close from inside the command, while the apply press is
    // still using the record. Freeing it at that moment would leave the outer press with a dead
    // form.
    g_close_during_run = f;
    box_form_press(*f, FormButton::apply);
    g_close_during_run = nullptr;
    gone(f);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].w, "v");
    // The close asked for during the run and the end of the apply press must together take the
    // form down once, not twice.
    EXPECT_EQ(g_taken_down.size(), 1u);
    EXPECT_FALSE(has("$W", c));
}

TEST_F(Forms, AClosedFieldStoresNothing)
{
    FormBox* f = make("F", FORMBOX_FLAGS);
    ASSERT_EQ(field(*f, "w", "string", "v"), 0);
    const int c = f->context;
    // The fake hook frees at once; keep the record to see what a late
    // losing-focus report would do.
    g_form_hooks.take_down = [](FormBox& form) { g_taken_down.push_back(form.title); };
    // With the hook replaced, the record stays in the fixture's list and is freed at the end of
    // the test, so it is not dropped from the list here.
    box_form_press(*f, FormButton::cancel);
    // A store after closing must not bring the variable back in a context that may later go to
    // another form.
    f->fields[0]->store("late");
    EXPECT_FALSE(has("$W", c));
    // Nothing runs on a closed form either.
    box_form_press(*f, FormButton::apply);
    EXPECT_TRUE(g_ran.empty());
}

// With these flags a field keeps its text in its own record. Neither planning nor storing makes a
// variable, in the global context or in the form's.
TEST_F(Forms, KeptValuesStayInTheRecords)
{
    FormBox* f = make("T", TESTDIAG_FLAGS);
    FieldPlan plan;
    ASSERT_EQ(form_plan_field(*f, "k", "string", "null", "first", plan), 0);
    EXPECT_EQ(plan.shown, "first");
    EXPECT_TRUE(var_is_missing("$K", CONTEXT_GLOBAL));
    f->fields[0]->store("typed");
    EXPECT_EQ(f->fields[0]->value, "typed");
    EXPECT_TRUE(var_is_missing("$K", CONTEXT_GLOBAL));
    EXPECT_TRUE(var_is_missing("$K", f->context));
}

} // namespace
