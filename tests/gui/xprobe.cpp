// A small X client for the GUI tests: finds windows by name, lists a
// window's children, reads pixels as RGB, and sends the window manager's
// close message (there is no window manager on the test server).
//
//   xprobe find NAME              ids of the viewable windows named NAME
//   xprobe geom ID                x y width height map-state (root coordinates)
//   xprobe tree ID                depth id x y width height, viewable descendants
//   xprobe pixels ID X Y W H      one line per row of "rrggbb" words
//   xprobe close ID               WM_DELETE_WINDOW to the window
//   xprobe visual                 class and depth of the default visual
//   xprobe root                   id of the root window
//   xprobe fill                   takes every free cell of the default
//                                 colormap, says "full", holds them until killed
//   xprobe destroy-new            says "ready", then destroys the next
//                                 top-level window made (not an override-
//                                 redirect one) the moment it is created,
//                                 before its maker has mapped it, and
//                                 prints its id
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Display* d;

bool viewable(Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

void find(Window w, const char* name)
{
    char* n = nullptr;
    if (XFetchName(d, w, &n) && n) {
        if (std::strcmp(n, name) == 0 && viewable(w)) std::printf("%lu\n", w);
        XFree(n);
    }
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &count)) {
        for (unsigned i = 0; i < count; ++i) find(kids[i], name);
        if (kids) XFree(kids);
    }
}

void tree(Window w, int depth)
{
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        if (!viewable(kids[i])) continue;
        XWindowAttributes a;
        XGetWindowAttributes(d, kids[i], &a);
        int x, y;
        Window child;
        XTranslateCoordinates(d, kids[i], a.root, 0, 0, &x, &y, &child);
        std::printf("%d %lu %d %d %d %d\n", depth, kids[i], x, y, a.width, a.height);
        tree(kids[i], depth + 1);
    }
    if (kids) XFree(kids);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    d = XOpenDisplay(nullptr);
    if (!d) return 3;
    // A window may go while it is looked at: it is then not there.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::string cmd = argv[1];
    if (cmd == "visual") {
        Visual* v = DefaultVisual(d, DefaultScreen(d));
        std::printf("%d %d\n", v->c_class, DefaultDepth(d, DefaultScreen(d)));
    } else if (cmd == "root") {
        std::printf("%lu\n", DefaultRootWindow(d));
    } else if (cmd == "fill") {
        Colormap cmap = DefaultColormap(d, DefaultScreen(d));
        unsigned long pixel;
        while (XAllocColorCells(d, cmap, False, nullptr, 0, &pixel, 1)) {
        }
        XSync(d, False);
        std::printf("full\n");
        std::fflush(stdout);
        for (;;) pause();
    } else if (cmd == "destroy-new") {
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        XSync(d, False);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != CreateNotify || e.xcreatewindow.override_redirect) continue;
            XDestroyWindow(d, e.xcreatewindow.window);
            XSync(d, False);
            std::printf("%lu\n", e.xcreatewindow.window);
            break;
        }
    } else if (cmd == "find" && argc == 3) {
        find(DefaultRootWindow(d), argv[2]);
    } else if (cmd == "geom" && argc == 3) {
        Window w = std::strtoul(argv[2], nullptr, 0), child;
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) return 1;
        int x, y;
        XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
        std::printf("%d %d %d %d %d\n", x, y, a.width, a.height, a.map_state);
    } else if (cmd == "tree" && argc == 3) {
        tree(std::strtoul(argv[2], nullptr, 0), 0);
    } else if (cmd == "pixels" && argc == 7) {
        Window w = std::strtoul(argv[2], nullptr, 0);
        int x = std::atoi(argv[3]), y = std::atoi(argv[4]), wd = std::atoi(argv[5]), ht = std::atoi(argv[6]);
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) return 1;
        XImage* img = XGetImage(d, w, x, y, (unsigned)wd, (unsigned)ht, AllPlanes, ZPixmap);
        if (!img) return 1;
        std::vector<XColor> cells((size_t)wd * (size_t)ht);
        for (int j = 0; j < ht; ++j)
            for (int k = 0; k < wd; ++k) cells[(size_t)(j * wd + k)].pixel = XGetPixel(img, k, j);
        XQueryColors(d, a.colormap, cells.data(), (int)cells.size());
        for (int j = 0; j < ht; ++j) {
            for (int k = 0; k < wd; ++k) {
                const XColor& c = cells[(size_t)(j * wd + k)];
                std::printf("%s%02x%02x%02x", k ? " " : "", c.red >> 8, c.green >> 8, c.blue >> 8);
            }
            std::printf("\n");
        }
        XDestroyImage(img);
    } else if (cmd == "close" && argc == 3) {
        Window w = std::strtoul(argv[2], nullptr, 0);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XSync(d, False);
    } else {
        return 2;
    }
    XCloseDisplay(d);
    return 0;
}
