// The fonts of the program folder's "FONTS" folder, registered for this
// process from the bytes read (the installation makes the folder, but any
// member may place files in it).
#pragma once

#include <QString>

namespace base {

// The registered fonts' bytes stay in memory for the life of the process
// (the font library reads them whenever text is drawn), so they are
// bounded. One font file: the largest single fonts in use, the pan-Unicode
// ones, take 15-25 MB. All fonts together: the most fonts a start
// registers (200) of an ordinary face's 50-800 kB fit, and so do a few such
// large fonts beside an office's few dozen faces; the bound is what a
// program may keep on an office computer without notice, in each program
// running.
constexpr qint64 FontFileMaxBytes = 32 * 1024 * 1024;
constexpr qint64 FontsMaxBytes = 192 * 1024 * 1024;
constexpr int MaxRegisteredFonts = 200;

// Registers the TrueType and OpenType fonts and collections of fonts of the
// folder, in the order of their names, each read once by the link rule and
// kept from the bytes its table directories cover (what a file holds
// behind its last table costs nothing); a collection is one file of the
// bounds above and registers all its faces. A file past the bounds, one
// that is no font or a damaged one, and one that cannot be opened or is in
// use (waited for once in the step) is skipped and written in the error
// log, one line for each. Nothing is opened again by its name, by the
// program or by the font library. A file once registered is not
// registered again.
void RegisterFontFolder(const QString& folder);

// The bytes that the fonts registered hold in memory.
qint64 RegisteredFontBytes();

// Removes every application font and frees their bytes: only while no text
// is drawn in them (tests, benchmarks).
void ForgetRegisteredFonts();

} // namespace base
