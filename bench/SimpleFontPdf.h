// A floor of the PDF roads: the same pages written with simple TrueType
// fonts (one byte a character, the Windows-1250 encoding, the Liberation
// files embedded whole), which Ghostscript's PDF writer converts far faster
// than the composite (CID) fonts that Qt's PDF engine writes. Only texts,
// lines and rectangles are written: what a listing's pages hold. Used by the
// benchmarks to show the distance between the road and the fastest job
// Ghostscript could be handed; not a writer of the program.
#pragma once

#include "base/RaCodePage.h"
#include "platform/RMetafile.h"

#include <QByteArray>
#include <QFile>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace bench_support {

// The Liberation file standing in for a face.
inline QString SimpleFontFile(const platform::TMfFont& font)
{
    // The face name is lowered before matching, so "Courier New" and "COURIER" both pick Mono; any
    // face containing neither "courier" nor "times" falls to Sans.
    const QString face = font.Face.toLower();
    const QString family = face.contains(QLatin1String("courier")) ? QStringLiteral("Mono")
                           : face.contains(QLatin1String("times")) ? QStringLiteral("Serif")
                                                                   : QStringLiteral("Sans");
    // A weight of 600 or more counts as bold; with italic, for example weight 700 in "Arial", the
    // result is LiberationSans-BoldItalic.ttf.
    const bool bold = font.Weight >= 600;
    const QString style = bold && font.Italic ? QStringLiteral("BoldItalic")
                          : bold              ? QStringLiteral("Bold")
                          : font.Italic       ? QStringLiteral("Italic")
                                              : QStringLiteral("Regular");
    return QStringLiteral("/usr/share/fonts/truetype/liberation/Liberation%1-%2.ttf").arg(family, style);
}

// AddPage is called once a page and fills the font and page lists; Write then numbers and writes
// them all at once. Fonts are shared by every page, so a file is read only once however many pages
// use it.
class TSimpleFontPdf
{
public:
    // Adds a page of the list; false when a font file cannot be read.
    bool AddPage(const platform::TMetafile& list)
    {
        // Points per device unit, with a Dpi below 1 taken as 1: at 300 dpi one unit is 0.24
        // points.
        const double scale = 72.0 / std::max(1, list.Dpi);
        const double height = list.Bounds.height() * scale;
        QByteArray content;
        int font = -1;
        double size = 10;
        QPoint at;
        const auto x = [&](int v) { return QByteArray::number(v * scale, 'f', 2); };
        // PDF puts its origin at the bottom left, so each device y is flipped against the page
        // height.
        const auto y = [&](int v) { return QByteArray::number(height - v * scale, 'f', 2); };
        // Font, size, alignment and the current point carry from record to record, so records must
        // come in drawing order.
        quint32 align = 0;
        for (const platform::TMfRecord& record : list.Records) {
            if (const auto* f = std::get_if<platform::mf::Font>(&record)) {
                // A font that cannot be read drops the whole page: nothing is pushed to the page
                // list.
                font = FontIndex(f->Value);
                if (font < 0)
                    return false;
                // A positive height is scaled by 0.85 and a negative one is taken whole: Height 40
                // at 144 dpi gives 40 × 0.5 × 0.85 = 17 points.
                size = std::abs(f->Value.Height) * scale * (f->Value.Height > 0 ? 0.85 : 1.0);
            } else if (const auto* a = std::get_if<platform::mf::TextAlign>(&record)) {
                align = a->Flags;
            } else if (const auto* t = std::get_if<platform::mf::Text>(&record)) {
                // Text before the first Font record has no font to name and is skipped.
                if (font < 0)
                    continue;
                // the top of the cell, or the base line (TA_BASELINE)
                const double baseline = (align & 24) == 24 ? 0 : size * 0.8;
                // /F<index> matches the resource names that Write gives each page.
                content += "BT /F" + QByteArray::number(font) + ' ' + QByteArray::number(size, 'f', 2) + " Tf "
                           + x(t->Pos.x()) + ' '
                           + QByteArray::number(height - t->Pos.y() * scale - baseline, 'f', 2) + " Td ("
                           + Escaped(base::ToCp1250(t->Chars)) + ") Tj ET\n";
            } else if (const auto* m = std::get_if<platform::mf::MoveTo>(&record)) {
                // Before any MoveTo, a LineTo starts from (0,0).
                at = m->Pos;
            } else if (const auto* l = std::get_if<platform::mf::LineTo>(&record)) {
                content += x(at.x()) + ' ' + y(at.y()) + " m " + x(l->Pos.x()) + ' ' + y(l->Pos.y()) + " l S\n";
                at = l->Pos;
            } else if (const auto* r = std::get_if<platform::mf::Rectangle>(&record)) {
                // The rectangle's lower edge is used because, after the flip, the re operator
                // takes its lower left corner.
                content += x(r->Rect.left()) + ' ' + y(r->Rect.bottom()) + ' '
                           + QByteArray::number(r->Rect.width() * scale, 'f', 2) + ' '
                           + QByteArray::number(r->Rect.height() * scale, 'f', 2) + " re S\n";
            }
        }
        m_pages.push_back({list.Bounds.width() * scale, height, content});
        return true;
    }

    bool Write(const QString& path) const
    {
        // objects: 1 catalog, 2 page tree, then three a font (font,
        // descriptor, file), then two a page (page, content)
        std::vector<QByteArray> objects(2);
        // With two fonts, the font objects take numbers 3 to 8, page 0 is object 9 and its content
        // 10, page 1 is 11 with content 12.
        const int fontBase = 3;
        const int pageBase = fontBase + 3 * int(m_fonts.size());
        QByteArray kids, fonts;
        for (size_t i = 0; i < m_pages.size(); ++i)
            kids += QByteArray::number(pageBase + 2 * int(i)) + " 0 R ";
        // One font dictionary naming every font is shared by all pages.
        for (size_t i = 0; i < m_fonts.size(); ++i)
            fonts += "/F" + QByteArray::number(int(i)) + ' ' + QByteArray::number(fontBase + 3 * int(i)) + " 0 R ";
        objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
        objects[1] = "<< /Type /Pages /Count " + QByteArray::number(int(m_pages.size())) + " /Kids [" + kids + "] >>";
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            const TFont& f = m_fonts[i];
            const int n = fontBase + 3 * int(i);
            const QByteArray name = "Simple" + QByteArray::number(int(i));
            // The 224 widths match FirstChar 32 to LastChar 255, and the differences begin at code
            // 128.
            objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /" + name
                              + " /FirstChar 32 /LastChar 255 /Widths [" + f.Widths + "] /FontDescriptor "
                              + QByteArray::number(n + 1) + " 0 R /Encoding << /Type /Encoding /BaseEncoding "
                              "/WinAnsiEncoding /Differences [128 " + Differences() + "] >> >>");
            // The descriptor's metrics are the same fixed values for every font; they are not
            // measured from the file.
            objects.push_back("<< /Type /FontDescriptor /FontName /" + name
                              + " /Flags 32 /FontBBox [-600 -300 2000 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                "/CapHeight 700 /StemV 80 /FontFile2 "
                              + QByteArray::number(n + 2) + " 0 R >>");
            // The stream is unfiltered, so Length and Length1 are both the file's size.
            objects.push_back("<< /Length " + QByteArray::number(f.File.size()) + " /Length1 "
                              + QByteArray::number(f.File.size()) + " >>\nstream\n" + f.File + "\nendstream");
        }
        for (size_t i = 0; i < m_pages.size(); ++i) {
            const TPage& p = m_pages[i];
            const int n = pageBase + 2 * int(i);
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(p.Width, 'f', 2)
                              + ' ' + QByteArray::number(p.Height, 'f', 2) + "] /Resources << /Font << " + fonts
                              + ">> >> /Contents " + QByteArray::number(n + 1) + " 0 R >>");
            objects.push_back("<< /Length " + QByteArray::number(p.Content.size()) + " >>\nstream\n" + p.Content
                              + "\nendstream");
        }
        QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<qsizetype> offsets;
        // Each object's byte offset is taken before it is appended, and object i is numbered i +
        // 1.
        for (size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(pdf.size());
            pdf += QByteArray::number(int(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        // The count is one more than the objects because of the free entry for object 0; each
        // offset is padded to ten digits.
        pdf += "xref\n0 " + QByteArray::number(int(objects.size()) + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype at : offsets)
            pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(int(objects.size()) + 1) + " /Root 1 0 R >>\nstartxref\n"
               + QByteArray::number(xref) + "\n%%EOF\n";
        QFile file(path);
        // Fails when the file cannot be opened or the write comes up short.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(pdf) == pdf.size();
    }

private:
    struct TFont {
        QString Path;
        QByteArray File;
        QByteArray Widths;
    };
    struct TPage {
        double Width = 0;
        double Height = 0;
        QByteArray Content;
    };
    std::vector<TFont> m_fonts;
    std::vector<TPage> m_pages;

    // Fonts are matched by file path, so faces that map to the same Liberation file share one
    // index.
    int FontIndex(const platform::TMfFont& font)
    {
        const QString path = SimpleFontFile(font);
        for (size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i].Path == path)
                return int(i);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        TFont f{path, file.readAll(), QByteArray()};
        // Loaded at pixel size 1000, advances come out in thousandths of the size, the units that
        // PDF widths use.
        const QRawFont raw(f.File, 1000);
        for (int c = 32; c <= 255; ++c) {
            const QString ch = base::FromCp1250(QByteArray(1, char(c)));
            const QList<quint32> glyphs = raw.glyphIndexesForString(ch);
            const QList<QPointF> advances = glyphs.isEmpty() ? QList<QPointF>() : raw.advancesForGlyphIndexes(glyphs);
            // A code that decodes to nothing or has no glyph gets width 0.
            f.Widths += QByteArray::number(advances.isEmpty() ? 0 : qRound(advances.first().x())) + ' ';
        }
        m_fonts.push_back(f);
        return int(m_fonts.size()) - 1;
    }

    // The names of the codes 128-255 in the Windows-1250 encoding.
    static QByteArray Differences()
    {
        QByteArray names;
        for (int c = 128; c <= 255; ++c) {
            const QString ch = base::FromCp1250(QByteArray(1, char(c)));
            // Codes that decode to nothing or to ASCII get /.notdef; the others are named by code
            // point, so U+00E9 would become /uni00E9.
            names += ch.isEmpty() || ch.at(0).unicode() < 128
                         ? QByteArray("/.notdef ")
                         : "/uni" + QByteArray::number(ch.at(0).unicode(), 16).toUpper().rightJustified(4, '0') + ' ';
        }
        return names;
    }

    static QByteArray Escaped(const QByteArray& text)
    {
        QByteArray out;
        out.reserve(text.size());
        // Only parentheses and the backslash are escaped; every other byte, including those above
        // 127, is copied as it is.
        for (const char c : text) {
            if (c == '(' || c == ')' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    }
};

} // namespace bench_support
