#include "report/print/PdfJobText.h"

#include <QByteArrayView>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace report {

namespace {

// a page content larger than this when inflated is left as it is
constexpr qsizetype MaxContentBytes = 256 * 1024 * 1024;
// how far a glyph may lie from its place before the run adjusts it (device
// units of the job: 1/600 inch)
constexpr double PlaceTolerance = 0.25;

// A part of a view, clamped to it (what QByteArray::mid does).
QByteArrayView Mid(QByteArrayView v, qsizetype pos, qsizetype n = -1)
{
    pos = std::clamp<qsizetype>(pos, 0, v.size());
    const qsizetype left = v.size() - pos;
    return v.sliced(pos, n < 0 || n > left ? left : n);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

qsizetype SkipSpace(QByteArrayView s, qsizetype i)
{
    while (i < s.size()) {
        if (IsSpace(s[i])) {
            ++i;
        } else if (s[i] == '%') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                ++i;
        } else {
            break;
        }
    }
    return i;
}

std::optional<double> Number(QByteArrayView word)
{
    if (word.isEmpty())
        return std::nullopt;
    const char* begin = word.data();
    const char* end = begin + word.size();
    if (*begin == '+')
        ++begin;
    double value = 0;
    // "-.5" and ".5" are numbers in PDF; from_chars wants the digit before the point
    QByteArray fixed;
    if (begin != end && (*begin == '.' || (*begin == '-' && begin + 1 != end && begin[1] == '.'))) {
        fixed = QByteArray(begin, end - begin);
        fixed.insert(*begin == '-' ? 1 : 0, '0');
        begin = fixed.constData();
        end = begin + fixed.size();
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> Integer(QByteArrayView word)
{
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || ptr != word.data() + word.size())
        return std::nullopt;
    return value;
}

// The words of one content line.
std::vector<QByteArrayView> Words(QByteArrayView line)
{
    std::vector<QByteArrayView> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !IsSpace(line[i]))
            ++i;
        if (i > start)
            words.push_back(Mid(line, start, i - start));
    }
    return words;
}

QByteArray Decimal(double v)
{
    QByteArray text = QByteArray::number(v, 'f', 4);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    if (text == "-0")
        text = "0";
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "<hhhh>": one two-byte code.
std::optional<unsigned> GlyphCode(QByteArrayView word)
{
    if (word.size() != 6 || word.front() != '<' || word.back() != '>')
        return std::nullopt;
    unsigned code = 0;
    for (qsizetype i = 1; i < 5; ++i) {
        const int d = HexDigit(word[i]);
        if (d < 0)
            return std::nullopt;
        code = code * 16 + unsigned(d);
    }
    return code;
}

struct TGlyph {
    QByteArrayView Hex; // the four digits
    unsigned Code = 0;
    double X = 0, Y = 0;
};

// Writes one run: a move to the first glyph from the line start `line`,
// then the glyphs with the adjustments that keep each at its place.
void WriteRun(QByteArray& out, const std::vector<TGlyph>& run, const TPdfGlyphWidths& widths, double size,
              double& lineX, double& lineY)
{
    const TGlyph& first = run.front();
    out += Decimal(first.X - lineX);
    out += ' ';
    out += Decimal(first.Y - lineY);
    out += " Td\n[<";
    lineX = first.X;
    lineY = first.Y;
    double pen = first.X;
    bool open = true;
    for (size_t i = 0; i < run.size(); ++i) {
        if (!open) {
            out += '<';
            open = true;
        }
        out += run[i].Hex.toByteArray();
        pen += widths.Width(run[i].Code) * size / 1000.0;
        if (i + 1 == run.size())
            break;
        const double off = pen - run[i + 1].X;
        if (std::abs(off) <= PlaceTolerance)
            continue;
        const long adjust = std::lround(off * 1000.0 / size);
        if (adjust == 0)
            continue;
        out += '>';
        out += QByteArray::number(qlonglong(adjust));
        open = false;
        pen -= double(adjust) * size / 1000.0;
    }
    if (open)
        out += '>';
    out += "] TJ\n";
}

// A text object as runs, with the state it needs around it.
struct TCompactText {
    QByteArray Body;   // the lines between BT and ET
    QByteArray Before; // when not empty, set in a "q ... Q" of its own before BT
};

// Whether a content line is the engine's bracket around the second pass of
// a faked bold text: the same glyphs again a little aside, with an empty
// text of their own.
bool IsBoldPassBracket(QByteArrayView line)
{
    const std::vector<QByteArrayView> w = Words(line);
    return w.size() == 6 && w[0] == "/Span" && w[1] == "<<" && w[2] == "/ActualText" && w[3] == "<>"
           && w[4] == ">>" && w[5] == "BDC";
}

// One text object (the lines between BT and ET) as runs; empty when it
// holds anything that is not understood. A faked bold text (the engine
// draws it twice, the second time aside, which the text of the converted
// PDF kept twice) is drawn once, filled and outlined with a line as wide
// as the engine's offset in `strokeColor`, the colour it is filled with;
// without that colour it is left as it is.
std::optional<TCompactText> CompactTextObject(const std::vector<QByteArrayView>& lines,
                                              const std::function<const TPdfGlyphWidths*(QByteArrayView)>& fonts,
                                              QByteArrayView strokeColor)
{
    struct TPlace {
        unsigned Code = 0;
        double X = 0, Y = 0;
    };
    QByteArray out;
    const TPdfGlyphWidths* widths = nullptr;
    double size = 0;
    double x = 0, y = 0;         // where the source's line start is
    double lineX = 0, lineY = 0; // where the written line start is
    std::vector<TGlyph> run;
    std::vector<QByteArrayView> matrix;     // the text matrix
    std::vector<QByteArrayView> drawnUnder; // the matrix of the glyphs drawn
    std::vector<TPlace> drawn;              // every glyph drawn, where
    std::vector<TPlace> bold;               // the second pass of a faked bold
    bool inBold = false, hadBold = false;
    bool oneMatrix = true; // every glyph drawn under one text matrix
    // the places are kept only for a text with a bracket
    const bool bracketed =
        std::any_of(lines.begin(), lines.end(), [](QByteArrayView l) { return l.startsWith("/Span"); });
    const auto flush = [&]() -> bool {
        if (run.empty())
            return true;
        if (!widths || !(size > 0))
            return false;
        WriteRun(out, run, *widths, size, lineX, lineY);
        run.clear();
        return true;
    };
    for (const QByteArrayView line : lines) {
        const std::vector<QByteArrayView> w = Words(line);
        if (w.empty())
            continue;
        // dx dy Td <hhhh> Tj
        if (w.size() == 5 && w[2] == "Td" && w[4] == "Tj") {
            const auto dx = Number(w[0]), dy = Number(w[1]);
            const auto code = GlyphCode(w[3]);
            if (!dx || !dy || !code)
                return std::nullopt;
            x += *dx;
            y += *dy;
            if (inBold) {
                bold.push_back({*code, x, y});
                continue;
            }
            if (hadBold)
                return std::nullopt; // glyphs after the second pass
            if (bracketed) {
                oneMatrix = oneMatrix && (drawn.empty() || matrix == drawnUnder);
                drawnUnder = matrix;
                drawn.push_back({*code, x, y});
            }
            if (!run.empty() && std::abs(y - run.back().Y) > 1e-9 && !flush())
                return std::nullopt;
            run.push_back({Mid(w[3], 1, 4), *code, x, y});
            continue;
        }
        if (!flush())
            return std::nullopt;
        const bool isMatrix = w.back() == "Tm" && w.size() >= 7;
        if (isMatrix) {
            for (size_t i = w.size() - 7; i + 1 < w.size(); ++i)
                if (!Number(w[i]))
                    return std::nullopt;
            matrix.assign(w.end() - 7, w.end() - 1);
        }
        if (inBold) {
            if (line.trimmed() != "EMC")
                return std::nullopt;
            inBold = false;
            continue;
        }
        if (w.size() == 10 && w[2] == "Tf" && isMatrix && w[0].startsWith('/')) {
            // /Fn size Tf a b c d e f Tm
            widths = fonts(Mid(w[0], 1));
            const auto s = Number(w[1]);
            if (!widths || !s)
                return std::nullopt;
            size = *s;
            x = y = lineX = lineY = 0;
        } else if (w.size() == 7 && isMatrix) {
            x = y = lineX = lineY = 0;
        } else if (IsBoldPassBracket(line)) {
            if (hadBold || drawn.empty() || !oneMatrix || matrix != drawnUnder)
                return std::nullopt;
            inBold = hadBold = true;
            continue;
        } else if (line.trimmed() == "EMC" || (line.startsWith("/Span") && w.back() == "BDC")) {
            // other marked-content brackets
        } else {
            return std::nullopt;
        }
        out += line.toByteArray();
        out += '\n';
    }
    if (inBold || !flush())
        return std::nullopt;
    TCompactText result{out, {}};
    if (!hadBold)
        return result;
    // the second pass: the same glyphs, all moved by one offset along the line
    if (strokeColor.isEmpty() || bold.size() != drawn.size())
        return std::nullopt;
    const double offset = bold.front().X - drawn.front().X;
    for (size_t i = 0; i < bold.size(); ++i)
        if (bold[i].Code != drawn[i].Code || std::abs(bold[i].X - drawn[i].X - offset) > 1e-6
            || std::abs(bold[i].Y - drawn[i].Y) > 1e-6)
            return std::nullopt;
    const double width = std::abs(offset);
    if (!(width > 0) || width > size / 8)
        return std::nullopt;
    result.Before = strokeColor.toByteArray() + '\n' + Decimal(width) + " w 1 j 2 Tr\n";
    return result;
}

bool IsFillColorOperator(QByteArrayView op)
{
    return op == "cs" || op == "scn" || op == "sc" || op == "g" || op == "rg" || op == "k";
}

// The stroke colour of a line that sets only the fill colour with its colour
// space ("/CSp cs 0 0 0 scn" gives "/CSp CS 0 0 0 SCN"); empty for any other
// line.
QByteArray StrokeColorOf(QByteArrayView line)
{
    QByteArray out;
    bool space = false;    // "cs": the colour space is given
    bool implicit = true;  // only "g", "rg" and "k", which give it themselves
    for (const QByteArrayView word : Words(line)) {
        if (!out.isEmpty())
            out += ' ';
        if ((word.size() > 1 && word.startsWith('/') && !IsDelimiter(word[1])) || Number(word)) {
            out += word.toByteArray();
            continue;
        }
        if (!IsFillColorOperator(word))
            return {};
        space = space || word == "cs";
        implicit = implicit && (word == "g" || word == "rg" || word == "k");
        out += word.toByteArray().toUpper();
    }
    return space || (implicit && !out.isEmpty()) ? out : QByteArray();
}

std::optional<QByteArray> Inflate(QByteArrayView data)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    QByteArray out;
    out.resize(std::max<qsizetype>(4096, data.size() * 4));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.total_out >= uLong(out.size())) {
            if (out.size() >= MaxContentBytes) {
                inflateEnd(&z);
                return std::nullopt;
            }
            out.resize(std::min(out.size() * 2, MaxContentBytes));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = uInt(out.size() - qsizetype(z.total_out));
        rc = inflate(&z, Z_NO_FLUSH);
    }
    const qsizetype size = qsizetype(z.total_out);
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.truncate(size);
    return out;
}

// ---- objects

// Where the object that starts at `i` ends (a token, a string, an array or
// a dictionary); -1 when it is malformed, unfinished or nested too deeply.
qsizetype ObjectEnd(QByteArrayView s, qsizetype i, int depth = 0)
{
    if (i >= s.size() || depth > 32)
        return -1;
    const char c = s[i];
    if (c == '(') {
        int level = 0;
        for (qsizetype k = i; k < s.size(); ++k) {
            if (s[k] == '\\')
                ++k;
            else if (s[k] == '(')
                ++level;
            else if (s[k] == ')' && --level == 0)
                return k + 1;
        }
        return -1;
    }
    const bool dictionary = c == '<' && i + 1 < s.size() && s[i + 1] == '<';
    if (dictionary || c == '[') {
        qsizetype k = i + (dictionary ? 2 : 1);
        while (true) {
            k = SkipSpace(s, k);
            if (k >= s.size())
                return -1;
            if (!dictionary && s[k] == ']')
                return k + 1;
            if (dictionary && s[k] == '>' && k + 1 < s.size() && s[k + 1] == '>')
                return k + 2;
            k = ObjectEnd(s, k, depth + 1);
            if (k < 0)
                return -1;
        }
    }
    if (c == '<') {
        const qsizetype end = s.indexOf('>', i);
        return end < 0 ? -1 : end + 1;
    }
    if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}')
        return -1;
    qsizetype k = i + 1;
    while (k < s.size() && !IsSpace(s[k]) && !IsDelimiter(s[k]))
        ++k;
    return k;
}

// The entries of a dictionary ("<< ... >>") by name without its slash,
// each value as its bytes ("7 0 R" for a reference); nullopt when it is not
// a well-formed dictionary.
std::optional<std::map<QByteArray, QByteArrayView>> DictEntries(QByteArrayView dict)
{
    if (!dict.startsWith("<<"))
        return std::nullopt;
    std::map<QByteArray, QByteArrayView> entries;
    qsizetype k = 2;
    while (true) {
        k = SkipSpace(dict, k);
        if (k + 1 < dict.size() && dict[k] == '>' && dict[k + 1] == '>')
            return entries;
        if (k >= dict.size() || dict[k] != '/')
            return std::nullopt;
        const qsizetype nameEnd = ObjectEnd(dict, k);
        const qsizetype value = SkipSpace(dict, nameEnd);
        qsizetype end = ObjectEnd(dict, value);
        if (end < 0)
            return std::nullopt;
        // "n g R" is one value
        const qsizetype generation = SkipSpace(dict, end);
        const qsizetype generationEnd = ObjectEnd(dict, generation);
        if (generationEnd > 0 && Integer(Mid(dict, value, end - value))
            && Integer(Mid(dict, generation, generationEnd - generation))) {
            const qsizetype r = SkipSpace(dict, generationEnd);
            if (r < dict.size() && dict[r] == 'R' && (r + 1 == dict.size() || IsSpace(dict[r + 1]) || IsDelimiter(dict[r + 1])))
                end = r + 1;
        }
        entries[Mid(dict, k + 1, nameEnd - k - 1).toByteArray()] = Mid(dict, value, end - value);
        k = end;
    }
}

// An indirect reference "n 0 R".
std::optional<qint64> Reference(const std::vector<QByteArrayView>& words)
{
    if (words.size() != 3 || words[1] != "0" || words[2] != "R")
        return std::nullopt;
    return Integer(words[0]);
}

// The classic cross-reference table: where it starts, and each object's
// offset by number.
struct TXref {
    qsizetype At = -1;
    std::map<qint64, qsizetype> Offsets;
    std::vector<qsizetype> Rows;          // where each row of an object in use starts
    qsizetype NumberAt = 0, NumberEnd = 0; // the number after "startxref"
    qint64 Root = -1;                      // the catalog's object
};

TXref ReadXref(const QByteArray& pdf)
{
    TXref result;
    const qsizetype sx = pdf.lastIndexOf("startxref");
    if (sx < 0)
        return result;
    qsizetype i = sx + 9;
    while (i < pdf.size() && IsSpace(pdf[i]))
        ++i;
    qsizetype j = i;
    while (j < pdf.size() && pdf[j] >= '0' && pdf[j] <= '9')
        ++j;
    result.NumberAt = i;
    result.NumberEnd = j;
    const auto xref = Integer(Mid(pdf, i, j - i));
    if (!xref || *xref <= 0 || *xref >= pdf.size() || !Mid(pdf, *xref).startsWith("xref"))
        return result;
    qsizetype pos = qsizetype(*xref) + 4;
    while (true) {
        while (pos < pdf.size() && IsSpace(pdf[pos]))
            ++pos;
        const qsizetype lineEnd = pdf.indexOf('\n', pos);
        if (lineEnd < 0)
            return {};
        const std::vector<QByteArrayView> w = Words(Mid(pdf, pos, lineEnd - pos));
        if (w.size() == 1 && w[0] == "trailer")
            break;
        if (w.size() != 2)
            return {};
        const auto first = Integer(w[0]), count = Integer(w[1]);
        if (!first || !count || *first < 0 || *first > 8388607 || *count < 0 || *count > (pdf.size() - lineEnd) / 20)
            return {};
        pos = lineEnd + 1;
        for (qint64 n = 0; n < *count; ++n, pos += 20) {
            const QByteArrayView row = Mid(pdf, pos, 20);
            if (row.size() < 20 || row[10] != ' ' || row[16] != ' ')
                return {};
            const auto offset = Integer(row.first(10));
            if (!offset)
                return {};
            if (row[17] == 'n') {
                result.Offsets[*first + n] = qsizetype(*offset);
                result.Rows.push_back(pos);
            }
        }
    }
    // one table and one trailer: a file with an incremental update (an
    // earlier table named by /Prev, or a second "startxref") or with a
    // cross-reference stream beside the table is not read
    while (pos < pdf.size() && !Mid(pdf, pos).startsWith("trailer"))
        ++pos;
    qsizetype dict = pos + 7;
    while (dict < pdf.size() && IsSpace(pdf[dict]))
        ++dict;
    const qsizetype dictEnd = ObjectEnd(pdf, dict);
    if (dictEnd < 0 || dictEnd > sx || pdf.indexOf("startxref") != sx)
        return {};
    const auto trailer = DictEntries(Mid(pdf, dict, dictEnd - dict));
    if (!trailer || trailer->count("Prev") || trailer->count("XRefStm"))
        return {};
    if (const auto it = trailer->find("Root"); it != trailer->end())
        result.Root = Reference(Words(it->second)).value_or(-1);
    result.At = qsizetype(*xref);
    return result;
}

// The dictionary of object `number`: from its "<<" to the matching ">>",
// and where that object's bytes start.
struct TObject {
    qsizetype Dictionary = -1;
    qsizetype DictionaryEnd = -1; // past ">>"
};

TObject FindObject(const QByteArray& pdf, const TXref& xref, qint64 number)
{
    const auto it = xref.Offsets.find(number);
    if (it == xref.Offsets.end() || it->second < 0 || it->second >= pdf.size())
        return {};
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    if (!Mid(pdf, it->second).startsWith(head))
        return {};
    qsizetype i = it->second + head.size();
    while (i < pdf.size() && IsSpace(pdf[i]))
        ++i;
    if (!Mid(pdf, i).startsWith("<<"))
        return {};
    int depth = 0;
    for (qsizetype k = i; k + 1 < pdf.size(); ++k) {
        if (pdf[k] == '<' && pdf[k + 1] == '<') {
            ++depth;
            ++k;
        } else if (pdf[k] == '>' && pdf[k + 1] == '>') {
            if (--depth == 0)
                return {i, k + 2};
            ++k;
        } else if (pdf[k] == 's' && Mid(pdf, k).startsWith("stream")) {
            return {};
        }
    }
    return {};
}

// The value after `key` in a dictionary's bytes ("/Length 10 0 R" gives
// "10 0 R" words), as words up to the next name or the end.
std::vector<QByteArrayView> KeyValue(QByteArrayView dictionary, QByteArrayView key)
{
    qsizetype at = 0;
    while ((at = dictionary.indexOf(key, at)) >= 0) {
        const qsizetype after = at + key.size();
        if (after < dictionary.size() && !IsSpace(dictionary[after]) && dictionary[after] != '['
            && dictionary[after] != '<') {
            at = after;
            continue;
        }
        qsizetype end = after;
        while (end < dictionary.size() && dictionary[end] != '/' && dictionary[end] != '>')
            ++end;
        return Words(Mid(dictionary, after, end - after));
    }
    return {};
}

// The integer that object `number` holds ("10 0 obj\n306\nendobj").
std::optional<qint64> IndirectInteger(const QByteArray& pdf, const TXref& xref, qint64 number)
{
    const auto it = xref.Offsets.find(number);
    if (it == xref.Offsets.end())
        return std::nullopt;
    const qsizetype end = pdf.indexOf("endobj", it->second);
    if (end < 0)
        return std::nullopt;
    const std::vector<QByteArrayView> w = Words(Mid(pdf, it->second, end - it->second));
    if (w.size() != 4 || w[1] != "0" || w[2] != "obj")
        return std::nullopt;
    return Integer(w[3]);
}

// The glyph widths of the composite font object `number`.
std::optional<TPdfGlyphWidths> FontWidths(const QByteArray& pdf, const TXref& xref, qint64 number)
{
    const TObject font = FindObject(pdf, xref, number);
    if (font.Dictionary < 0)
        return std::nullopt;
    const QByteArrayView dict = Mid(pdf, font.Dictionary, font.DictionaryEnd - font.Dictionary);
    if (!dict.contains("/Type0") || !dict.contains("/Identity-H"))
        return std::nullopt;
    const qsizetype d = dict.indexOf("/DescendantFonts");
    if (d < 0)
        return std::nullopt;
    const qsizetype open = dict.indexOf('[', d), close = dict.indexOf(']', d);
    if (open < 0 || close < open)
        return std::nullopt;
    const auto descendant = Reference(Words(Mid(dict, open + 1, close - open - 1)));
    if (!descendant)
        return std::nullopt;
    const TObject cid = FindObject(pdf, xref, *descendant);
    if (cid.Dictionary < 0)
        return std::nullopt;
    const QByteArrayView cdict = Mid(pdf, cid.Dictionary, cid.DictionaryEnd - cid.Dictionary);
    double defaultWidth = 1000;
    if (const auto dw = KeyValue(cdict, "/DW"); dw.size() == 1) {
        const auto v = Number(dw[0]);
        if (!v)
            return std::nullopt;
        defaultWidth = *v;
    }
    const qsizetype w = cdict.indexOf("/W");
    if (w < 0 || w + 2 >= cdict.size() || !(IsSpace(cdict[w + 2]) || cdict[w + 2] == '['))
        return TPdfGlyphWidths{{}, defaultWidth};
    const qsizetype start = cdict.indexOf('[', w);
    if (start < 0)
        return std::nullopt;
    int depth = 0;
    for (qsizetype k = start; k < cdict.size(); ++k) {
        if (cdict[k] == '[')
            ++depth;
        else if (cdict[k] == ']' && --depth == 0)
            return ReadPdfGlyphWidths(Mid(cdict, start + 1, k - start - 1), defaultWidth);
    }
    return std::nullopt;
}

// ---- the page tree

// The dictionary of object `number` as bytes; empty when it is not one.
QByteArrayView ObjectDictionary(const QByteArray& pdf, const TXref& xref, qint64 number)
{
    const TObject object = FindObject(pdf, xref, number);
    if (object.Dictionary < 0)
        return {};
    return Mid(pdf, object.Dictionary, object.DictionaryEnd - object.Dictionary);
}

// A dictionary given in place or by reference.
QByteArrayView DirectDictionary(const QByteArray& pdf, const TXref& xref, QByteArrayView value)
{
    if (const auto number = Reference(Words(value)))
        return ObjectDictionary(pdf, xref, *number);
    return value.startsWith("<<") ? value : QByteArrayView();
}

// Calls `page` with the dictionary of every page of the page tree, in
// order; false when the tree is not as expected (a node that is missing,
// of no known type, or met twice).
bool ForEachPage(const QByteArray& pdf, const TXref& xref, const std::function<void(QByteArrayView)>& page)
{
    const auto catalog = DictEntries(ObjectDictionary(pdf, xref, xref.Root));
    if (!catalog || !catalog->count("Pages"))
        return false;
    const auto root = Reference(Words(catalog->at("Pages")));
    if (!root)
        return false;
    std::set<qint64> seen;
    const std::function<bool(qint64, int)> visit = [&](qint64 number, int depth) {
        if (depth > 32 || !seen.insert(number).second)
            return false;
        const QByteArrayView dict = ObjectDictionary(pdf, xref, number);
        const auto entries = DictEntries(dict);
        if (!entries || !entries->count("Type"))
            return false;
        const QByteArrayView type = entries->at("Type");
        if (type == "/Page") {
            page(dict);
            return true;
        }
        if (type != "/Pages" || !entries->count("Kids"))
            return false;
        const QByteArrayView kids = entries->at("Kids");
        if (!kids.startsWith('[') || !kids.endsWith(']'))
            return false;
        const std::vector<QByteArrayView> w = Words(Mid(kids, 1, kids.size() - 2));
        if (w.size() % 3 != 0)
            return false;
        for (size_t i = 0; i < w.size(); i += 3) {
            const auto kid = Reference({w[i], w[i + 1], w[i + 2]});
            if (!kid || !visit(*kid, depth + 1))
                return false;
        }
        return true;
    };
    return visit(*root, 0);
}

// The fonts of a page's resources: resource name to font object.
using TPageFonts = std::map<QByteArray, qint64>;

std::optional<TPageFonts> PageFonts(const QByteArray& pdf, const TXref& xref, QByteArrayView resources)
{
    const auto entries = DictEntries(DirectDictionary(pdf, xref, resources));
    if (!entries)
        return std::nullopt;
    TPageFonts fonts;
    const auto font = entries->find("Font");
    if (font == entries->end())
        return fonts;
    const auto names = DictEntries(DirectDictionary(pdf, xref, font->second));
    if (!names)
        return std::nullopt;
    for (const auto& [name, value] : *names)
        if (const auto number = Reference(Words(value)))
            fonts[name] = *number;
    return fonts;
}

// ---- joining text objects

// The operators of one content line, in order; nullopt when the line holds
// strings, dictionaries, comments or anything else than names, numbers,
// arrays of them and operators.
std::optional<std::vector<QByteArrayView>> LineOperators(QByteArrayView line)
{
    static constexpr std::string_view delimiters = "()<>[]{}/%";
    std::vector<QByteArrayView> operators;
    qsizetype i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsSpace(c) || c == '[' || c == ']') {
            ++i;
            continue;
        }
        if (c != '/' && delimiters.find(c) != std::string_view::npos)
            return std::nullopt;
        qsizetype j = i + 1;
        while (j < line.size() && !IsSpace(line[j]) && delimiters.find(line[j]) == std::string_view::npos)
            ++j;
        const QByteArrayView word = Mid(line, i, j - i);
        if (c != '/' && !Number(word))
            operators.push_back(word);
        i = j;
    }
    return operators;
}

// A line that only sets parts of the graphics state to given values, so
// that running it twice leaves the state as running it once.
bool SetsStateOnly(QByteArrayView line)
{
    static const QByteArrayView setters[] = {"cs", "CS", "scn", "SCN", "sc", "SC", "g",  "G", "rg", "RG",
                                             "k",  "K",  "w",   "J",   "j",  "d",  "M",  "ri", "i", "gs"};
    const auto operators = LineOperators(line);
    if (!operators || operators->empty())
        return false;
    for (const QByteArrayView op : *operators)
        if (std::find(std::begin(setters), std::end(setters), op) == std::end(setters))
            return false;
    return true;
}

// "/Fn size Tf a b c d e f Tm": a font and an absolute text matrix.
bool IsFontAndMatrix(const std::vector<QByteArrayView>& w)
{
    if (w.size() != 10 || !w[0].startsWith('/') || w[2] != "Tf" || w[9] != "Tm" || !Number(w[1]))
        return false;
    for (size_t i = 3; i < 9; ++i)
        if (!Number(w[i]))
            return false;
    return true;
}

// A line of a text object as the runs are written: a font with a matrix, a
// matrix, a move or a run of glyphs; nothing that changes the text state
// beyond the font.
bool IsRunLine(QByteArrayView line)
{
    const std::vector<QByteArrayView> w = Words(line);
    if (IsFontAndMatrix(w))
        return true;
    if (w.size() == 7 && w[6] == "Tm")
        return std::all_of(w.begin(), w.end() - 1, [](QByteArrayView v) { return Number(v).has_value(); });
    if (w.size() == 3 && w[2] == "Td")
        return Number(w[0]) && Number(w[1]);
    if (line.startsWith('[') && line.endsWith("] TJ")) {
        // hex glyph strings and adjustments only
        const QByteArrayView inner = Mid(line, 1, line.size() - 5);
        return std::all_of(inner.begin(), inner.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '-' || c == '.'
                   || IsSpace(c);
        });
    }
    return false;
}

// One text object of a page content: the lines that set its state (one
// "q" among state setters), its BT, ET and the lines between.
struct TTextObject {
    qsizetype ContextFirst = 0; // first line of the state before BT
    qsizetype Begin = 0;        // the BT line
    qsizetype End = 0;          // the ET line
    bool Joinable = false;      // one "q" in its state, only runs inside
    bool Opens = false;         // and its first line sets the font and the matrix
};

// Consecutive text objects drawn in the same state as one: Qt's engine
// closes every text in its own "q ... BT ... ET Q" with the pen and brush
// written again, which a listing page repeats some 250 times. Where an
// object ends with "ET Q" and the next one's state lines are the same
// setters with the same values, the next one's text goes on in the first
// one's object. The font stays from one to the next; the text matrix is
// set anew by each, or, when it is the same matrix, the next text's start
// is given from the last one's.
QByteArray JoinTextObjects(QByteArrayView content)
{
    std::vector<QByteArrayView> lines;
    for (qsizetype pos = 0; pos <= content.size();) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        lines.push_back(Mid(content, pos, end - pos));
        pos = end + 1;
    }
    std::vector<TTextObject> objects;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (lines[size_t(i)].trimmed() != "BT")
            continue;
        TTextObject o;
        o.Begin = i;
        qsizetype first = i;
        int saves = 0;
        while (first > 0) {
            const QByteArrayView l = lines[size_t(first - 1)];
            if (l.trimmed() == "q")
                ++saves;
            else if (!SetsStateOnly(l))
                break;
            --first;
        }
        o.ContextFirst = first;
        qsizetype e = i + 1;
        bool runs = true;
        while (e < qsizetype(lines.size()) && lines[size_t(e)].trimmed() != "ET") {
            runs = runs && IsRunLine(lines[size_t(e)]);
            ++e;
        }
        if (e >= qsizetype(lines.size()))
            break; // a text object without its end
        o.End = e;
        o.Joinable = runs && saves == 1 && e > i + 1;
        o.Opens = o.Joinable && IsFontAndMatrix(Words(lines[size_t(i + 1)]));
        objects.push_back(o);
        i = e;
    }
    const auto context = [&](const TTextObject& o) {
        return std::vector<QByteArrayView>(lines.begin() + o.ContextFirst, lines.begin() + o.Begin);
    };
    // which objects go on in the one before them
    std::vector<bool> joined(objects.size(), false);
    for (size_t k = 1; k < objects.size(); ++k) {
        const TTextObject& a = objects[k - 1];
        const TTextObject& b = objects[k];
        joined[k] = a.Joinable && b.Opens && lines[size_t(a.End + 1)].trimmed() == "Q"
                    && b.ContextFirst == a.End + 2 && context(a) == context(b);
    }
    if (std::find(joined.begin(), joined.end(), true) == joined.end())
        return content.toByteArray();

    QByteArray out;
    out.reserve(content.size());
    const auto write = [&](QByteArrayView line) {
        out += line.toByteArray();
        out += '\n';
    };
    qsizetype next = 0; // the next line to copy
    // the chain's text state: its font, matrix and line start from that matrix
    QByteArray font;
    std::vector<QByteArrayView> matrix;
    double lineX = 0, lineY = 0;
    for (size_t k = 0; k < objects.size(); ++k) {
        const TTextObject& o = objects[k];
        const bool goesOn = joined[k];
        const bool continued = k + 1 < objects.size() && joined[k + 1];
        if (!goesOn && !continued)
            continue;
        if (goesOn) {
            next = o.Begin + 1; // past the last one's ET and Q, this one's state and BT
        } else {
            for (; next <= o.Begin; ++next)
                write(lines[size_t(next)]);
            font.clear();
            matrix.clear();
        }
        for (qsizetype i = o.Begin + 1; i < o.End; ++i) {
            const QByteArrayView line = lines[size_t(i)];
            const std::vector<QByteArrayView> w = Words(line);
            if (IsFontAndMatrix(w)) {
                const QByteArray f = w[0].toByteArray() + ' ' + w[1].toByteArray() + " Tf";
                const std::vector<QByteArrayView> m(w.begin() + 3, w.begin() + 9);
                if (m != matrix) {
                    write(line);
                    font = f;
                    matrix = m;
                    lineX = lineY = 0;
                    continue;
                }
                if (f != font) {
                    write(f);
                    font = f;
                }
                // the same matrix: the text starts from the last line start
                double x = 0, y = 0;
                if (i + 1 < o.End) {
                    const std::vector<QByteArrayView> t = Words(lines[size_t(i + 1)]);
                    if (t.size() == 3 && t[2] == "Td") {
                        x = *Number(t[0]);
                        y = *Number(t[1]);
                        ++i;
                    }
                }
                write(Decimal(x - lineX) + ' ' + Decimal(y - lineY) + " Td");
                lineX = x;
                lineY = y;
                continue;
            }
            if (w.size() == 7 && w[6] == "Tm") {
                matrix.assign(w.begin(), w.begin() + 6);
                lineX = lineY = 0;
            } else if (w.size() == 3 && w[2] == "Td") {
                lineX += *Number(w[0]);
                lineY += *Number(w[1]);
            }
            write(line);
        }
        next = o.End; // its ET, or where the next object going on in it starts
    }
    for (; next < qsizetype(lines.size()); ++next) {
        out += lines[size_t(next)].toByteArray();
        if (next + 1 < qsizetype(lines.size()))
            out += '\n';
    }
    return out;
}

} // namespace

TPdfGlyphWidths ReadPdfGlyphWidths(QByteArrayView array, double defaultWidth)
{
    TPdfGlyphWidths result;
    result.Default = defaultWidth;
    const auto set = [&](qint64 code, double width) {
        if (result.Widths.size() <= size_t(code))
            result.Widths.resize(size_t(code) + 1, defaultWidth);
        result.Widths[size_t(code)] = width;
    };
    // words and bracketed lists, in order
    qsizetype i = 0;
    const auto next = [&](QByteArrayView& word, bool& list) {
        while (i < array.size() && IsSpace(array[i]))
            ++i;
        if (i >= array.size())
            return false;
        if (array[i] == '[') {
            const qsizetype end = array.indexOf(']', i);
            if (end < 0)
                return false;
            word = Mid(array, i + 1, end - i - 1);
            list = true;
            i = end + 1;
            return true;
        }
        const qsizetype start = i;
        while (i < array.size() && !IsSpace(array[i]) && array[i] != '[')
            ++i;
        word = Mid(array, start, i - start);
        list = false;
        return true;
    };
    QByteArrayView first, second, third;
    bool list = false;
    while (next(first, list)) {
        const auto code = list ? std::nullopt : Integer(first);
        if (!code || *code < 0 || *code > 65535 || !next(second, list))
            break;
        if (list) {
            qint64 c = *code;
            bool ok = true;
            for (const QByteArrayView width : Words(second)) {
                const auto v = Number(width);
                if (!v || c > 65535) {
                    ok = false;
                    break;
                }
                set(c++, *v);
            }
            if (!ok)
                break;
            continue;
        }
        const auto last = Integer(second);
        if (!last || *last < *code || *last > 65535 || !next(third, list) || list)
            break;
        const auto v = Number(third);
        if (!v)
            break;
        for (qint64 c = *code; c <= *last; ++c)
            set(c, *v);
    }
    return result;
}

QByteArray CompactPageText(QByteArrayView content,
                           const std::function<const TPdfGlyphWidths*(QByteArrayView)>& widths, bool& changed)
{
    changed = false;
    QByteArray out;
    out.reserve(content.size() / 3);
    qsizetype pos = 0;
    // the next line from `pos`, and where it ends
    const auto nextLine = [&](qsizetype& end) {
        end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        const QByteArrayView line = Mid(content, pos, end - pos);
        pos = end + 1;
        return line;
    };
    std::vector<QByteArrayView> block;
    // the fill colour set since the last save, as a stroke colour
    QByteArray stroke;
    while (pos < content.size()) {
        qsizetype end = 0;
        const QByteArrayView line = nextLine(end);
        if (line.trimmed() != "BT") {
            out += line.toByteArray();
            if (end < content.size())
                out += '\n';
            if (const QByteArray s = StrokeColorOf(line); !s.isEmpty()) {
                stroke = s;
            } else if (const auto ops = LineOperators(line);
                       !ops || std::any_of(ops->begin(), ops->end(), [](QByteArrayView op) {
                           return op == "Q" || IsFillColorOperator(op);
                       })) {
                stroke.clear(); // a restored or another fill colour
            }
            continue;
        }
        // the text object up to its ET
        block.clear();
        const qsizetype blockStart = end + 1;
        bool closed = false;
        qsizetype blockEnd = blockStart;
        while (pos < content.size()) {
            qsizetype e = 0;
            const QByteArrayView l = nextLine(e);
            if (l.trimmed() == "ET") {
                closed = true;
                blockEnd = e < content.size() ? e + 1 : e;
                break;
            }
            block.push_back(l);
        }
        const std::optional<TCompactText> runs = closed ? CompactTextObject(block, widths, stroke) : std::nullopt;
        if (runs) {
            if (!runs->Before.isEmpty())
                out += "q\n" + runs->Before;
            out += "BT\n";
            out += runs->Body;
            out += "ET\n";
            if (!runs->Before.isEmpty())
                out += "Q\n";
            changed = true;
        } else {
            out += "BT\n";
            out += Mid(content, blockStart, (closed ? blockEnd : content.size()) - blockStart).toByteArray();
        }
    }
    return changed ? JoinTextObjects(out) : out;
}

bool ApplyPdfEdits(QByteArray& pdf, std::vector<TPdfEdit> edits)
{
    if (edits.empty())
        return false;
    const TXref xref = ReadXref(pdf);
    if (xref.At < 0)
        return false;
    std::sort(edits.begin(), edits.end(), [](const TPdfEdit& a, const TPdfEdit& b) { return a.At < b.At; });
    for (size_t i = 0; i < edits.size(); ++i) {
        const TPdfEdit& e = edits[i];
        if (e.At < 0 || e.Length < 0 || e.At + e.Length > xref.At || (i > 0 && edits[i - 1].At + edits[i - 1].Length > e.At))
            return false;
    }
    // the shift before each edit, to move offsets that lie after it
    std::vector<qsizetype> shiftAfter(edits.size());
    qsizetype shift = 0;
    for (size_t i = 0; i < edits.size(); ++i) {
        shift += edits[i].Text.size() - edits[i].Length;
        shiftAfter[i] = shift;
    }
    const auto moved = [&](qsizetype position) {
        const auto it = std::upper_bound(edits.begin(), edits.end(), position,
                                         [](qsizetype p, const TPdfEdit& e) { return p <= e.At; });
        // edits before `position`: those with At < position
        const size_t before = size_t(it - edits.begin());
        return before == 0 ? position : position + shiftAfter[before - 1];
    };
    std::vector<TPdfEdit> all = edits;
    for (const qsizetype row : xref.Rows) {
        const qsizetype offset = qsizetype(Integer(Mid(pdf, row, 10)).value_or(0));
        all.push_back({row, 10, QByteArray::number(qlonglong(moved(offset))).rightJustified(10, '0')});
    }
    all.push_back({xref.NumberAt, xref.NumberEnd - xref.NumberAt, QByteArray::number(qlonglong(moved(xref.At)))});
    std::sort(all.begin(), all.end(), [](const TPdfEdit& a, const TPdfEdit& b) { return a.At < b.At; });
    QByteArray out;
    out.reserve(pdf.size() + shift);
    qsizetype at = 0;
    for (const TPdfEdit& e : all) {
        out.append(Mid(pdf, at, e.At - at));
        out.append(e.Text);
        at = e.At + e.Length;
    }
    out.append(Mid(pdf, at));
    pdf = std::move(out);
    return true;
}

int PdfPageCount(const QByteArray& pdf)
{
    const TXref xref = ReadXref(pdf);
    if (xref.At < 0)
        return -1;
    int pages = 0;
    if (!ForEachPage(pdf, xref, [&](QByteArrayView) { ++pages; }))
        return -1;
    return pages;
}

bool CompactTextRuns(QByteArray& pdf)
{
    const TXref xref = ReadXref(pdf);
    if (xref.At < 0)
        return false;
    // each page's content with the fonts its resources name; a content
    // that two pages share with other fonts is left as it is
    std::map<qint64, std::optional<TPageFonts>> contents;
    const bool walked = ForEachPage(pdf, xref, [&](QByteArrayView page) {
        const auto entries = DictEntries(page);
        if (!entries)
            return;
        const auto c = entries->find("Contents");
        const auto r = entries->find("Resources");
        if (c == entries->end() || r == entries->end())
            return;
        const auto content = Reference(Words(c->second));
        if (!content)
            return;
        std::optional<TPageFonts> fonts = PageFonts(pdf, xref, r->second);
        const auto [it, added] = contents.try_emplace(*content, fonts);
        if (!added && it->second != fonts)
            it->second.reset();
    });
    if (!walked)
        return false;
    std::map<qint64, std::optional<TPdfGlyphWidths>> widthsByFont;
    std::vector<TPdfEdit> edits;
    for (const auto& [number, fonts] : contents) {
        if (!fonts)
            continue;
        // clang 14 cannot capture a structured binding itself, only a copy of its name
        const auto widths = [&, &fonts = fonts](QByteArrayView name) -> const TPdfGlyphWidths* {
            const auto font = fonts->find(name.toByteArray());
            if (font == fonts->end())
                return nullptr;
            auto [it, added] = widthsByFont.try_emplace(font->second);
            if (added)
                it->second = FontWidths(pdf, xref, font->second);
            return it->second ? &*it->second : nullptr;
        };
        // a content that is not read as expected leaves the job as it is
        const TObject object = FindObject(pdf, xref, number);
        const auto dict = DictEntries(Mid(pdf, object.Dictionary, object.DictionaryEnd - object.Dictionary));
        if (object.Dictionary < 0 || !dict || dict->count("DecodeParms"))
            return false;
        const auto filter = dict->find("Filter");
        const bool flate = filter != dict->end() && filter->second == "/FlateDecode";
        if (filter != dict->end() && !flate)
            return false;
        std::optional<qint64> length;
        if (const auto l = dict->find("Length"); l != dict->end()) {
            const std::vector<QByteArrayView> lengthWords = Words(l->second);
            if (lengthWords.size() == 1)
                length = Integer(lengthWords[0]);
            else if (const auto ref = Reference(lengthWords))
                length = IndirectInteger(pdf, xref, *ref);
        }
        qsizetype data = object.DictionaryEnd;
        while (data < pdf.size() && (pdf[data] == ' ' || pdf[data] == '\r' || pdf[data] == '\n'))
            ++data;
        if (!length || *length < 0 || !Mid(pdf, data).startsWith("stream"))
            return false;
        data += 6;
        if (data < pdf.size() && pdf[data] == '\r')
            ++data;
        if (data >= pdf.size() || pdf[data] != '\n')
            return false;
        ++data;
        if (*length > xref.At - data)
            return false;
        const qsizetype streamEnd = pdf.indexOf("endstream", data + qsizetype(*length));
        if (streamEnd < 0 || streamEnd > xref.At)
            return false;
        const QByteArrayView raw = Mid(pdf, data, qsizetype(*length));
        std::optional<QByteArray> inflated;
        if (flate)
            inflated = Inflate(raw);
        else
            inflated = raw.toByteArray();
        if (!inflated)
            return false;
        bool changed = false;
        const QByteArray compact = CompactPageText(*inflated, widths, changed);
        if (!changed)
            continue;
        QByteArray replacement = "<<\n/Length " + QByteArray::number(compact.size()) + "\n>>\nstream\n";
        replacement += compact;
        replacement += '\n';
        edits.push_back({object.Dictionary, streamEnd - object.Dictionary, replacement});
    }
    return ApplyPdfEdits(pdf, std::move(edits));
}

} // namespace report
