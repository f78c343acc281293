/*
 * Fills the body section of a notice template from the editor's values. NoticeFillData copies the
 * notice, pictures, font choices, translator and firm settings out of the editor and the parameter
 * form. A TNoticeFiller then goes through the body's elements and, by identifier, sets each one's
 * text, font, picture, frame geometry and position, and hides a matched element that has nothing
 * to print. Czech date, time, age and salutation phrases are built here, and each word passes
 * through a translator that reads one ini section per language. TextsThatDoNotFit fills the model
 * and then lists the elements whose text would be cut, and ptQueloTiskOddilu fills the body when a
 * report run reaches that section.
 */
#include "notice/QlFill.h"

#include "base/RaFields.h"
#include "base/RaIniFile.h"
#include "notice/QlHelpers.h"
#include "notice/QlInfo.h"
#include "notice/QlParam.h"
#include "platform/RMeasure.h"
#include "platform/RMetafile.h"
#include "report/draw/SestUtil.h"
#include "report/run/Sestavy.h"
#include "report/template/SestModel.h"
#include "report/template/SestRtfLayout.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"
#include "ui/RaProgramFiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace notice {

using report::TSiReportElement;

// ---- translation

TNoticeTranslator::TNoticeTranslator(const base::TRMemIniFile* file, const QString& language)
    : m_file(file), m_language(language)
{
}

// Returns the text unchanged when it is blank, when no file is set, or when the language is blank
// or "Česky". Otherwise the text is looked up as a key in the language's section, and the text
// itself is the default when that key is missing.
QString TNoticeTranslator::Translate(const QString& text) const
{
    // Each translated phrase is a whole key, so a translation file needs entries such as "ve věku
    // nedožitých", not just the single words.
    if (base::IsBlank(text) || !m_file || base::IsBlank(m_language) || m_language == QStringLiteral("Česky"))
        return text;
    return m_file->ReadStringS(m_language, text, text);
}

// ---- frames

bool TFrameType::OuterGrey() const
{
    // These frame types print their outer lines in FrameGrey rather than black (see FillFrame).
    static const int grey[] = {2, 4, 6, 8, 11, 13, 15, 17, 19, 22};
    return std::find(std::begin(grey), std::end(grey), Type) != std::end(grey);
}

// These frame types print their inner lines in FrameGrey; only double frames print inner lines at
// all.
bool TFrameType::InnerGrey() const
{
    static const int grey[] = {4, 5, 10, 15, 16, 21};
    return std::find(std::begin(grey), std::end(grey), Type) != std::end(grey);
}

// ---- fonts and the editor's values

int MinimumFontSize(int kind)
{
    // The name font allows 28 to 52 points and the other kinds allow 10 to 12. The notice stores
    // sizes as offsets above this minimum.
    return kind == TNoticeFonts::Jmeno ? 28 : 10;
}

int MaximumFontSize(int kind)
{
    // SetElementFont clamps to this maximum, so an offset that is too large prints at the largest
    // size.
    return kind == TNoticeFonts::Jmeno ? 52 : 12;
}

// Copies everything the filler needs, so filling never reads the editor's widgets. The picture
// cache is only pointed to, so the editor has to outlive the returned data.
TNoticeFillData NoticeFillData(const TfrmQlInfo& editor)
{
    TNoticeFillData data;
    data.Man = editor.Man;
    data.Notice = editor.Notice();
    data.Obrazek = editor.iObrazek->Image();
    data.Portret = editor.iPortret->Image();
    data.Pozadi = editor.iPozadi->Image();
    data.Pictures = editor.PictureCache.get();
    data.JasMinimum = editor.sbJasPozadi->minimum();
    data.HourWord = editor.rcbTypHod->currentText();
    data.TimeLength = data.Notice.CasRozlouceniFormat;
    const TNoticeFonts& fonts = data.Notice.Fonts;
    for (int kind = 0; kind < 3; ++kind) {
        data.Fonts[kind].Name = fonts.Name[kind];
        // A stored offset is added to the kind's minimum, and negative offsets count as zero. For
        // example, a name offset of 6 gives 28 + 6 = 34 points.
        data.Fonts[kind].Size = MinimumFontSize(kind) + std::max(0, fonts.Size[kind]);
        data.Fonts[kind].Bold = fonts.Bold[kind];
        data.Fonts[kind].Italic = fonts.Italic[kind];
    }
    // Without the parameter form there is no firm name and no Mivo line, and the translator is
    // left as constructed.
    if (frmQlParam) {
        data.NazevFirmy = frmQlParam->reNazevFirmy->Text();
        data.Mivo = frmQlParam->rcbMivo->isChecked();
        // A translator is set only when the language box is enabled and an entry after the first
        // one is chosen.
        if (frmQlParam->rcbJazyk->isEnabled() && frmQlParam->rcbJazyk->currentIndex() > 0)
            data.Translator = TNoticeTranslator(editor.Translation.get(), frmQlParam->Language());
    }
    // The maker's web address is read from the program settings on every call.
    data.MakerWeb = ui::ReadMakerSettings().Web;
    return data;
}

// ---- Czech typography

QString MonthName(int month, const TNoticeTranslator& tr)
{
    // Month names in the genitive, as they follow the day number in a date. A month outside 1 to
    // 12 gives an empty text.
    static const char* const names[12] = {"ledna",    "února",    "března", "dubna", "května",    "června",
                                          "července", "srpna",    "září",   "října", "listopadu", "prosince"};
    if (month < 1 || month > 12)
        return QString();
    return tr.Translate(QString::fromUtf8(names[month - 1]));
}

// Returns empty for a blank text, for one that does not parse, and for one that parses to a time
// only.
QString DateText(const QString& date, bool withDne, const TNoticeTranslator& tr)
{
    if (base::IsBlank(date))
        return QString();
    const QDateTime value = ParseDateTimeText(date, QDateTime());
    // a text that reads as a time only carries no date
    if (!value.isValid() || value.date() == QDate(1899, 12, 30))
        return QString();
    const QDate d = value.date();
    QString result;
    if (withDne)
        result = tr.Translate(QStringLiteral("dne")) + NoBreakSpace;
    // The day, month and year are joined with no-break spaces so the date never wraps inside
    // itself. The year is zero-padded to four digits, and a plain trailing space separates
    // whatever the caller appends.
    return result + QString::number(d.day()) + QLatin1Char('.') + NoBreakSpace + MonthName(d.month(), tr)
           + NoBreakSpace + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ');
}

// The time is normalised to five characters "HH:MM" and rejected otherwise. The result is the
// preposition, the hour, the minutes unless length is 2, and the hour word, joined with no-break
// spaces and ending in a plain space.
QString TimeText(const QString& time, const QString& hourWord, int length, const TNoticeTranslator& tr)
{
    if (base::IsBlank(time))
        return QString();
    const std::optional<QString> read = FarewellTimeText(time, 5);
    if (!read || read->size() != 5)
        return QString();
    const int h = read->left(2).toInt();
    // These hours take "ve" rather than "v". For example, "14:30" gives "ve 14:30 <hour word> "
    // while "10:05" gives "v 10:05 <hour word> ".
    const bool ve = (h >= 2 && h <= 4) || (h >= 12 && h <= 14) || (h >= 20 && h <= 23);
    QString result = tr.Translate(ve ? QStringLiteral("ve") : QStringLiteral("v")) + NoBreakSpace + QString::number(h);
    // With length 2 only the hour prints, so "14:30" gives "ve 14 <hour word> ".
    if (length != 2)
        result += QLatin1Char(':') + read->mid(3, 2);
    return result + NoBreakSpace + tr.Translate(hourWord) + QLatin1Char(' ');
}

// A single trailing '*' marks the text bold. It is removed together with the whitespace before it,
// and true is returned. A doubled "**" is not a mark, but one star is still removed: "Jan**"
// becomes "Jan*" and the result is false. A lone "*" becomes empty and the result is true.
bool TakeBoldMark(QString& text)
{
    if (!text.endsWith(QLatin1Char('*')))
        return false;
    const bool mark = text.size() == 1 || text.at(text.size() - 2) != QLatin1Char('*');
    text.chop(1);
    text = TrimRightCopy(text);
    return mark;
}

// Joins with ", " and puts the translated "a" before the last item, so {A, B, C} gives "A, B a C".
// One item gives itself and none gives empty.
QString JoinSalutations(const QStringList& chosen, const TNoticeTranslator& tr)
{
    QString result;
    for (int i = 0; i < chosen.size(); ++i) {
        if (i > 0)
            result += i == chosen.size() - 1 ? QLatin1Char(' ') + tr.Translate(QStringLiteral("a")) + QLatin1Char(' ')
                                             : QStringLiteral(", ");
        result += chosen.at(i);
    }
    return result;
}

// Builds the text after the death phrase: the date, then the age, then a period. For example, with
// no date, Vek "85" and Nedozitych unset the result is " ve věku 85 let.". With Nedozitych set and
// age 1 it is " ve věku nedožitého 1 roku.". An age that is 0 or does not parse prints no age
// part.
QString DeathLineText(const TNotice& notice, const TNoticeTranslator& tr)
{
    const QString datePart = DateText(notice.Umrti, notice.UmrtiDne, tr);
    bool ok = false;
    int n = notice.Vek.trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    QString s = base::IsBlank(datePart) ? QString() : datePart;
    if (n != 0) {
        QString key = QStringLiteral("ve věku");
        if (notice.Nedozitych)
            key += n == 1 ? QStringLiteral(" nedožitého") : QStringLiteral(" nedožitých");
        // After the "nedožit…" form the number follows a no-break space, and otherwise a plain
        // space.
        s += tr.Translate(key) + (notice.Nedozitych ? NoBreakSpace : QChar(' ')) + QString::number(n) + NoBreakSpace
             + tr.Translate(n == 1 ? QStringLiteral("roku") : QStringLiteral("let"));
    }
    // When neither a date nor an age is present, the result is just ".".
    return (base::IsBlank(s) ? QString() : QStringLiteral(" ")) + s.trimmed() + QLatin1Char('.');
}

// Drops only trailing lines that are blank or zero, so that empty rows at the end of a memo do not
// count as printed rows. Blank lines inside the list stay.
QStringList PrintedMournerLines(QStringList lines)
{
    while (!lines.isEmpty() && base::IsZeroOrBlank(lines.last()))
        lines.removeLast();
    return lines;
}

// Columns are numbered over the non-empty lists only. With lists 0 and 2 filled, column 1 maps to
// list 0, column 2 maps to list 2, and column 3 gives -1.
int MournerColumnMemo(const QStringList (&printed)[3], int column)
{
    int k = 0;
    for (int m = 0; m < 3; ++m)
        if (!printed[m].isEmpty() && ++k == column)
            return m;
    return -1;
}

// ---- reading pictures

QImage ReadNoticePicture(const QByteArray& bytes, const QSize& bound, QString* reason)
{
    // The raster readers are tried first. Only when they produce nothing and the bytes load as a
    // metafile is the metafile rendered, at its 96-dpi size shrunk into the bound with the aspect
    // kept.
    QImage image = ReadPictureScaled(bytes, bound, reason);
    report::TPicture decoded;
    if (image.isNull() && report::LoadPictureBytes(bytes, decoded) && decoded.Metafile) {
        QSize size = decoded.Metafile->SizeAt(96);
        if (size.width() > bound.width() || size.height() > bound.height())
            size = size.scaled(bound, Qt::KeepAspectRatio);
        if (!size.isEmpty())
            image = decoded.Metafile->Render(size);
        if (image.isNull() && reason)
            *reason = QStringLiteral("Obrázek je prázdný.");
    }
    // On success, any reason left behind by the failed raster attempt is cleared.
    if (!image.isNull() && reason)
        reason->clear();
    return image;
}

namespace {

// Whether a JPEG stream ends before its end-of-image marker: its segments
// are walked, and the entropy-coded data of every scan up to the marker
// that follows it. A stream that holds no start-of-image is left to the
// reader.
bool JpegEndsEarly(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 2 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    // The walk starts after the start-of-image marker, with each segment expected to begin with
    // 0xFF.
    qsizetype i = 2;
    while (i < n) {
        if (p[i] != 0xFF)
            return false; // not a marker: damaged rather than short, the reader judges
        while (i < n && p[i] == 0xFF) // fill bytes
            ++i;
        // A stream that ends among fill bytes is short.
        if (i >= n)
            return true;
        const uchar marker = p[i++];
        if (marker == 0xD9)
            return false; // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        // The two-byte big-endian length counts its own two bytes, so a value below 2 is invalid
        // and one reaching past the end means the stream is short.
        if (i + 2 > n)
            return true;
        const qsizetype length = (qsizetype(p[i]) << 8) | p[i + 1];
        if (length < 2 || i + length > n)
            return true;
        // The length is counted from its first byte, so i lands on the byte after the segment.
        i += length;
        // Only a start-of-scan segment (0xDA) is followed by entropy-coded data.
        if (marker != 0xDA)
            continue;
        // the scan's data runs to the next marker that is no stuffed byte
        // and no restart marker
        for (;; ++i) {
            if (i + 1 >= n)
                return true;
            // The loop stops with i on the 0xFF of the next real marker, which the outer loop then
            // reads.
            if (p[i] == 0xFF && p[i + 1] != 0x00 && !(p[i + 1] >= 0xD0 && p[i + 1] <= 0xD7) && p[i + 1] != 0xFF)
                break;
        }
    }
    // Running out of bytes before an end-of-image marker counts as ending early.
    return true;
}

// Whether an uncompressed BMP holds fewer bytes than its rows need.
bool BmpEndsEarly(const QByteArray& bytes)
{
    // The 30-byte minimum and the 34-byte check below cover every header field read here.
    if (bytes.size() < 30 || !bytes.startsWith("BM"))
        return false;
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const quint32 offset = u32(10);
    const quint32 header = u32(14);
    // Headers shorter than the 40-byte info header are not judged.
    if (header < 40 || bytes.size() < 14 + 20)
        return false;
    const qint64 width = qint32(u32(18));
    // A negative height marks rows stored top-down, so only its size matters.
    const qint64 height = std::abs(qint64(qint32(u32(22))));
    const int bits = u16(28);
    const quint32 compression = u32(30);
    // Only uncompressed layouts are judged (compression 0, or the bit-field values 3 and 6),
    // because compressed data has no fixed size.
    if ((compression != 0 && compression != 3 && compression != 6) || width <= 0 || bits <= 0 || bits > 32)
        return false;
    // Each row is padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits need (72 + 31)
    // / 32 * 4 = 12 bytes.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return qint64(offset) + stride * height > bytes.size();
}

} // namespace

// True when either check finds the data shorter than its headers promise. Other formats, and
// streams that do not look like JPEG or BMP, count as complete.
bool PictureEndsEarly(const QByteArray& bytes)
{
    return JpegEndsEarly(bytes) || BmpEndsEarly(bytes);
}

QImage ReadPictureScaled(const QByteArray& bytes, const QSize& bound, QString* reason)
{
    // Each failure stores a Czech reason, when one is asked for, and returns a null image.
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return QImage();
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("Soubor je prázdný."));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Only the header is read here, so an unknown or damaged file is rejected before any decoding.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return fail(reader.error() == QImageReader::UnsupportedFormatError
                        ? QStringLiteral("Soubor není obrázek ve známém formátu (PNG, JPEG, BMP, ICO, EMF, WMF).")
                        : QStringLiteral("Obrázek je poškozený."));
    }
    const bool larger = size.width() > bound.width() || size.height() > bound.height();
    if (larger)
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    // a reader that cannot scale while decoding (BMP) decodes the whole
    // picture first: it may take more than the usual limit, up to a bound
    const int limit = QImageReader::allocationLimit();
    // Four bytes per pixel, rounded up to whole megabytes. For example, 8000×6000 gives
    // 192,000,000 / 1,048,576 = 183, plus 1 = 184.
    const qint64 wholeMegabytes = qint64(size.width()) * size.height() * 4 / (1024 * 1024) + 1;
    const bool scalesItself = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (larger && !scalesItself) {
        if (wholeMegabytes > MaxWholePictureMegabytes)
            return fail(QStringLiteral("Obrázek je příliš velký (%1 × %2 bodů).").arg(size.width()).arg(size.height()));
        // The limit is only ever raised, up to what the whole picture needs.
        QImageReader::setAllocationLimit(int(std::max<qint64>(limit, wholeMegabytes)));
    }
    QImage image = reader.read();
    // The allocation limit is process-wide, so it is put back right after the read, before any
    // later return.
    QImageReader::setAllocationLimit(limit);
    if (image.isNull())
        return fail(QStringLiteral("Obrázek je poškozený nebo neúplný."));
    // the readers fill what is missing with grey rather than fail
    if (PictureEndsEarly(bytes))
        return fail(QStringLiteral("Obrázek je neúplný: soubor končí dříve než obrazová data."));
    return image;
}

// ---- pictures

QImage LightenPicture(const QImage& picture, int d)
{
    uchar table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = uchar(std::clamp(v + d, 0, 255));
    // The picture is converted to 32-bit ARGB or RGB so that each scan line can be walked as QRgb
    // values.
    QImage result = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = line[x];
            // Each colour channel is raised by d through the table and clamped, and alpha is kept.
            // With d = 40, a channel of 230 becomes 255 and a channel of 100 becomes 140.
            line[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
    return result;
}

// Returns a white image shaped like the box, with the picture centred in it and the aspect kept. A
// null picture or an empty box gives a null image.
QImage FitPictureIntoBox(const QImage& picture, int boxWidth, int boxHeight)
{
    if (picture.isNull() || boxWidth <= 0 || boxHeight <= 0)
        return QImage();
    // the scale at which the picture fills the box at one pixel per unit,
    // then the resolution: up to 3 pixels per unit, never above the source's
    const double scale = std::min(double(boxWidth) / picture.width(), double(boxHeight) / picture.height());
    // For example, a 1200×300 picture in a 200×100 box gives scale = min(0.167, 0.333) = 0.167 and
    // k = min(3, 6) = 3. The result is 600×300 with the picture at 600×150, centred between white
    // bands. A 100×50 picture in the same box gives k = 0.5 and a 100×50 result.
    const double k = std::min(3.0, 1.0 / scale);
    const int w = std::max(1, int(std::lround(boxWidth * k)));
    const int h = std::max(1, int(std::lround(boxHeight * k)));
    QImage result(w, h, QImage::Format_RGB32);
    result.fill(Qt::white);
    const QSize scaled = picture.size().scaled(w, h, Qt::KeepAspectRatio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((w - scaled.width()) / 2, (h - scaled.height()) / 2), scaled), picture);
    return result;
}

// ---- the filling

TNoticeFiller::TNoticeFiller(report::TTemplateModel& report, const TNoticeFillData& data,
                             report::TTextMeasure& measure, int pageWidth, int pageHeight)
    : m_report(report), m_data(data), m_measure(measure), m_w(pageWidth), m_h(pageHeight)
{
    // The frame type and the trimmed mourner lists are prepared once and shared by every element's
    // fill.
    m_frame.Type = data.Notice.TypRamecku;
    for (int i = 0; i < 3; ++i)
        m_mourners[i] = PrintedMournerLines(data.Notice.Pozustali[i]);
}

// Returns the first element, in section order and then element order, whose identifier matches
// ignoring case, or null when none does.
TSiReportElement* FindTemplateElement(const report::TTemplateModel& report, const QString& identifier)
{
    for (int s = 0; s < report.Oddily().Count(); ++s) {
        const report::TOddilSestavy* section = report.Oddily().GetOddil(s);
        for (int i = 0; i < section->GetCount(); ++i)
            if (section->GetElement(i)->Identifier.compare(identifier, Qt::CaseInsensitive) == 0)
                return section->GetElement(i);
    }
    return nullptr;
}

TSiReportElement* TNoticeFiller::FindElement(const QString& identifier) const
{
    return FindTemplateElement(m_report, identifier);
}

// Lays the text out wrapped inside the element's own box. An element that is not printable gets no
// lines.
void TNoticeFiller::LayoutElementText(const TSiReportElement& e, report::TRadky& lines) const
{
    lines.Clear();
    if (!e.Printable)
        return;
    report::LayoutRtf(m_measure, QRect(0, 0, e.Width, e.Height), e.GetText(), lines, true, 0, 0, e.GetAlignment(),
                      e.Font, e.GetRtf());
}

int TNoticeFiller::LineCount(const TSiReportElement& e) const
{
    report::TRadky lines;
    LayoutElementText(e, lines);
    return PrintedLineCount(lines);
}

// Moves one-letter words off the end of a line. When a line ends in such words, the space before
// the first of them becomes a line break. For example, "Odešel v" becomes "Odešel" with "v"
// starting the next line, and "xxx a v" breaks after "xxx". Each break changes the layout, so the
// text is laid out again, at most 11 times, until no break is added.
void TNoticeFiller::FixLineBreaks(TSiReportElement& e) const
{
    if (!e.Printable || e.GetText().isEmpty())
        return;
    for (int pass = 0; pass < 11; ++pass) {
        report::TRadky lines;
        LayoutElementText(e, lines);
        QString text = e.GetText();
        bool changed = false;
        int p = 0;
        for (int i = 0; i + 1 < lines.Count() && !changed; ++i) {
            const QString full = lines.GetRadek(i)->GetText();
            const QString line = TrimRightCopy(full);
            // The search continues from where the previous line was found, so repeated phrases map
            // to the right place. A line not found in the text is skipped.
            const int at = line.isEmpty() ? -1 : int(text.indexOf(line, p));
            int k = int(line.size());
            while (k > 2 && line.at(k - 2) == QLatin1Char(' '))
                k -= 2;
            if (k > 2 && k < line.size() && at >= 0 && line.at(k) == QLatin1Char(' ')) {
                text.replace(at + k, 1, QStringLiteral("\r\n"));
                changed = true;
            }
            if (at >= 0)
                p = at + int(full.size());
        }
        if (!changed)
            return;
        e.SetText(text);
    }
}

// False for an element whose mark was never recorded.
bool TNoticeFiller::BoldSign(const TSiReportElement* e) const
{
    const auto it = m_boldSigns.find(e);
    return it != m_boldSigns.end() && it->second;
}

// Blank text leaves the element untouched and returns false. Multi-line text passes through
// SlashesToLineBreaks first.
bool TNoticeFiller::SetElementText(TSiReportElement* e, const QString& text, bool multiLine) const
{
    if (!e || base::IsBlank(text))
        return false;
    e->SetText(multiLine ? SlashesToLineBreaks(text) : text);
    return true;
}

void TNoticeFiller::SetElementFont(TSiReportElement& e, int kind) const
{
    const TNoticeFont& font = m_data.Fonts[kind];
    if (!font.Name.isEmpty())
        e.Font.Font.setFamily(font.Name);
    e.Font.Font.setPointSize(std::clamp(font.Size, MinimumFontSize(kind), MaximumFontSize(kind)));
    // The bold mark inverts the chosen boldness, so a bold font with a '*' prints regular. The
    // mark has to be recorded, through ApplyBoldMark or m_boldSigns, before this is called.
    e.Font.Font.setBold(font.Bold != BoldSign(&e));
    e.Font.Font.setItalic(font.Italic);
}

void TNoticeFiller::ApplyBoldMark(TSiReportElement& e)
{
    QString text = e.GetText();
    const bool sign = TakeBoldMark(text);
    // The mark is recorded per element so that SetElementFont, called after this, can invert the
    // boldness.
    m_boldSigns[&e] = sign;
    e.SetText(text);
    if (sign)
        e.Font.Font.setBold(true);
}

void TNoticeFiller::ShiftForFrame(TSiReportElement& e, bool doubleAcross, bool doubleDown) const
{
    // Only thick frames of the left-bottom kind move the elements.
    if (!(m_frame.Thick() && m_frame.LeftBottom()))
        return;
    e.Top -= doubleDown ? 32 : 16;
    // The element moves up by 16, or 32 with doubleDown, and right by 16. That is doubled for a
    // double left-bottom frame and doubled again for doubleAcross, so at most 64.
    e.Left += 16 * (m_frame.DoubleLeftBottom() ? 2 : 1) * (doubleAcross ? 2 : 1);
}

bool TNoticeFiller::FillFrame(TSiReportElement& e, int side, bool inner) const
{
    const TFrameType& f = m_frame;
    // Sides are numbered in FillElement's order: Levy, Horni, Pravy, Dolni. Outer lines show for
    // types 1 to 22, and inner lines only for double frames. A left-bottom frame keeps only sides
    // 1 and 4.
    bool shown = inner ? f.Double() : f.Type >= 1 && f.Type <= 22;
    if (f.LeftBottom() && side != 1 && side != 4)
        shown = false;
    if (!shown)
        return false;
    const report::TColor colour = (inner ? f.InnerGrey() : f.OuterGrey()) ? FrameGrey : 0;
    e.PenColor = colour;
    e.BrushColor = colour;
    // Thin frames halve the line's thickness and set inner lines further out. For example, a
    // vertical side 16 wide becomes 8 wide, and its inner copy moves up 16 and grows 32 in height.
    if (f.Thin()) {
        if (side == 1 || side == 3) {
            const int b = e.Width / 2;
            if (inner) {
                e.Top -= 2 * b;
                e.Left += side == 1 ? -2 * b : b;
                e.Height += 4 * b;
            }
            e.Width = b;
        } else {
            const int h = e.Height / 2;
            if (inner) {
                e.Top += side == 2 ? -2 * h : 2 * h;
                e.Left -= 2 * h;
                e.Width += 3 * h;
            }
            if (side == 4)
                e.Top += h;
            e.Left -= h;
            e.Width += h;
            e.Height = h;
        }
    }
    // Left-bottom lines take their geometry from the page. The offset is 16 × 2.0 = 32 for outer
    // lines, 56 for thick inner lines, and 14 for thin inner lines.
    if (f.LeftBottom()) {
        const int t = f.Thin() ? 8 : 16;
        const double x = inner ? (f.Thin() ? 3.5 / 4 : 3.5) : 2.0;
        const int offset = int(std::nearbyint(16 * x));
        if (side == 1) {
            e.Height = m_h - 28;
            e.Width = t;
            e.Left = offset;
            e.Top = 16;
        } else {
            e.Height = t;
            e.Width = m_w;
            e.Left = 0;
            e.Top = m_h - t - 16 - offset;
        }
    }
    return true;
}

bool TNoticeFiller::FillTypOznameni(TSiReportElement& e)
{
    // The result is remembered per element because mvqPan also fills this element. Without that,
    // the salutations would be appended twice.
    if (const auto done = m_typFilled.find(&e); done != m_typFilled.end())
        return done->second;
    const TNotice& n = m_data.Notice;
    const bool shown = SetElementText(&e, n.TypOznameni, true);
    if (shown) {
        e.Printable = true;
        ApplyBoldMark(e);
        if (!n.Osloveni.isEmpty())
            e.SetText(TrimRightCopy(e.GetText()) + QLatin1Char(' ') + JoinSalutations(n.Osloveni, m_data.Translator));
        SetElementFont(e, TNoticeFonts::Texty);
        FixLineBreaks(e);
        ShiftForFrame(e, false, false);
    }
    m_typFilled[&e] = shown;
    return shown;
}

bool TNoticeFiller::FillPicture(TSiReportElement& e, const QImage& source, bool fit, int lighten, bool doubleShift)
{
    if (source.isNull())
        return false;
    const auto make = [&] {
        QImage prepared = lighten > 0 ? LightenPicture(source, lighten) : source;
        if (fit) {
            const QImage fitted = FitPictureIntoBox(prepared, e.Width, e.Height);
            // An empty fit, from a zero-sized box, falls back to the source picture as given.
            prepared = fitted.isNull() ? source : fitted;
        }
        return prepared;
    };
    report::TPicture picture;
    // The cache is used only when the picture is changed, by fitting or lightening. It is given
    // the element's identifier, box size and options, and make is the way to build the picture.
    picture.Image = m_data.Pictures && (fit || lighten > 0)
                        ? m_data.Pictures->Prepared(e.Identifier, source, QSize(e.Width, e.Height), fit, lighten, make)
                        : make();
    e.SetPicture(&picture);
    ShiftForFrame(e, doubleShift, doubleShift);
    return true;
}

void TNoticeFiller::NarrowVerse(TSiReportElement& e) const
{
    const TNotice& n = m_data.Notice;
    // Not narrowed when Zamenit is set without Prohodit.
    if (n.Zamenit && !n.Prohodit)
        return;
    const int w = e.Width;
    if (w <= 0)
        return;
    report::TRadky lines;
    LayoutElementText(e, lines);
    const int count = lines.Count();
    // The height allowed is the larger of the box and what the text already takes.
    const int room = std::max(e.Height, lines.TotalHeight());
    // a narrower box is taken while the lines stay as many, no word is cut
    // and they still fit the height
    const auto keeps = [&](int width) {
        TSiReportElement trial = e;
        trial.Width = width;
        report::TRadky l;
        LayoutElementText(trial, l);
        if (l.Count() != count || l.TotalHeight() > room)
            return false;
        for (int i = 0; i + 1 < l.Count(); ++i)
            if (!l.GetRadek(i)->GetText().endsWith(QLatin1Char(' ')) && !l.GetRadek(i + 1)->ParagraphStart)
                return false;
        return true;
    };
    int width = w;
    // The width shrinks in steps of 8 while the layout still holds.
    while (width - 8 > 0 && keeps(width - 8))
        width -= 8;
    // The right edge stays where it was. For example, a 400-wide box that keeps its layout at 360
    // but not at 352 moves 40 right and becomes 360 wide.
    e.Left += w - width;
    e.Width = width;
    // With Prohodit, the verse is centred under the name element instead.
    if (n.Prohodit)
        if (const TSiReportElement* name = FindElement(QStringLiteral("mvqJmeno")))
            e.Left = name->Left + (name->Width - e.Width) / 2;
}

bool TNoticeFiller::FillVers(TSiReportElement& e)
{
    if (!SetElementText(&e, m_data.Notice.Vers, true))
        return false;
    // The order matters: the font is set before NarrowVerse measures, so the narrowing uses the
    // printed font.
    e.Printable = true;
    ApplyBoldMark(e);
    SetElementFont(e, TNoticeFonts::Vers);
    ShiftForFrame(e, true, true);
    NarrowVerse(e);
    return true;
}

bool TNoticeFiller::FillJmeno(TSiReportElement& e)
{
    const TNotice& n = m_data.Notice;
    const bool shown = SetElementText(&e, n.Jmeno, true);
    e.Printable = shown;
    if (!shown)
        return false;
    // the name is measured in the font it is printed in
    ApplyBoldMark(e);
    SetElementFont(e, TNoticeFonts::Jmeno);
    // A name that wraps gets twice the height, grown by half its old height both up and down. For
    // example, top 300 and height 80 become top 260 and height 160. The pan line moves up 16 and
    // the addition moves down 16 to make room.
    if (LineCount(e) > 1) {
        e.Top -= e.Height / 2;
        e.Height *= 2;
        if (TSiReportElement* pan = FindElement(QStringLiteral("mvqPan")))
            pan->Top -= 16;
        if (TSiReportElement* dodatek = FindElement(QStringLiteral("mvqDodatek")))
            dodatek->Top += 16;
    }
    // Without the pan/paní line, the name moves up 24.
    if (!n.Pan)
        e.Top -= 24;
    const int size = e.Font.Font.pointSize();
    if (!n.Pan && !base::IsBlank(n.Dodatek) && size > 30)
        e.Top -= 3 * size - 90;
    if (size > 32) {
        // Above 32 points the box moves up 2 and grows 2.5 per point. For example, 40 points moves
        // up 16 and grows 20.
        e.Top -= 2 * (size - 32);
        e.Height += int(std::nearbyint(2.5 * (size - 32)));
    }
    ShiftForFrame(e, false, false);
    // every word of the name prints, and above the addition: a name the box
    // cannot hold at the chosen size, or whose lines would run into the
    // addition, is set smaller, down to the smallest name size
    const TSiReportElement* dodatek = FindElement(QStringLiteral("mvqDodatek"));
    // With no printable addition there is no lower limit.
    const int floor = dodatek && dodatek->Printable ? InkTop(*dodatek) : std::numeric_limits<int>::max();
    const QString text = e.GetText();
    for (int points = size;; --points) {
        // Each try starts again from the original text, because FixLineBreaks inserted breaks for
        // the previous size.
        e.SetText(text);
        e.Font.Font.setPointSize(points);
        FixLineBreaks(e);
        if (points <= SmallestNameSize || (TextPrintsWhole(e, m_measure) && InkBottom(e) <= floor))
            break;
    }
    return true;
}

namespace {

// The metrics of an element's font as the layout sets it.
platform::TMeasureMetrics ElementMetrics(const TSiReportElement& e)
{
    const QFont& f = e.Font.Font;
    QFont font(f.family());
    font.setPointSize(f.pointSize());
    font.setBold(f.bold());
    font.setItalic(f.italic());
    return platform::TMeasureMetrics(font);
}

} // namespace

// Every line's baseline lies at its bottom: the last line's descenders
// reach below the lines, and the first line's letters begin a descent
// below the element's top.
int TNoticeFiller::InkBottom(const TSiReportElement& e) const
{
    report::TRadky lines;
    LayoutElementText(e, lines);
    report::TRadky printed;
    // Only the printed lines count, without the trailing empty ones.
    printed.CopyRange(lines, 0, PrintedLineCount(lines) - 1);
    return e.Top + printed.TotalHeight() + int(std::ceil(ElementMetrics(e).descent()));
}

int TNoticeFiller::InkTop(const TSiReportElement& e) const
{
    return e.Top + int(ElementMetrics(e).descent());
}

bool TNoticeFiller::FillZemrel(TSiReportElement& e)
{
    const TNotice& n = m_data.Notice;
    if (!SetElementText(&e, n.Zemrel, false))
        return false;
    e.Printable = true;
    ApplyBoldMark(e);
    // The trailing whitespace is removed so that the death line is joined with exactly the space
    // DeathLineText begins with.
    e.SetText(TrimRightCopy(e.GetText()));
    QString further = n.ZemrelDalsi.trimmed();
    // A bold mark on the further line also bolds the whole element.
    if (!further.isEmpty() && TakeBoldMark(further))
        m_boldSigns[&e] = true;
    QString text = e.GetText() + DeathLineText(n, m_data.Translator);
    if (!further.isEmpty()) {
        // A second line moves the box up by a quarter of its height.
        e.Top -= e.Height / 4;
        text += QStringLiteral("\r\n") + further;
    }
    // The slash conversion applies to the whole joined text, including the death line and the
    // further line.
    SetElementText(&e, text, true);
    SetElementFont(e, TNoticeFonts::Texty);
    FixLineBreaks(e);
    ShiftForFrame(e, false, false);
    return true;
}

bool TNoticeFiller::FillRozlouceni(TSiReportElement& e)
{
    const TNotice& n = m_data.Notice;
    if (!SetElementText(&e, n.Rozlouceni, false))
        return false;
    e.Printable = true;
    ApplyBoldMark(e);
    e.SetText(TrimRightCopy(e.GetText()));
    QString s = DateText(n.DatumRozlouceni, n.RozlouceniDne, m_data.Translator);
    // The time is added only when a date prints, while the place is added in any case.
    if (!base::IsBlank(s))
        s += TimeText(n.CasRozlouceni, m_data.HourWord, m_data.TimeLength, m_data.Translator);
    s += n.MistoRozlouceni;
    QString text = e.GetText() + (base::IsBlank(s) ? QString() : QStringLiteral(" ")) + s.trimmed();
    // The joined text is checked again, so a mark at the end of the place also bolds the element.
    if (TakeBoldMark(text))
        m_boldSigns[&e] = true;
    SetElementText(&e, text, true);
    SetElementFont(e, TNoticeFonts::Texty);
    FixLineBreaks(e);
    ShiftForFrame(e, false, false);
    return true;
}

bool TNoticeFiller::FillSimpleText(TSiReportElement& e, const QString& text, int topShift)
{
    if (!SetElementText(&e, text, false))
        return false;
    e.Printable = true;
    // The given shift is applied before the frame shift, and the two add up.
    e.Top += topShift;
    ApplyBoldMark(e);
    SetElementFont(e, TNoticeFonts::Texty);
    ShiftForFrame(e, false, false);
    return true;
}

void TNoticeFiller::FillMournerColumn(int column)
{
    // k counts the non-empty mourner lists, and a column beyond k prints nothing even if its
    // elements exist.
    const int k = int(std::count_if(std::begin(m_mourners), std::end(m_mourners),
                                    [](const QStringList& m) { return !m.isEmpty(); }));
    const int m = MournerColumnMemo(m_mourners, column);
    const QStringList* memo = m >= 0 ? &m_mourners[m] : nullptr;
    for (int row = 1; row <= 9; ++row) {
        // Rows 1 to 9 are elements named by the column and row digits. A row that is missing from
        // the template is skipped.
        TSiReportElement* e = FindElement(QStringLiteral("mvqJmeno%1%2").arg(column).arg(row));
        if (!e)
            continue;
        QString line = memo && row <= memo->size() ? memo->at(row - 1) : QString();
        const bool sign = TakeBoldMark(line);
        m_boldSigns[e] = sign;
        bool shown = false;
        if (k >= column) {
            e->SetText(line);
            shown = !base::IsBlank(line);
        }
        if (shown) {
            // One column spans the page and two columns split it in halves. With three columns,
            // the template's geometry is kept.
            if (k == 1) {
                e->Left = 0;
                e->Width = m_w;
            } else if (k == 2) {
                e->Left = column == 1 ? 0 : m_w / 2 + 1;
                e->Width = m_w / 2;
            }
            if (sign)
                e->Font.Font.setBold(true);
            SetElementFont(*e, TNoticeFonts::Texty);
            ShiftForFrame(*e, false, false);
        }
        e->Printable = shown;
    }
}

bool TNoticeFiller::FillNazevFirmy(TSiReportElement& e)
{
    if (!SetElementText(&e, m_data.NazevFirmy, false))
        return false;
    if (m_frame.LeftBottom()) {
        ShiftForFrame(e, false, false);
        // Under a left-bottom frame, the firm name sits 36 above the page bottom, or 18 lower for
        // a thin double frame. The frame shift changes only its left edge, because the top is set
        // here.
        e.Top = m_h - e.Height - 36 + (m_frame.Thin() && m_frame.DoubleLeftBottom() ? 18 : 0);
    }
    return true;
}

bool TNoticeFiller::FillMivo(TSiReportElement& e)
{
    if (!m_data.Mivo)
        return false;
    // the address as printed on paper: without the scheme and the final "/"
    QString web = m_data.MakerWeb.trimmed();
    web.remove(QRegularExpression(QStringLiteral("^[a-zA-Z]+://")));
    while (web.endsWith(QLatin1Char('/')))
        web.chop(1);
    const QString text = m_data.Translator.Translate(QStringLiteral("Zpracováno systémem"))
                         + QStringLiteral(" Mivo QUELO - ") + web;
    if (!SetElementText(&e, text, false))
        return false;
    if (m_frame.LeftBottom()) {
        const bool thinDouble = m_frame.Thin() && m_frame.DoubleLeftBottom();
        e.Left = thinDouble ? 0 : 18;
        // For example, a thick single frame gives left 18 and top = page height − height − 92. A
        // thin double frame gives left 0 and top = page height − height − 36.
        const int d = m_frame.DoubleLeftBottom() ? 56 : 80;
        const int extra = thinDouble ? 32 : m_frame.Thin() ? 8 : 0;
        e.Top = m_h - e.Height - d - 12 + extra;
    }
    return true;
}

bool TNoticeFiller::FillElement(TSiReportElement& e)
{
    static const QString frameSides[4] = {QStringLiteral("Levy"), QStringLiteral("Horni"), QStringLiteral("Pravy"),
                                          QStringLiteral("Dolni")};
    const TNotice& n = m_data.Notice;
    const QString id = e.Identifier;
    const auto is = [&](const char* name) { return id.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // Frame elements are named "mvq", the side, then "RamVnejsi" or "RamVnitrni". A matched frame
    // element counts as handled whether it shows or not.
    for (int side = 1; side <= 4; ++side)
        for (bool inner : {false, true})
            if (id.compare(QStringLiteral("mvq") + frameSides[side - 1]
                               + (inner ? QStringLiteral("RamVnitrni") : QStringLiteral("RamVnejsi")),
                           Qt::CaseInsensitive)
                == 0) {
                e.Printable = FillFrame(e, side, inner);
                return true;
            }
    if (is("mvqObrazek")) {
        const bool shown = FillPicture(e, m_data.Obrazek, false, 0, true);
        if (shown && n.Zamenit)
            e.TextOptions = 1; // the picture keeps to the right edge of its box
        e.Printable = shown;
    } else if (is("mvqPortret")) {
        e.Printable = FillPicture(e, m_data.Portret, true, 0, false);
    } else if (is("mvqPozadi")) {
        // The background is lightened by how far the slider is above its minimum, and only when
        // JasPozadi is set.
        const int d = n.JasPozadi && n.SbJasPozadi > m_data.JasMinimum ? n.SbJasPozadi - m_data.JasMinimum : 0;
        e.Printable = FillPicture(e, m_data.Pozadi, true, d, true);
    } else if (is("mvqVers")) {
        e.Printable = FillVers(e);
    } else if (is("mvqTypOznameni")) {
        e.Printable = FillTypOznameni(e);
    } else if (is("mvqPan")) {
        TSiReportElement* typ = FindElement(QStringLiteral("mvqTypOznameni"));
        // The pan line shows only when the notice asks for it and the type line has text. It
        // copies the type line's bold mark.
        bool shown = n.Pan && typ && FillTypOznameni(*typ);
        if (shown) {
            typ->Printable = true;
            e.SetText(m_data.Translator.Translate(m_data.Man ? QStringLiteral("pan") : QStringLiteral("paní")));
            m_boldSigns[&e] = BoldSign(typ);
            if (BoldSign(typ))
                e.Font.Font.setBold(true);
            SetElementFont(e, TNoticeFonts::Texty);
            ShiftForFrame(e, false, false);
        }
        e.Printable = shown;
    } else if (is("mvqJmeno")) {
        e.Printable = FillJmeno(e);
    } else if (is("mvqDodatek")) {
        e.Printable = FillSimpleText(e, n.Dodatek, n.Pan ? 0 : -24);
    } else if (is("mvqZemrel")) {
        e.Printable = FillZemrel(e);
    } else if (is("mvqRozlouceni")) {
        e.Printable = FillRozlouceni(e);
    } else if (is("mvqJmenem")) {
        e.Printable = FillSimpleText(e, n.Jmenem, 0);
    } else if (is("mvqOstatni")) {
        e.Printable = FillSimpleText(e, n.Ostatni, m_frame.Thin() && m_frame.LeftBottom() ? 32 : 0);
    } else if (is("mvqJmeno11") || is("mvqJmeno21") || is("mvqJmeno31")) {
        // The digit after "mvqJmeno" is the column. Its first-row element fills the whole column,
        // and the other rows are left to that fill.
        FillMournerColumn(id.at(8).digitValue());
    } else if (is("mvqNazevFirmy")) {
        e.Printable = FillNazevFirmy(e);
    } else if (is("mvqMivo")) {
        e.Printable = FillMivo(e);
    } else {
        // Elements with other identifiers are left untouched and reported as not handled.
        return false;
    }
    return true;
}

void TNoticeFiller::FillBody()
{
    const TNotice& n = m_data.Notice;
    TSiReportElement* verse = FindElement(QStringLiteral("mvqVers"));
    // Places are swapped before any element is filled, so later positioning, such as centring the
    // verse under the name, starts from the swapped places.
    if (TSiReportElement* picture = FindElement(QStringLiteral("mvqObrazek")); n.Zamenit && picture && verse)
        std::swap(picture->Left, verse->Left);
    if (TSiReportElement* portrait = FindElement(QStringLiteral("mvqPortret")); n.Prohodit && portrait && verse) {
        if (n.Zamenit) {
            std::swap(portrait->Left, verse->Left);
        } else {
            // With Prohodit alone, the portrait and the verse trade right edges.
            const int portraitRight = portrait->Left + portrait->Width;
            const int verseRight = verse->Left + verse->Width;
            portrait->Left = verseRight - portrait->Width;
            verse->Left = portraitRight - verse->Width;
        }
    }
    report::TOddilSestavy* body = m_report.Oddily().GetOddil(report::snBody);
    if (!body)
        return;
    // Each body element is filled once, from last to first. Shifts are relative to the element's
    // current place, so filling the same model twice would apply them twice.
    for (int i = body->GetCount() - 1; i >= 0; --i)
        FillElement(*body->GetElement(i));
}

// Each call uses a new filler, so the bold marks and the type-line result it remembers last only
// for that call.
void FillNoticeBody(report::TTemplateModel& report, const TNoticeFillData& data, report::TTextMeasure& measure,
                    int pageWidth, int pageHeight)
{
    TNoticeFiller(report, data, measure, pageWidth, pageHeight).FillBody();
}

// Trailing empty lines are not counted, but one line is kept. No lines give 0, and a single empty
// line gives 1.
int PrintedLineCount(const report::TRadky& lines)
{
    int count = lines.Count();
    while (count > 1 && lines.GetRadek(count - 1)->GetText().isEmpty())
        --count;
    return count;
}

bool TextPrintsWhole(const TSiReportElement& e, report::TTextMeasure& measure)
{
    // Elements that are not printable, not text, or rotated count as printing whole.
    if (!e.Printable || !report::IsTextKind(e.Kind) || e.Angle != 0)
        return true;
    const QString text = e.GetText();
    report::TRadky lines;
    // laid out as the run lays it out: one line unless the element wraps,
    // and only the lines its height holds unless it grows
    report::LayoutRtf(measure, QRect(0, 0, e.Width, e.Height), text, lines, e.IsMultiLineValue(), 0, 0,
                      e.GetAlignment(), e.Font, e.GetRtf());
    int last = lines.Count() - 1;
    if (!e.GetVariableHeight()) {
        int used = 0;
        // A fixed-height element counts only the lines that fit its height.
        lines.LinesThatFit(0, e.Height, used, last, true);
    }
    qsizetype placed = 0;
    for (int i = 0; i <= last; ++i)
        placed += lines.GetRadek(i)->GetText().size();
    qsizetype written = 0;
    for (const QChar c : text)
        written += c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t');
    // Fewer laid-out characters than written ones, not counting CR, LF and tab, means the text was
    // cut.
    if (placed < written)
        return false;
    // a word longer than the line is split between two lines; a word that
    // ends where the line is full leaves the next line empty, and is whole
    last = std::min(last, PrintedLineCount(lines) - 1);
    for (int i = 0; i < last; ++i)
        if (!lines.GetRadek(i)->GetText().endsWith(QLatin1Char(' ')) && !lines.GetRadek(i + 1)->ParagraphStart)
            return false;
    return true;
}

QStringList TextsThatDoNotFit(report::TTemplateModel& report, const TNoticeFillData& data,
                              report::TTextMeasure& measure, int pageWidth, int pageHeight)
{
    // The model is filled here and keeps the filled state, so it should be a copy that will not be
    // filled again.
    FillNoticeBody(report, data, measure, pageWidth, pageHeight);
    QStringList result;
    const report::TOddilSestavy* body = report.Oddily().GetOddil(report::snBody);
    if (!body)
        return result;
    for (int i = 0; i < body->GetCount(); ++i) {
        const TSiReportElement& e = *body->GetElement(i);
        // Only the notice's own elements, those starting with "mvq", are checked.
        if (e.Identifier.startsWith(QStringLiteral("mvq"), Qt::CaseInsensitive) && !TextPrintsWhole(e, measure))
            result.append(e.Identifier);
    }
    return result;
}

void ptQueloTiskOddilu(report::TSestava& report, int section, bool& print, const TNoticeFillData& data)
{
    if (section != report::snBody)
        return;
    const report::TTemplatePaper& p = report.Paper;
    int w = report.Vystup().PageWidth;
    int h = report.Vystup().PageHeight;
    // When the output reports no page size, the paper's printable area is used.
    if (w <= 0 || h <= 0) {
        w = p.PrintableWidth();
        h = p.PrintableHeight();
    }
    report::TDeviceMeasure measure;
    FillNoticeBody(report, data, measure, w, h);
}

void TrimMournerMemos(TfrmQlInfo& editor)
{
    for (ui::TRMemo* memo : editor.rmPozustali) {
        const QStringList all = memo->toPlainText().split(QLatin1Char('\n'));
        const QStringList lines = PrintedMournerLines(all);
        // A memo is rewritten only when trailing lines were actually dropped.
        if (lines.size() != all.size())
            memo->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

void ptQueloTiskOddilu(TfrmQlInfo& editor, report::TSestava& report, int section, bool& print)
{
    if (section != report::snBody)
        return;
    // The memos are trimmed first, then the editor's values are taken and the body is filled.
    TrimMournerMemos(editor);
    ptQueloTiskOddilu(report, section, print, NoticeFillData(editor));
}

} // namespace notice
