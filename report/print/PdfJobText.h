// The text of drawn PDF jobs. Qt's PDF engine gives every glyph of a text
// its own positioning ("dx dy Td <glyph> Tj", about 27 bytes a glyph), so a
// dense listing page carries over 100 KB of page content that Ghostscript
// then reads operator by operator. Before the conversion the job's text
// objects are rewritten into text runs ("[<glyphs> adjustment <glyphs>]
// TJ"), each glyph kept within a quarter of a device unit of its place, and
// the texts of one state share one text object.
#pragma once

#include <QByteArray>

#include <functional>
#include <vector>

namespace report {

// One replacement in a PDF file's bytes.
struct TPdfEdit {
    qsizetype At = 0;
    qsizetype Length = 0; // bytes replaced
    QByteArray Text;
};

// Applies the edits (none overlapping) and moves the cross-reference table's
// offsets and "startxref" along. False, with the bytes unchanged, when there
// is no edit, two overlap or the file has not one classic table (an
// incremental update's earlier tables would not move along).
bool ApplyPdfEdits(QByteArray& pdf, std::vector<TPdfEdit> edits);

// The widths of a font's glyphs (1/1000 of its size) by code.
struct TPdfGlyphWidths {
    std::vector<double> Widths; // by code; codes past the end take Default
    double Default = 1000;
    double Width(unsigned code) const { return code < Widths.size() ? Widths[code] : Default; }
};

// Reads a "/W" array of a CID font ("c [w1 w2 ...]" and "cFirst cLast w"
// entries); codes above 65535 and malformed entries end the reading.
TPdfGlyphWidths ReadPdfGlyphWidths(QByteArrayView array, double defaultWidth);

// One page content's text objects as runs. `widths` gives the font of a
// resource name ("F7") or nullptr when it is not known. A text object with
// anything else than fonts, text matrices, marked-content brackets and
// one-glyph positionings is copied as it is. Consecutive text objects drawn
// in the same state (the engine closes each in its own "q ... BT ... ET Q"
// with the pen and brush written again) are then joined into one. `changed`
// tells whether any text object was rewritten.
QByteArray CompactPageText(QByteArrayView content,
                           const std::function<const TPdfGlyphWidths*(QByteArrayView)>& widths, bool& changed);

// Rewrites the page contents of a PDF job as written by QPdfWriter: each
// content stream is inflated, its text compacted with the fonts its page's
// resources name, and stored uncompressed (a temporary file that
// Ghostscript reads at once); the stream lengths and the cross-reference
// table follow. False, with the bytes unchanged, when nothing was rewritten
// or anything in the file is not as expected: another cross-reference form,
// an incremental update, a page tree or a page content it does not read.
bool CompactTextRuns(QByteArray& pdf);

// The number of pages of a PDF's page tree (a file with one classic
// cross-reference table); -1 when it cannot be read.
int PdfPageCount(const QByteArray& pdf);

} // namespace report
