/*
 * Builds the panel font, measures text with the platform's measuring metrics, turns font styles
 * into a bit mask and back, and lists the installed families a font choice may offer, filtered by
 * pitch and script.
 */
#include "ui/RaTextExtent.h"

#include <QFontDatabase>

namespace ui {

QFont PanelFont(bool bold, int points)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(MeasurePixels(points));
    font.setBold(bold);
    return font;
}

int TextWidthS(const QFont& font, const QString& text)
{
    return platform::MeasureMetrics(font).horizontalAdvance(text);
}

int TextWidthOf(const QFont& font, const QString& text)
{
    return TextWidthS(font, text);
}

int FontStylesToMask(const QFont& font)
{
    // A bold, underlined font gives 1 | 4 = 5.
    return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0)
           | (font.strikeOut() ? fsStrikeOut : 0);
}

void MaskToFontStyles(int mask, QFont& font)
{
    font.setBold(mask & fsBold);
    font.setItalic(mask & fsItalic);
    font.setUnderline(mask & fsUnderline);
    font.setStrikeOut(mask & fsStrikeOut);
}

int TextHeightS(const QFont& font, const QString& text)
{
    Q_UNUSED(text);
    // The line height of the font, the same for any text, an empty one too.
    return platform::MeasureMetrics(font).height();
}

static bool SkippedFamily(const QString& name)
{
    if (name.startsWith(QLatin1Char('@')))
        return true;
    // A name holding " CE" passes the last test even when the database gives it no Latin writing
    // system.
    if (name.contains(QLatin1String(" cyr"), Qt::CaseInsensitive)
        || name.contains(QLatin1String(" greek"), Qt::CaseInsensitive))
        return true;
    // a font without Latin letters (symbols, other scripts) cannot show Czech text
    return !name.contains(QLatin1String(" CE"))
           && !QFontDatabase::writingSystems(name).contains(QFontDatabase::Latin);
}

void ListFontNames(bool allFonts, QStringList& list)
{
    list.clear();
    const QStringList families = QFontDatabase::families();
    for (const QString& name : families) {
        if (!allFonts && !QFontDatabase::isFixedPitch(name))
            continue;
        // The contains test keeps a family listed once; the list keeps the database's order.
        if (SkippedFamily(name) || list.contains(name))
            continue;
        list << name;
    }
}

} // namespace ui
