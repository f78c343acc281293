// The content of a death notice as the notice file ".qle" holds it, and the
// writer and reader of that file. The file is an INI text in Windows-1250
// with CR LF: one section per group of the editor, pictures as the
// hexadecimal digits of their own file bytes, and the guard "FileSize" and
// "FileCRC" over the rest of the text, which refuses any changed value.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace base {
class TCustomIniFile;
class TRMemIniFile;
} // namespace base

namespace notice {

class TNoticeLongValues;

// The fonts of the three text kinds of a notice, in the order verse, name,
// other texts. The size is the index of the size list; the name as stored
// (an empty or unknown name is settled by the parameters form).
struct TNoticeFonts {
    enum Kind { Vers = 0, Jmeno = 1, Texty = 2 };
    QString Name[3];
    int Size[3] = {0, 0, 0};
    bool Bold[3] = {false, true, false};
    bool Italic[3] = {false, false, false};

    bool operator==(const TNoticeFonts& other) const;
};

// Key names of the font controls ("rcbFontNameVers" and so on).
QString FontNameKey(int kind);
QString FontSizeKey(int kind);
QString FontBoldKey(int kind);
QString FontItalicKey(int kind);

// Sizes below 1 become 0; bold of the name defaults to on, the rest off.
TNoticeFonts ReadNoticeFonts(const base::TCustomIniFile& ini, const QString& section);
void WriteNoticeFonts(base::TCustomIniFile& ini, const QString& section, const TNoticeFonts& fonts);

// A picture of the notice: its file bytes as they came, and the name
// (without folder) of the file it was taken from.
struct TNoticePicture {
    QByteArray Bytes;
    QString FileName;

    bool IsEmpty() const { return Bytes.isEmpty(); }
    bool operator==(const TNoticePicture& other) const = default;
};

struct TNotice {
    TNoticePicture Obrazek; // page picture
    bool Zamenit = false;
    int TypRamecku = 0;
    TNoticePicture Portret;
    bool Prohodit = false;
    TNoticePicture Pozadi;
    bool JasPozadi = false;
    int SbJasPozadi = 0;

    QString Jmeno;
    QString Dodatek;
    QString TypOznameni;
    QString Vers;
    QStringList Osloveni;
    bool Pan = true;

    QString Zemrel;
    bool UmrtiDne = true;
    QString Umrti;
    bool Nedozitych = false;
    QString Vek;
    QString ZemrelDalsi; // "reZemrel"

    QString Rozlouceni;
    bool RozlouceniDne = true;
    QString DatumRozlouceni;
    QString CasRozlouceni;
    int TypHod = 0;
    QString MistoRozlouceni;
    int CasRozlouceniFormat = 5;

    QString Jmenem;
    QStringList Pozustali[3];
    QString Ostatni;

    TNoticeFonts Fonts;
    QString Jazyk;

    bool operator==(const TNotice& other) const = default;
};

// ---- list values and the limits of stored values

constexpr int StoredValueLimit = 255;

// The items joined by "|"; an item holding a blank, a control character, a
// double quote or "|" is enclosed in double quotes (inner ones doubled).
QString JoinDelimited(const QStringList& items);
// Split at "|" and, outside double quotes, at blanks.
QStringList SplitDelimited(const QString& text);

// The Czech reason why the text cannot be stored (too long or a character
// Windows-1250 cannot hold), empty when it can.
QString StoredTextProblem(const QString& text);
// The same for a list value (its joined form counts).
QString StoredListProblem(const QStringList& items);
// The first field of the notice that cannot be stored: the name of the
// editor's control that holds it (empty for a picture's file name), the
// Czech reason starting with the field's caption, and what to do about it.
// All empty when every field can be stored.
struct TNoticeProblem {
    QString Control;
    QString Text;
    QString Advice;
};
TNoticeProblem FindNoticeProblem(const TNotice& notice);
// Its text alone.
QString NoticeProblem(const TNotice& notice);

// ---- the file

QString PictureHex(const QByteArray& bytes);
// Pairs of hexadecimal digits; reading stops at the first pair that is none.
QByteArray PictureFromHex(const QString& hex);

// The whole notice written into the (empty) INI file, with the guard. With
// longs every picture's digits are a long value, the document holding its
// stand-in (written by NoticeFileContent).
void WriteNoticeIni(base::TRMemIniFile& ini, const TNotice& notice, bool man, const QString& versionText,
                    const QDateTime& savedAt, TNoticeLongValues* longs = nullptr);

// The notice read from the INI file (its long values in longs). With
// useDefaults the fields take their defaults and no old-version change is
// made.
TNotice ReadNoticeIni(const base::TRMemIniFile& ini, bool man, bool useDefaults,
                      const TNoticeLongValues* longs = nullptr);

// The four checks of an opened notice file: the Czech message of the first
// that fails, empty when all pass.
QString CheckNoticeIni(const base::TRMemIniFile& ini, bool man, const TNoticeLongValues* longs = nullptr);

// Writes the notice through a temporary file renamed over the target, so a
// failed save leaves the old file as it was; the pictures' digits are made
// while the file is written. False with the Czech reason.
bool SaveNoticeData(const QString& fileName, const TNotice& notice, bool man, QString& error);

enum class TNoticeLoad { Loaded, Missing, Refused, Unreadable };
// Reads and checks a notice file (the checks are skipped with skipChecks),
// in pieces: a picture's digits are decoded as they are read. On anything
// but Loaded the notice is left as it was and error holds the Czech
// message. document, when given, gets the file's INI content as read (a
// long picture's value is a stand-in there).
TNoticeLoad LoadNoticeData(const QString& fileName, bool man, bool skipChecks, TNotice& notice, QString& error,
                           std::unique_ptr<base::TRMemIniFile>* document = nullptr);

// The proposed name of a new notice file: the name, and when the date of
// death is filled too " (date)"; ".qle" is added; characters a file name may
// not hold become "_".
QString ProposedNoticeFileName(const QString& jmeno, const QString& umrti);
// The extension of notice files.
inline const QString NoticeExtension = QStringLiteral(".qle");
// ".qle" appended unless the name already ends in it (any case).
QString WithNoticeExtension(const QString& name);

} // namespace notice
