// The command gate: the one way from the GUI into the interpreter, and the
// bookkeeping of the button boxes, both without X so they can be tested
// with fakes.
#pragma once
#include <string_view>
#include <vector>

constexpr int GATE_TEXT_MAX = 256;
constexpr int BUTTON_BOX_MAX = 100;
constexpr int REALISED_BOX_MAX = 50;
constexpr int FORM_OPEN_MAX = 50;

// What the gate calls; the X session fills these in, tests replace them.
struct GateHooks {
    int (*execute)(std::string_view line) = nullptr;   // the interpreter
    void (*bell)() = nullptr;                          // refused: busy
    void (*quit)() = nullptr;                          // the quit status came back
};

// A text the gate refuses: something other than blanks past GATE_TEXT_MAX.
bool gate_text_too_long(std::string_view text);

struct GuiGate {
    int busy = 0;   // a local event loop waits for the user
    GateHooks hooks;
};
extern GuiGate g_gate;

// The button-box lists: boxes created since the last CLOSEBUTTON, those on
// screen, and the placement counter of new boxes. Handles are the shells.
struct BoxLists {
    std::vector<void*> shells;
    std::vector<void*> realised;
    std::vector<void*> forms;
    std::vector<void*> released;   // boxes whose close has given their place back
    int placement = 0;

    bool full() const { return (int)shells.size() >= BUTTON_BOX_MAX; }
    // Records a new box; its screen position is x = 50 * placement + 1, y 81,
    // with x kept within screen_width less 100 when that is given.
    void add_box(void* shell, int& x, int& y, int screen_width = 0);
    // A title button pressed: false when the list is full and the box is not on it.
    bool realise(void* shell);
    // The window manager closed a box: off the list; the counter goes down
    // at the first close of each box only, and never below 0.
    void unrealise(void* shell);
    bool add_form(void* shell);
    void remove_form(void* shell);
    void clear_boxes();
};
extern BoxLists g_boxes;

// Progress bar of PROGRESS_BAR_WIDTH pixels: the width drawn for done of
// total, and whether that closes the dialog (exactly the full width).
constexpr int PROGRESS_BAR_WIDTH = 300;
constexpr int PROGRESS_MAX = 10;
struct ProgressBar {
    int width;
    bool done;
};
ProgressBar gui_progress_bar(int done, int total);
