// Preloaded into a program by a test, it does what a library of the program
// may do: as the program ends, it starts the program that
// MVQUELO_TEST_START names by its name along the program's own PATH (as the
// desktop bus library starts "dbus-launch" when no bus is given), after
// writing that PATH into the file MVQUELO_TEST_PATH_SEEN names. Never
// installed.
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

__attribute__((destructor)) void StartByNameAtEnd()
{
    const char* name = std::getenv("MVQUELO_TEST_START");
    const char* seen = std::getenv("MVQUELO_TEST_PATH_SEEN");
    if (!name || !seen)
        return;
    std::string program = name;
    const char* path = std::getenv("PATH");
    if (FILE* file = std::fopen(seen, "w")) {
        std::fputs(path ? path : "", file);
        std::fclose(file);
    }
    // what it starts starts nothing again
    ::unsetenv("MVQUELO_TEST_START");
    char* argv[] = {program.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) == 0)
        ::waitpid(child, nullptr, 0);
}

} // namespace
