// Filling of the notice template: before the report prints the body, the
// section handler finds every named element (mvqJmeno, mvqVers, mvqPortret
// and the rest) and gives it its text, font, place, picture and visibility
// from the notice, with Czech typography: genitive months, "dne" before
// dates, no-break spaces inside date, time and age phrases, and no line
// ending with a one-letter word.
//
// Everything the filling needs of the editor and the parameters form comes
// in a TNoticeFillData, so the rules run on any template model without a
// window:
//
//     TNoticeFillData data = NoticeFillData(editor);
//     report.OnTiskOddilu = [&](report::TSestava& r, int s, bool& p) { ptQueloTiskOddilu(r, s, p, data); };
#pragma once

#include "notice/QlNoticeData.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>

namespace report {
class TRadky;
class TSestava;
class TSiReportElement;
class TTemplateModel;
class TTextMeasure;
} // namespace report

namespace base {
class TRMemIniFile;
} // namespace base

namespace notice {

class TfrmQlInfo;
class TNoticePictureCache;

// U+00A0: the layout never breaks a line there.
inline constexpr QChar NoBreakSpace = QChar(0x00A0);

// One text kind's font as the parameters hold it: an empty name keeps the
// template's, the size is clamped to the kind's range.
struct TNoticeFont {
    QString Name;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
};

// The fixed words of the notice in the chosen print language.
class TNoticeTranslator
{
public:
    // No translation: every text stays Czech.
    TNoticeTranslator() = default;
    // The translation file (none when it could not be used) and the chosen
    // language; "Česky" or a blank language translate nothing.
    TNoticeTranslator(const base::TRMemIniFile* file, const QString& language);

    // The value of key = text in the language's section (case-sensitive,
    // quoted); the text itself when it is blank or has no entry.
    QString Translate(const QString& text) const;

private:
    const base::TRMemIniFile* m_file = nullptr;
    QString m_language;
};

// Frame type classes of the frame list's index (0 no frame, 1-22).
struct TFrameType {
    int Type = 0;
    bool Thin() const { return Type >= 12 && Type <= 22; }
    bool Thick() const { return Type >= 1 && Type <= 11; }
    bool LeftBottom() const { return (Type >= 7 && Type <= 11) || (Type >= 18 && Type <= 22); }
    bool DoubleLeftBottom() const { return (Type >= 9 && Type <= 11) || (Type >= 20 && Type <= 22); }
    bool Double() const
    {
        return (Type >= 3 && Type <= 6) || (Type >= 9 && Type <= 11) || (Type >= 14 && Type <= 17)
               || (Type >= 20 && Type <= 22);
    }
    bool OuterGrey() const;
    bool InnerGrey() const;
};

// Grey of the frames.
inline constexpr quint32 FrameGrey = 0x808080;

// What the filling reads of the editor and the parameters form.
struct TNoticeFillData {
    bool Man = true;
    TNotice Notice;
    // Decoded pictures; null when the notice has none.
    QImage Obrazek;
    QImage Portret;
    QImage Pozadi;
    // The prepared pictures the editor keeps; none: made for every filling.
    TNoticePictureCache* Pictures = nullptr;
    int JasMinimum = 0; // the lightness bar's minimum
    // Verse, name, other texts (TNoticeFonts::Kind).
    TNoticeFont Fonts[3];
    QString HourWord;   // the farewell time's hour word
    int TimeLength = 5; // the farewell time field's length (2: hours only)
    QString NazevFirmy; // the company name printed at the bottom
    bool Mivo = false;  // the credit line is printed
    QString MakerWeb;   // the maker's web address (printed without scheme)
    TNoticeTranslator Translator;
};

// The font ranges of the three kinds (points).
// A name the box cannot hold is set smaller, but not below this.
inline constexpr int SmallestNameSize = 12;
int MinimumFontSize(int kind);
int MaximumFontSize(int kind);

// Everything the filling needs, read from the editor and the hidden
// parameters form.
TNoticeFillData NoticeFillData(const TfrmQlInfo& editor);

// ---- Czech typography

// "ledna" ... "prosince" through the translator; empty for another number.
QString MonthName(int month, const TNoticeTranslator& tr);
// "[dne ]5. ledna 2026 " with no-break spaces; empty for a blank date and
// for one that does not read.
QString DateText(const QString& date, bool withDne, const TNoticeTranslator& tr);
// "ve 14:30 hodin " with no-break spaces ("v" or "ve" by the hour); empty
// for a blank time and for one that does not read.
QString TimeText(const QString& time, const QString& hourWord, int length, const TNoticeTranslator& tr);
// True when the text ends with a single "*" (the bold mark); a final "*" is
// removed and trailing blanks cut whenever the text ends with "*".
bool TakeBoldMark(QString& text);
// "A", "A a B", "A, B a C" with the translated "a".
QString JoinSalutations(const QStringList& chosen, const TNoticeTranslator& tr);
// The death line after its own text: date, age and the final full stop.
QString DeathLineText(const TNotice& notice, const TNoticeTranslator& tr);

// A mourner memo's lines as they print: the trailing lines that are blank
// or zero dropped.
QStringList PrintedMournerLines(QStringList lines);
// The memo (0-2) printed as the column-th mourner column (from 1): the
// column-th memo that holds names; -1 when fewer memos hold names.
int MournerColumnMemo(const QStringList (&printed)[3], int column);

// The largest picture box of the notice (the background, 690 × 728
// hundredths of an inch) at 300 pixels per inch: no picture is kept larger.
inline constexpr QSize LargestPictureSize(2070, 2184);
// A picture that can only be decoded whole (not scaled while reading) may
// take at most this much memory.
inline constexpr int MaxWholePictureMegabytes = 1024;

// True when a JPEG or an uncompressed BMP ends before its picture data
// does: the image readers would fill the rest with grey.
bool PictureEndsEarly(const QByteArray& bytes);

// Reads a raster picture (PNG, JPEG, BMP, ICO and the other formats the
// image readers know) scaled while decoding to fit the bound, aspect kept;
// a smaller one stays as it is. Null, with the Czech reason, when the bytes
// hold no readable picture or only part of one.
QImage ReadPictureScaled(const QByteArray& bytes, const QSize& bound, QString* reason);
// The same for every picture kind of a notice: a metafile (EMF, WMF) is
// drawn at 96 pixels per inch within the bound.
QImage ReadNoticePicture(const QByteArray& bytes, const QSize& bound, QString* reason);

// Lightens every blue, green and red value by d (limited to 0-255).
QImage LightenPicture(const QImage& picture, int d);
// The picture centred on white in a bitmap of the box's proportions, at up
// to 3 pixels per box unit (300 dpi of a box in 1/100 inch) but never with
// more pixels across the picture than the source has.
QImage FitPictureIntoBox(const QImage& picture, int boxWidth, int boxHeight);

// ---- the filling

// The lines up to the last that holds text: a line the layout ends when
// its last character leaves no room for another leaves an empty line after
// it, which prints nothing.
int PrintedLineCount(const report::TRadky& lines);

// True when the element's whole text prints as the report run lays it out:
// every character in the lines its height holds (one line for a one-line
// element) and no word split between two lines. Elements that are not
// printed, not texts or rotated count as whole.
bool TextPrintsWhole(const report::TSiReportElement& e, report::TTextMeasure& measure);

// The first element of that identifier (any case) over all sections.
report::TSiReportElement* FindTemplateElement(const report::TTemplateModel& report, const QString& identifier);

class TNoticeFiller
{
public:
    // W and H: the printable width and height of the page.
    TNoticeFiller(report::TTemplateModel& report, const TNoticeFillData& data, report::TTextMeasure& measure,
                  int pageWidth, int pageHeight);

    // The body section's elements filled, from the last to the first.
    void FillBody();

    // The first element of that identifier (any case) over all sections.
    report::TSiReportElement* FindElement(const QString& identifier) const;
    // The lines the report's layout makes of the element's text; none for an
    // element that is not printed.
    void LayoutElementText(const report::TSiReportElement& e, report::TRadky& lines) const;
    // Of those, the lines that print (PrintedLineCount).
    int LineCount(const report::TSiReportElement& e) const;
    // Puts a line break before every one-letter word the layout would leave
    // at a line's end.
    void FixLineBreaks(report::TSiReportElement& e) const;
    bool BoldSign(const report::TSiReportElement* e) const;

private:
    bool FillElement(report::TSiReportElement& e);
    bool SetElementText(report::TSiReportElement* e, const QString& text, bool multiLine) const;
    void SetElementFont(report::TSiReportElement& e, int kind) const;
    void ApplyBoldMark(report::TSiReportElement& e);
    void ShiftForFrame(report::TSiReportElement& e, bool doubleAcross, bool doubleDown) const;
    bool FillFrame(report::TSiReportElement& e, int side, bool inner) const;
    bool FillTypOznameni(report::TSiReportElement& e);
    bool FillPicture(report::TSiReportElement& e, const QImage& source, bool fit, int lighten, bool doubleShift);
    bool FillVers(report::TSiReportElement& e);
    void NarrowVerse(report::TSiReportElement& e) const;
    bool FillJmeno(report::TSiReportElement& e);
    // The lowest point the element's laid-out text may ink, descenders
    // included, and the highest its first line's letters may reach.
    int InkBottom(const report::TSiReportElement& e) const;
    int InkTop(const report::TSiReportElement& e) const;
    bool FillZemrel(report::TSiReportElement& e);
    bool FillRozlouceni(report::TSiReportElement& e);
    bool FillSimpleText(report::TSiReportElement& e, const QString& text, int topShift);
    void FillMournerColumn(int column);
    bool FillNazevFirmy(report::TSiReportElement& e);
    bool FillMivo(report::TSiReportElement& e);

    report::TTemplateModel& m_report;
    const TNoticeFillData& m_data;
    report::TTextMeasure& m_measure;
    int m_w;
    int m_h;
    TFrameType m_frame;
    QStringList m_mourners[3];
    std::map<const report::TSiReportElement*, bool> m_boldSigns;
    // the kind-of-notice line is filled once, also when the "pan" line asks
    std::map<const report::TSiReportElement*, bool> m_typFilled;
};

// The section handler of the notice report: fills the body (section 2),
// measuring on the 100-dpi device; the section's print flag is left alone.
void ptQueloTiskOddilu(report::TSestava& report, int section, bool& print, const TNoticeFillData& data);
// The same with the values of the open editor; first the trailing blank or
// zero lines of its three mourner memos are deleted.
void ptQueloTiskOddilu(TfrmQlInfo& editor, report::TSestava& report, int section, bool& print);
// Deletes the trailing lines that are blank or zero from the editor's
// mourner memos.
void TrimMournerMemos(TfrmQlInfo& editor);
// The body filled, then the identifiers of its printed elements whose text
// does not print whole, first to last as the template lists them.
QStringList TextsThatDoNotFit(report::TTemplateModel& report, const TNoticeFillData& data,
                              report::TTextMeasure& measure, int pageWidth, int pageHeight);
// The same on any template model with the page size given (tests).
void FillNoticeBody(report::TTemplateModel& report, const TNoticeFillData& data, report::TTextMeasure& measure,
                    int pageWidth, int pageHeight);

} // namespace notice
