// The real program with a few more words in front of the interpreter, so
// the GUI tests can open display windows before the display commands
// exist, and see what a window manager's close sends through the gate:
//
//   open1d W H TITLE       a 1D window of W x H cm     (prints "slot S: WxH")
//   open2d MODE W H TITLE  mode 1 image, 2 contour, 3 3D
//   image S                draws a 2 x 2 colour-index image (0, 15 / 63, 64)
//   disp1d 0, disp2d 0, cdisp2d 0, disp3d 0: closes that display's window
//                                            (prints "display off: WORD")
// Every other line goes to the interpreter.
#include <sstream>
#include <string>

#include "gui/gate.hpp"
#include "gui/gui.hpp"
#include "interp/dispatch.hpp"
#include "lang/msg.hpp"
#include "lang/startup.hpp"

namespace {

int remember(int kind, int slot)
{
    if (slot) g_windows.window_ids[kind] = slot;
    msg_print("slot " + std::to_string(slot) + ": " + std::to_string(disp_window_width(slot)) + "x" +
              std::to_string(disp_window_height(slot)));
    return 0;
}

int drive_words(std::string_view line);

// Whatever the words print reaches the test at once.
int drive(std::string_view line)
{
    int status = drive_words(line);
    term_flush();
    return status;
}

int drive_words(std::string_view line)
{
    std::istringstream in{std::string(line)};
    std::string word;
    in >> word;
    if (word == "open1d") {
        float w, h;
        std::string title;
        in >> w >> h >> title;
        return remember(1, disp_open_1d_window(w, h, title));
    }
    if (word == "open2d") {
        int mode;
        float w, h;
        std::string title;
        in >> mode >> w >> h >> title;
        return remember(mode == 1 ? 2 : mode == 2 ? 3 : 10, disp_open_2d_window(w, h, title, mode));
    }
    if (word == "image") {
        int slot;
        in >> slot;
        const unsigned char pattern[4] = {0, 15, 63, 64};
        draw_image(slot, 2, 2, pattern);
        msg_print("image drawn");
        return 0;
    }
    const std::pair<const char*, int> offs[] = {{"disp1d", 1}, {"disp2d", 2}, {"cdisp2d", 3}, {"disp3d", 10}};
    for (auto [name, kind] : offs)
        if (word == name) {
            disp_close_window(g_windows.window_ids[kind]);
            msg_print(std::string("display off: ") + name);
            return 0;
        }
    return execute_command(line);
}

} // namespace

int main()
{
    g_gate.hooks.execute = drive;
    main_program();
}
