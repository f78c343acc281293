// Times a program's start on an X display: from starting it to the first
// window of the kind asked for being mapped, watched through the root
// window's map events (no polling interval). "window" waits for a top-level
// window; "menu" for a popup (an override-redirect window: an open menu),
// giving the input focus to each top-level window as it maps, as a window
// manager would, since a program may open its menu only once it is active.
// "ready" waits for the menu as "menu" does and for the top-level windows
// to be fully painted: the damage extension reports every drawing into
// them, and the time is that of the last drawing before they stay unchanged
// for the quiet time (or of the menu, when that came later). The program is
// ended then. Prints the milliseconds, or fails after the time limit.
//
//   bench_startup_poll menu|window|ready <limit-ms> <program> [arguments...]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// How long the windows must stay unchanged to count as fully painted.
constexpr double QuietMs = 400;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s menu|window|ready <limit-ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const bool ready = std::strcmp(argv[1], "ready") == 0;
    const bool popup = ready || std::strcmp(argv[1], "menu") == 0;
    const long limit = std::atol(argv[2]);
    // A display that resets when its last client leaves (the previous run's
    // program and poller have just gone) refuses connections for a moment.
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 50; ++attempt) {
        usleep(40000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        std::fprintf(stderr, "no display %s\n", XDisplayName(nullptr));
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (ready && !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the display has no damage extension\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    const auto elapsed = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    double menuAt = -1;
    double lastDrawn = -1;
    double found = -1;
    while (found < 0 && elapsed() < double(limit)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (ready && event.type == damageEvent + XDamageNotify) {
                lastDrawn = elapsed();
                continue;
            }
            if (event.type != MapNotify)
                continue;
            if (event.xmap.override_redirect) {
                if (popup && menuAt < 0)
                    menuAt = elapsed();
                continue;
            }
            if (!popup) {
                found = elapsed();
                break;
            }
            XSetInputFocus(display, event.xmap.window, RevertToParent, CurrentTime);
            if (ready)
                XDamageCreate(display, event.xmap.window, XDamageReportRawRectangles);
            XFlush(display);
        }
        if (found >= 0)
            break;
        if (menuAt >= 0) {
            if (!ready)
                found = menuAt;
            else if (lastDrawn >= 0 && elapsed() - std::max(menuAt, lastDrawn) >= QuietMs)
                found = std::max(menuAt, lastDrawn);
            if (found >= 0)
                break;
        }
        fd_set in;
        FD_ZERO(&in);
        FD_SET(ConnectionNumber(display), &in);
        timeval wait{0, 1000};
        select(ConnectionNumber(display) + 1, &in, nullptr, nullptr, &wait);
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended before its window showed\n");
            return 1;
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    if (found < 0) {
        std::fprintf(stderr, "no %s within %ld ms\n", ready ? "painted window with its menu" : popup ? "menu" : "window",
                     limit);
        return 1;
    }
    std::printf("%.1f\n", found);
    return 0;
}
