// Times a program's start on an X display: from starting it to the first
// window of the kind asked for being mapped, watched through the root
// window's map events (no polling interval). "window" waits for a top-level
// window; "menu" for a popup (an override-redirect window: an open menu),
// giving the input focus to each top-level window as it maps, as a window
// manager would, since a program may open its menu only once it is active.
// The program is ended then. Prints the milliseconds, or fails after the
// time limit.
//
//   bench_startup_poll menu|window <limit-ms> <program> [arguments...]
#include <X11/Xlib.h>

#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s menu|window <limit-ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const bool popup = std::strcmp(argv[1], "menu") == 0;
    const long limit = std::atol(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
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
    double found = -1;
    while (found < 0 && elapsed() < double(limit)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            if (bool(event.xmap.override_redirect) == popup) {
                found = elapsed();
                break;
            }
            if (popup) {
                XSetInputFocus(display, event.xmap.window, RevertToParent, CurrentTime);
                XFlush(display);
            }
        }
        if (found >= 0)
            break;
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
        std::fprintf(stderr, "no %s within %ld ms\n", popup ? "menu" : "window", limit);
        return 1;
    }
    std::printf("%.1f\n", found);
    return 0;
}
