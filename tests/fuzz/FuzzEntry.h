// One entry per reader of outside files. Built with the fuzz option, an
// entry is a libFuzzer target; in the normal build it is registered by name
// and the replay test feeds it every saved input of inputs/<name>/.
//
//     MVQUELO_FUZZ_ENTRY(rtf)
//     {
//         ... read `data` (the input bytes) the way the program reads a file ...
//     }
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fuzzing {

using TFuzzEntry = void (*)(const QByteArray& data);

// The entries of this program by name.
std::map<std::string, TFuzzEntry>& FuzzEntries();

struct TFuzzRegistration {
    TFuzzRegistration(const char* name, TFuzzEntry entry) { FuzzEntries()[name] = entry; }
};

// Once per process: an offscreen application, a private work and settings
// folder, and a user interface that answers every box silently.
void PrepareFuzzing();

// A file of a private folder holding the bytes (for readers that open files).
QString WriteInputFile(const QString& name, const QByteArray& data);

// What ending the program throws here: a reader that ends the program on a
// damaged file (as the data engine does on fatal errors) ends the input.
struct TProgramEnded {
    int ExitCode = 0;
};

// Runs the entry on the input; an ending of the program ends the input only.
void RunEntry(TFuzzEntry entry, const QByteArray& data);

} // namespace fuzzing

#ifdef MVQUELO_FUZZ_TARGET
#define MVQUELO_FUZZ_ENTRY(name)                                                                      \
    static void FuzzOne_##name(const QByteArray& data);                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)              \
    {                                                                                                 \
        fuzzing::PrepareFuzzing();                                                                    \
        fuzzing::RunEntry(FuzzOne_##name, QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size))); \
        return 0;                                                                                     \
    }                                                                                                 \
    static void FuzzOne_##name(const QByteArray& data)
#else
#define MVQUELO_FUZZ_ENTRY(name)                                                                      \
    static void FuzzOne_##name(const QByteArray& data);                                              \
    static const fuzzing::TFuzzRegistration Registered_##name(#name, FuzzOne_##name);                \
    static void FuzzOne_##name(const QByteArray& data)
#endif
