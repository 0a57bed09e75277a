#include "gui/gate.hpp"

#include <algorithm>
#include <string>

#include "gui/gui.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"

GuiFlags g_gui;
DisplayWindows g_windows;
ZoomState g_zoom;
GuiGate g_gate;
BoxLists g_boxes;

void gui_run_command(std::string_view text, bool cut)
{
    if (g_gate.busy) {
        if (g_gate.hooks.bell) g_gate.hooks.bell();
        return;
    }
    std::string line(text.substr(0, std::min<size_t>(text.size(), GATE_TEXT_MAX)));
    // Refused, never run cut: as at the terminal the run notes the failure
    // and an empty line runs in its place. Blanks past the end do not count.
    if (cut || gate_text_too_long(text)) {
        msg_error(INPUT_LINE_TOO_LONG);
        sys_note_failure();
        line.clear();
    }
    if (!g_gate.hooks.execute) return;
    gui_drop_idle_interrupt();
    int status = g_gate.hooks.execute(line);
    if (status == ST_QUIT && g_gate.hooks.quit) g_gate.hooks.quit();
}

void gui_drop_idle_interrupt()
{
    // A Control-C pressed while nothing ran belongs to no command, as at
    // the terminal's prompt. One pressed during a local wait is the wait's.
    if (!g_gate.busy) g_interrupt = 0;
}

bool gate_text_too_long(std::string_view text)
{
    for (size_t i = GATE_TEXT_MAX; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\r') return true;
    return false;
}

void BoxLists::add_box(void* shell, int& x, int& y, int screen_width)
{
    x = 50 * placement + 1;
    // Past the right edge the places start again from the left.
    const int columns = screen_width > 0 ? std::max(1, (screen_width - 100) / 50) : 0;
    if (columns > 0) x = 50 * (placement % columns) + 1;
    y = 81;
    placement += 1;
    shells.push_back(shell);
}

bool BoxLists::realise(void* shell)
{
    if (std::find(realised.begin(), realised.end(), shell) != realised.end()) return true;
    if ((int)realised.size() >= REALISED_BOX_MAX) return false;
    realised.push_back(shell);
    return true;
}

void BoxLists::unrealise(void* shell)
{
    auto it = std::find(realised.begin(), realised.end(), shell);
    if (it != realised.end()) realised.erase(it);
    // Each box gives its place back once, however often it is closed; the
    // count never goes below the first place.
    if (std::find(released.begin(), released.end(), shell) != released.end()) return;
    released.push_back(shell);
    if (placement > 0) placement -= 1;
}

bool BoxLists::add_form(void* shell)
{
    if ((int)forms.size() >= FORM_OPEN_MAX) return false;
    forms.push_back(shell);
    return true;
}

void BoxLists::remove_form(void* shell)
{
    auto it = std::find(forms.begin(), forms.end(), shell);
    if (it != forms.end()) forms.erase(it);
}

void BoxLists::clear_boxes()
{
    shells.clear();
    realised.clear();
    released.clear();
    placement = 0;
}

ProgressBar gui_progress_bar(int done, int total)
{
    // No steps announced: nothing to measure against, and no division.
    if (total <= 0) return {0, false};
    float bar = (float)done / (float)total * (float)PROGRESS_BAR_WIDTH;
    int width = bar <= 0.0f ? 0 : bar >= (float)PROGRESS_BAR_WIDTH ? PROGRESS_BAR_WIDTH : (int)bar;
    return {width, bar == (float)PROGRESS_BAR_WIDTH};
}
