/*
 * Converts a notice (TNotice) to INI sections and keys and back, and saves or loads it as a notice
 * file. SaveNoticeData first runs FindNoticeProblem. WriteNoticeIni then fills an empty memory
 * INI, storing each picture's data in TNoticeLongValues and writing into the picture key only the
 * value longs.Add returns, and finishes with the size and CRC guard. LoadNoticeData reads the file
 * so that picture values go into TNoticeLongValues, checks version, sex and guard with
 * CheckNoticeIni, and rebuilds the notice with ReadNoticeIni. Lists are stored as one value joined
 * with '|' (JoinDelimited, SplitDelimited).
 */
#include "notice/QlNoticeData.h"

#include "base/RaCodePage.h"
#include "base/RaFields.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "notice/QlHelpers.h"
#include "notice/QlNoticeFile.h"
#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include <QFileInfo>

#include <algorithm>

namespace notice {

namespace {

// Suffixes of the font keys by kind index 0 to 2. For example, FontNameKey(1) gives
// rcbFontNameJmeno.
const QString KindSuffix[3] = {QStringLiteral("Vers"), QStringLiteral("Jmeno"), QStringLiteral("Texty")};

// Section names of the notice file. KSoubor is the file-name key used inside each picture section.
const QString SInfo = QStringLiteral("frmQlInfo");
const QString SObrazek = QStringLiteral("rgbObrazek");
const QString SPortret = QStringLiteral("rgbPortret");
const QString SPozadi = QStringLiteral("rgbPozadi");
const QString SZakladni = QStringLiteral("rgbZakladni");
const QString SOsloveni = QStringLiteral("rgbOsloveni");
const QString SZemrel = QStringLiteral("rgbZemrel");
const QString SRozlouceni = QStringLiteral("rgbRozlouceni");
const QString SPozustali = QStringLiteral("rgbPozustali");
const QString SPismo = QStringLiteral("rgbPismo");
const QString STisk = QStringLiteral("rgbTisk");
const QString KSoubor = QStringLiteral("iSoubor");

// An item is quoted when it holds a blank, a control character, a double quote or '|', since
// SplitDelimited would otherwise split or cut it there. An empty item needs no quotes.
bool NeedsQuotes(const QString& item)
{
    for (const QChar c : item)
        if (c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char('|'))
            return true;
    return false;
}

// Plain values lose their edge blanks on reading, so they are written trimmed.
void WritePlain(base::TCustomIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteString(section, key, value.trimmed());
}

// The whole list becomes one value. StoredListProblem checks its joined length against
// StoredValueLimit before a save.
void WriteList(base::TRMemIniFile& ini, const QString& section, const QString& key, const QStringList& items)
{
    ini.WriteStringS(section, key, JoinDelimited(items));
}

QStringList ReadList(const base::TRMemIniFile& ini, const QString& section, const QString& key)
{
    // A missing key reads as an empty string, which SplitDelimited turns into an empty list.
    return SplitDelimited(ini.ReadStringS(section, key, QString()));
}

// A picture's section and key in the file.
struct TPictureKey {
    // A reference to one of the section constants above. They are defined earlier in this unit, so
    // they are initialised before PictureKeys.
    const QString& Section;
    QString Key;
};

// Indices follow the notice's picture order: 0 Obrazek, 1 Portret, 2 Pozadi. The writers and
// readers below index them the same way.
const TPictureKey PictureKeys[3] = {{SObrazek, QStringLiteral("iObrazek")},
                                    {SPortret, QStringLiteral("iPortret")},
                                    {SPozadi, QStringLiteral("iPozadi")}};

// With longs the digits are left out of the document: its value is empty
// until the stand-ins are put in (PutPictureStandIns).
void WritePicture(base::TRMemIniFile& ini, const TPictureKey& at, const TNoticePicture& picture, bool inPieces)
{
    // Writing an empty value makes the key's line read exactly "Key=", which is the form the later
    // pass over the lines looks for.
    ini.WriteString(at.Section, at.Key, inPieces ? QString() : PictureHex(picture.Bytes));
    // An empty picture gets an empty file name, which ReadPicture reads as no picture.
    WritePlain(ini, at.Section, KSoubor, picture.IsEmpty() ? QString() : picture.FileName);
}

// Each non-empty picture's value becomes the stand-in of its digits.
void PutPictureStandIns(base::TRMemIniFile& ini, const TNotice& n, TNoticeLongValues& longs)
{
    const TNoticePicture* pictures[3] = {&n.Obrazek, &n.Portret, &n.Pozadi};
    // This works on the raw lines, because only a picture key written empty, inside its own
    // section, matches. A key written with hex digits would not.
    QStringList lines = ini.GetStrings();
    QString section;
    for (QString& line : lines) {
        // A bracketed line switches the current section. Key lines are compared exactly, case
        // included.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        for (int i = 0; i < 3; ++i)
            if (!pictures[i]->IsEmpty() && section == PictureKeys[i].Section
                && line == PictureKeys[i].Key + QLatin1Char('='))
                line += longs.Add(TNoticeLongValues::PictureValue(pictures[i]->Bytes));
    }
    ini.SetStrings(lines);
}

bool IsPictureKey(const QString& section, const QString& key)
{
    // Passed to ReadNoticeText to say which values are read into TNoticeLongValues. Section and
    // key are compared without regard to case.
    return std::any_of(std::begin(PictureKeys), std::end(PictureKeys), [&](const TPictureKey& at) {
        return section.compare(at.Section, Qt::CaseInsensitive) == 0 && key.compare(at.Key, Qt::CaseInsensitive) == 0;
    });
}

TNoticePicture ReadPicture(const base::TRMemIniFile& ini, const TPictureKey& at, const TNoticeLongValues* longs)
{
    TNoticePicture picture;
    const QString name = ini.ReadString(at.Section, KSoubor, QString());
    // A blank or zero file name means no picture, whatever the picture key holds.
    if (base::IsZeroOrBlank(name))
        return picture;
    // only the base name is kept: no folder of the file reaches the disk
    picture.FileName = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const QString value = ini.ReadString(at.Section, at.Key, QString());
    // The value is first looked up as a key of longs. When it is not found, or there are no longs,
    // it is decoded as hex digits.
    const TNoticeLongValues::TValue* digits = longs ? longs->Find(value) : nullptr;
    picture.Bytes = digits ? digits->Bytes : PictureFromHex(value);
    // Bytes that decode to nothing also drop the file name, so a picture has both or neither.
    if (picture.Bytes.isEmpty())
        picture.FileName.clear();
    return picture;
}

int IndexAtLeastZero(const base::TCustomIniFile& ini, const QString& section, const QString& key)
{
    // A missing key, a negative number and 0 all give 0. For example, -1 gives 0 and 7 gives 7.
    const int value = ini.ReadInteger(section, key, -1);
    return value < 1 ? 0 : value;
}

} // namespace

bool TNoticeFonts::operator==(const TNoticeFonts& other) const
{
    // All four properties of each of the three kinds must match.
    for (int i = 0; i < 3; ++i)
        if (Name[i] != other.Name[i] || Size[i] != other.Size[i] || Bold[i] != other.Bold[i]
            || Italic[i] != other.Italic[i])
            return false;
    return true;
}

QString FontNameKey(int kind) { return QStringLiteral("rcbFontName") + KindSuffix[kind]; }
QString FontSizeKey(int kind) { return QStringLiteral("rcbFontSize") + KindSuffix[kind]; }
QString FontBoldKey(int kind) { return QStringLiteral("rcbFontBold") + KindSuffix[kind]; }
QString FontItalicKey(int kind) { return QStringLiteral("rcbFontItalic") + KindSuffix[kind]; }

TNoticeFonts ReadNoticeFonts(const base::TCustomIniFile& ini, const QString& section)
{
    TNoticeFonts fonts;
    for (int i = 0; i < 3; ++i) {
        // Missing keys give size 0, an empty name, italic off, and bold on only for kind Jmeno.
        fonts.Size[i] = IndexAtLeastZero(ini, section, FontSizeKey(i));
        fonts.Name[i] = ini.ReadString(section, FontNameKey(i), QString());
        fonts.Bold[i] = ini.ReadBool(section, FontBoldKey(i), i == TNoticeFonts::Jmeno);
        fonts.Italic[i] = ini.ReadBool(section, FontItalicKey(i), false);
    }
    return fonts;
}

void WriteNoticeFonts(base::TCustomIniFile& ini, const QString& section, const TNoticeFonts& fonts)
{
    // Keys are written grouped by property: all three sizes, then names, then bold flags, then
    // italic flags.
    for (int i = 0; i < 3; ++i)
        ini.WriteInteger(section, FontSizeKey(i), fonts.Size[i]);
    for (int i = 0; i < 3; ++i)
        WritePlain(ini, section, FontNameKey(i), fonts.Name[i]);
    for (int i = 0; i < 3; ++i)
        ini.WriteBool(section, FontBoldKey(i), fonts.Bold[i]);
    for (int i = 0; i < 3; ++i)
        ini.WriteBool(section, FontItalicKey(i), fonts.Italic[i]);
}

// Example: {x, "y z", "a|b"} gives x|"y z"|"a|b". A double quote inside an item is doubled within
// its quotes.
QString JoinDelimited(const QStringList& items)
{
    // A single empty item is written as "" because an empty value would read back as no items at
    // all.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& item : items) {
        if (NeedsQuotes(item))
            parts.append(QLatin1Char('"') + QString(item).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                         + QLatin1Char('"'));
        else
            parts.append(item);
    }
    return parts.join(QLatin1Char('|'));
}

// Reads JoinDelimited's form. Items are separated by '|', and blanks around a separator are
// skipped. A quoted item keeps its blanks and '|', and each doubled quote inside becomes one.
QStringList SplitDelimited(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // outside double quotes every control character separates items, NUL
    // too (a stored list never holds one unquoted): each pass of the loop
    // takes at least one character
    const auto blank = [&](qsizetype i) { return i < n && text.at(i).unicode() <= 0x20; };
    // Leading blanks are skipped. Text made only of blanks gives an empty list.
    while (blank(p))
        ++p;
    while (p < n) {
        QString item;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one literal quote character.
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // An unclosed quote takes the rest of the text as its item.
                item += text.at(p++);
            }
            // anything up to the next delimiter after a closed quote is dropped
            while (p < n && text.at(p).unicode() > 0x20 && text.at(p) != QLatin1Char('|'))
                ++p;
        } else {
            const qsizetype start = p;
            // An unquoted item ends at any blank or control character as well as at '|'. "a b|c"
            // gives a, b and c.
            while (p < n && text.at(p).unicode() > 0x20 && text.at(p) != QLatin1Char('|'))
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (blank(p))
            ++p;
        // Only a '|' that is the very last character adds a final empty item: "a|" gives a and an
        // empty item. With "a| " the blank is skipped and no empty item is added.
        if (p < n && text.at(p) == QLatin1Char('|')) {
            if (p + 1 == n)
                items.append(QString());
            do
                ++p;
            while (blank(p));
        }
    }
    return items;
}

// Returns the first problem found, in this order: a character outside Windows-1250, a line break,
// a length over StoredValueLimit. An empty result means the text can be stored.
QString StoredTextProblem(const QString& text)
{
    const qsizetype bad = base::FirstUnencodable(text, base::TCodePage::Windows1250);
    if (bad >= 0)
        return QStringLiteral("Znak \"%1\" nelze uložit (kódování Windows-1250).").arg(text.at(bad));
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return QStringLiteral("Text nesmí obsahovat konec řádku.");
    // The length is counted in characters of the text as it is, before any encoding.
    if (text.size() > StoredValueLimit)
        return QStringLiteral("Text je delší než %1 znaků.").arg(StoredValueLimit);
    return QString();
}

QString StoredListProblem(const QStringList& items)
{
    for (const QString& item : items) {
        const qsizetype bad = base::FirstUnencodable(item, base::TCodePage::Windows1250);
        if (bad >= 0)
            return QStringLiteral("Znak \"%1\" nelze uložit (kódování Windows-1250).").arg(item.at(bad));
    }
    // The limit applies to the joined value, quotes and separators included. Items "a b" and "c"
    // join to "a b"|c, which is 7 characters.
    const qsizetype length = JoinDelimited(items).size();
    if (length > StoredValueLimit)
        return QStringLiteral("Seznam je po uložení delší než %1 znaků: má %2 znaků, o %3 více.")
            .arg(StoredValueLimit)
            .arg(length)
            .arg(length - StoredValueLimit);
    return QString();
}

// Fields are checked in a fixed order (texts, then lists, then picture file names), and only the
// first problem is returned, together with the name of the control it belongs to. Picture problems
// carry no control name. An empty result means the notice can be saved.
TNoticeProblem FindNoticeProblem(const TNotice& n)
{
    struct TText {
        const char* control;
        QString caption;
        const QString* text;
    };
    const TText texts[] = {
        {"reJmeno", QStringLiteral("Jméno"), &n.Jmeno},
        {"reDodatek", QStringLiteral("Dodatek ke jménu"), &n.Dodatek},
        {"rcbTypOznameni", QStringLiteral("Typ oznámení"), &n.TypOznameni},
        {"rcbVers", QStringLiteral("Verš"), &n.Vers},
        {"rcbZemrel", QStringLiteral("Zemřel(a)"), &n.Zemrel},
        {"reUmrti", QStringLiteral("Datum úmrtí"), &n.Umrti},
        {"reVek", QStringLiteral("Věk"), &n.Vek},
        {"reZemrel", QStringLiteral("Další řádek"), &n.ZemrelDalsi},
        {"rcbRozlouceni", QStringLiteral("Poslední rozloučení"), &n.Rozlouceni},
        {"reDatumRozlouceni", QStringLiteral("Datum rozloučení"), &n.DatumRozlouceni},
        {"reCasRozlouceni", QStringLiteral("Čas rozloučení"), &n.CasRozlouceni},
        {"rcbMistoRozlouceni", QStringLiteral("Místo obřadu"), &n.MistoRozlouceni},
        {"rcbJmenem", QStringLiteral("Jménem pozůstalých"), &n.Jmenem},
        {"rcbOstatni", QStringLiteral("Ostatní"), &n.Ostatni},
    };
    for (const TText& t : texts) {
        const QString problem = StoredTextProblem(*t.text);
        if (!problem.isEmpty())
            return {QString::fromLatin1(t.control), t.caption + QStringLiteral(": ") + problem, QString()};
    }
    struct TList {
        const char* control;
        QString caption;
        const QStringList* list;
    };
    const TList lists[] = {
        {"rlbOsloveni", QStringLiteral("Oslovení"), &n.Osloveni},
        {"rmPozustali1", QStringLiteral("Pozůstalí (1. sloupec)"), &n.Pozustali[0]},
        {"rmPozustali2", QStringLiteral("Pozůstalí (2. sloupec)"), &n.Pozustali[1]},
        {"rmPozustali3", QStringLiteral("Pozůstalí (3. sloupec)"), &n.Pozustali[2]},
    };
    for (const TList& l : lists) {
        const QString problem = StoredListProblem(*l.list);
        if (!problem.isEmpty()) {
            // a name with a blank is stored in quotes, so nine names of 27
            // characters already take more than 255
            const QString advice = l.list == &n.Osloveni ? QString()
                                                         : QStringLiteral("Zkraťte jména nebo část z nich napište do "
                                                                          "jiného sloupce.");
            return {QString::fromLatin1(l.control), l.caption + QStringLiteral(": ") + problem, advice};
        }
    }
    for (const TNoticePicture* picture : {&n.Obrazek, &n.Portret, &n.Pozadi}) {
        const QString problem = StoredTextProblem(picture->FileName);
        if (!problem.isEmpty())
            return {QString(), QStringLiteral("Název souboru obrázku: ") + problem, QString()};
    }
    return {};
}

QString NoticeProblem(const TNotice& n)
{
    // Only the message. It is empty when FindNoticeProblem finds nothing.
    return FindNoticeProblem(n).Text;
}

QString PictureHex(const QByteArray& bytes)
{
    // Two upper-case hex digits per byte. Bytes 0x0A and 0xFF give "0AFF".
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Accepts digits in either case and stops at the first pair holding a non-hex character. A single
// digit left at the end is ignored. For example, "0aFFzz" gives 0x0A 0xFF.
QByteArray PictureFromHex(const QString& hex)
{
    const auto digit = [](QChar c) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            return int(u - '0');
        if (u >= 'A' && u <= 'F')
            return int(u - 'A' + 10);
        if (u >= 'a' && u <= 'f')
            return int(u - 'a' + 10);
        return -1;
    };
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int h = digit(hex.at(i));
        const int l = digit(hex.at(i + 1));
        if (h < 0 || l < 0)
            break;
        bytes.append(char(h * 16 + l));
    }
    return bytes;
}

// With longs, pictures go into longs and the INI holds only the keys Add returns. Without longs,
// they are written as hex digits. The order of the write calls sets the order of keys within each
// section.
void WriteNoticeIni(base::TRMemIniFile& ini, const TNotice& n, bool man, const QString& versionText,
                    const QDateTime& savedAt, TNoticeLongValues* longs)
{
    WritePlain(ini, SInfo, QStringLiteral("Version"), versionText);
    base::IniWriteDateTime(ini, SInfo, QStringLiteral("DateTime"), savedAt);
    ini.WriteBool(SInfo, QStringLiteral("EditMan"), man);
    // the guard's places; their lines do not count in the guarded text
    ini.WriteString(SInfo, QStringLiteral("FileSize"), QString());
    ini.WriteString(SInfo, QStringLiteral("FileCRC"), QString());

    // The same flag drives all three pictures: either each is written as hex, or each is left
    // empty for the pass at the end.
    WritePicture(ini, PictureKeys[0], n.Obrazek, longs != nullptr);
    ini.WriteBool(SObrazek, QStringLiteral("rcbZamenit"), n.Zamenit);
    ini.WriteInteger(SObrazek, QStringLiteral("rcbTypRamecku"), n.TypRamecku);
    WritePicture(ini, PictureKeys[1], n.Portret, longs != nullptr);
    ini.WriteBool(SPortret, QStringLiteral("rcbProhodit"), n.Prohodit);
    WritePicture(ini, PictureKeys[2], n.Pozadi, longs != nullptr);
    ini.WriteBool(SPozadi, QStringLiteral("rcbJasPozadi"), n.JasPozadi);
    ini.WriteInteger(SPozadi, QStringLiteral("sbJasPozadi"), n.SbJasPozadi);

    ini.WriteStringS(SZakladni, QStringLiteral("reJmeno"), n.Jmeno);
    ini.WriteStringS(SZakladni, QStringLiteral("reDodatek"), n.Dodatek);
    ini.WriteStringS(SZakladni, QStringLiteral("rcbTypOznameni"), n.TypOznameni);
    ini.WriteStringS(SZakladni, QStringLiteral("rcbVers"), n.Vers);
    WriteList(ini, SOsloveni, QStringLiteral("rlbOsloveni"), n.Osloveni);
    ini.WriteBool(SOsloveni, QStringLiteral("rcbPan"), n.Pan);

    ini.WriteStringS(SZemrel, QStringLiteral("rcbZemrel"), n.Zemrel);
    ini.WriteBool(SZemrel, QStringLiteral("rcbUmrtiDne"), n.UmrtiDne);
    WritePlain(ini, SZemrel, QStringLiteral("reUmrti"), n.Umrti);
    ini.WriteBool(SZemrel, QStringLiteral("rcbNedozitych"), n.Nedozitych);
    WritePlain(ini, SZemrel, QStringLiteral("reVek"), n.Vek);
    ini.WriteStringS(SZemrel, QStringLiteral("reZemrel"), n.ZemrelDalsi);

    ini.WriteStringS(SRozlouceni, QStringLiteral("rcbRozlouceni"), n.Rozlouceni);
    ini.WriteBool(SRozlouceni, QStringLiteral("rcbRozlouceniDne"), n.RozlouceniDne);
    WritePlain(ini, SRozlouceni, QStringLiteral("reDatumRozlouceni"), n.DatumRozlouceni);
    WritePlain(ini, SRozlouceni, QStringLiteral("reCasRozlouceni"), n.CasRozlouceni);
    ini.WriteInteger(SRozlouceni, QStringLiteral("rcbTypHod"), n.TypHod);
    ini.WriteStringS(SRozlouceni, QStringLiteral("rcbMistoRozlouceni"), n.MistoRozlouceni);
    ini.WriteInteger(SRozlouceni, QStringLiteral("reCasRozlouceniFormat"), n.CasRozlouceniFormat);

    ini.WriteStringS(SPozustali, QStringLiteral("rcbJmenem"), n.Jmenem);
    for (int i = 0; i < 3; ++i)
        WriteList(ini, SPozustali, QStringLiteral("rmPozustali%1").arg(i + 1), n.Pozustali[i]);
    ini.WriteStringS(SPozustali, QStringLiteral("rcbOstatni"), n.Ostatni);

    WriteNoticeFonts(ini, SPismo, n.Fonts);
    WritePlain(ini, STisk, QStringLiteral("rcbJazyk"), n.Jazyk);

    // The picture keys are filled only after every other value has been written, because the pass
    // works on the lines the INI holds now.
    if (longs)
        PutPictureStandIns(ini, n, *longs);
    // Size and CRC are computed last, over the finished INI together with longs, and written into
    // the places kept at the start.
    QString size, crc;
    NoticeTextSizeCrc(&ini, size, crc, longs);
    ini.WriteString(SInfo, QStringLiteral("FileSize"), size);
    ini.WriteString(SInfo, QStringLiteral("FileCRC"), crc);
}

TNotice ReadNoticeIni(const base::TRMemIniFile& ini, bool man, bool useDefaults, const TNoticeLongValues* longs)
{
    TNotice n;
    n.Obrazek = ReadPicture(ini, PictureKeys[0], longs);
    n.Portret = ReadPicture(ini, PictureKeys[1], longs);
    n.Pozadi = ReadPicture(ini, PictureKeys[2], longs);
    n.Zamenit = ini.ReadBool(SObrazek, QStringLiteral("rcbZamenit"), false);
    // Values are brought into range: TypRamecku 0 to 22, SbJasPozadi 0 to 255, TypHod 0 to 4. For
    // example, a TypRamecku of 30 reads as 22, and a sbJasPozadi of -4 reads as 0.
    n.TypRamecku = std::min(IndexAtLeastZero(ini, SObrazek, QStringLiteral("rcbTypRamecku")), 22);
    n.Prohodit = ini.ReadBool(SPortret, QStringLiteral("rcbProhodit"), false);
    n.JasPozadi = ini.ReadBool(SPozadi, QStringLiteral("rcbJasPozadi"), false);
    n.SbJasPozadi = std::clamp(ini.ReadInteger(SPozadi, QStringLiteral("sbJasPozadi"), 0), 0, 255);

    n.Jmeno = ini.ReadStringS(SZakladni, QStringLiteral("reJmeno"), QString());
    n.Dodatek = ini.ReadStringS(SZakladni, QStringLiteral("reDodatek"), QString());
    n.TypOznameni = ini.ReadStringS(SZakladni, QStringLiteral("rcbTypOznameni"), QString());
    n.Vers = ini.ReadStringS(SZakladni, QStringLiteral("rcbVers"), QString());
    n.Osloveni = ReadList(ini, SOsloveni, QStringLiteral("rlbOsloveni"));
    // When absent, Pan, UmrtiDne and RozlouceniDne default to true. The other flags default to
    // false.
    n.Pan = ini.ReadBool(SOsloveni, QStringLiteral("rcbPan"), true);

    n.Zemrel = ini.ReadStringS(SZemrel, QStringLiteral("rcbZemrel"), QString());
    n.UmrtiDne = ini.ReadBool(SZemrel, QStringLiteral("rcbUmrtiDne"), true);
    // Umrti, Vek, the farewell date and time, and Jazyk use ReadString, matching WritePlain on the
    // write side. Free texts use the S variants, matching WriteStringS.
    n.Umrti = ini.ReadString(SZemrel, QStringLiteral("reUmrti"), QString());
    n.Nedozitych = ini.ReadBool(SZemrel, QStringLiteral("rcbNedozitych"), false);
    n.Vek = ini.ReadString(SZemrel, QStringLiteral("reVek"), QString());
    n.ZemrelDalsi = ini.ReadStringS(SZemrel, QStringLiteral("reZemrel"), QString());

    n.Rozlouceni = ini.ReadStringS(SRozlouceni, QStringLiteral("rcbRozlouceni"), QString());
    n.RozlouceniDne = ini.ReadBool(SRozlouceni, QStringLiteral("rcbRozlouceniDne"), true);
    n.DatumRozlouceni = ini.ReadString(SRozlouceni, QStringLiteral("reDatumRozlouceni"), QString());
    n.CasRozlouceni = ini.ReadString(SRozlouceni, QStringLiteral("reCasRozlouceni"), QString());
    n.TypHod = std::min(IndexAtLeastZero(ini, SRozlouceni, QStringLiteral("rcbTypHod")), 4);
    n.MistoRozlouceni = ini.ReadStringS(SRozlouceni, QStringLiteral("rcbMistoRozlouceni"), QString());
    // Any format other than 2 or 5, including a missing one, becomes 5.
    n.CasRozlouceniFormat = ini.ReadInteger(SRozlouceni, QStringLiteral("reCasRozlouceniFormat"), 5);
    if (n.CasRozlouceniFormat != 2 && n.CasRozlouceniFormat != 5)
        n.CasRozlouceniFormat = 5;

    n.Jmenem = ini.ReadStringS(SPozustali, QStringLiteral("rcbJmenem"), QString());
    for (int i = 0; i < 3; ++i)
        n.Pozustali[i] = ReadList(ini, SPozustali, QStringLiteral("rmPozustali%1").arg(i + 1));
    n.Ostatni = ini.ReadStringS(SPozustali, QStringLiteral("rcbOstatni"), QString());

    n.Fonts = ReadNoticeFonts(ini, SPismo);
    n.Jazyk = ini.ReadString(STisk, QStringLiteral("rcbJazyk"), QString());

    // notices of the old program put the death line's opening word in the
    // template; it now belongs to the text
    if (!useDefaults) {
        // A missing Version key counts as the current program's version.
        const QString version = ini.ReadString(SInfo, QStringLiteral("Version"), ProgramVersionText());
        const QString joined = n.Zemrel.trimmed() + n.Umrti.trimmed() + n.Vek.trimmed();
        // For a notice of version 1.00 or older, a man's Zemrel "X" becomes "Zemřel X". When
        // Zemrel, Umrti and Vek are all blank, nothing is added.
        if (VersionTextToNumber(version) <= 1.00L && !base::IsZeroOrBlank(joined))
            n.Zemrel = (man ? QStringLiteral("Zemřel ") : QStringLiteral("Zemřela ")) + n.Zemrel;
    }
    return n;
}

QString CheckNoticeIni(const base::TRMemIniFile& ini, bool man, const TNoticeLongValues* longs)
{
    // Checks in order: version not newer than the program, sex not swapped, size, then CRC. The
    // first failure's message is returned, or an empty string when everything passes.
    const QString version = ini.ReadString(SInfo, QStringLiteral("Version"), ProgramVersionText());
    if (VersionTextToNumber(version) > ProgramVersionNumber())
        return QStringLiteral("Neplatná verze úmrtního oznámení");
    // only a notice that says it is the other sex's is swapped; one that says
    // neither is damaged, as its size or CRC tells
    const int editMan = ini.ReadInteger(SInfo, QStringLiteral("EditMan"), -1);
    if ((editMan == 0 || editMan == 1) && editMan != (man ? 1 : 0))
        return QStringLiteral("Neplatný typ úmrtního oznámení (záměna Muž <-> Žena)");
    QString size, crc;
    // The guard is computed the same way WriteNoticeIni computed it, and is compared with the
    // stored FileSize and FileCRC values as text.
    NoticeTextSizeCrc(&ini, size, crc, longs);
    if (ini.ReadString(SInfo, QStringLiteral("FileSize"), QString()) != size)
        return QStringLiteral("Nesouhlasí velikost souboru s úmrtním oznámením");
    if (ini.ReadString(SInfo, QStringLiteral("FileCRC"), QString()) != crc || editMan != (man ? 1 : 0))
        return QStringLiteral("Nesouhlasí CRC souboru s úmrtním oznámením");
    return QString();
}

bool SaveNoticeData(const QString& fileName, const TNotice& notice, bool man, QString& error)
{
    // A notice FindNoticeProblem objects to is refused before any file is touched.
    error = NoticeProblem(notice);
    if (!error.isEmpty())
        return false;
    try {
        // an empty INI file: the old file is not read and stays until the
        // new one replaces it whole
        base::TRMemIniFile ini(base::CfgWorkDir + base::RandomName8() + QStringLiteral(".$$$"));
        // The memory INI starts empty, so only the values WriteNoticeIni writes reach the file.
        ini.Clear();
        // the pictures' digits are made while the file is written
        TNoticeLongValues longs;
        WriteNoticeIni(ini, notice, man, ProgramVersionText(), QDateTime::currentDateTime(), &longs);
        // reason starts as the path-not-found text, which is what an empty fileName reports, since
        // SaveWholeFile is then never called.
        QString reason = platform::FileErrorReason(platform::ErrPathNotFound);
        if (fileName.isEmpty() || !platform::SaveWholeFile(fileName, NoticeFileContent(ini, longs), &reason)) {
            error = QStringLiteral("Nelze zapsat soubor \"%1\" (%2)").arg(fileName, reason);
            return false;
        }
    } catch (const base::EIniFileException& e) {
        // INI errors come back in error instead of propagating. The result says whether the file
        // was written.
        error = e.Message();
        return false;
    }
    return true;
}

TNoticeLoad LoadNoticeData(const QString& fileName, bool man, bool skipChecks, TNotice& notice, QString& error,
                           std::unique_ptr<base::TRMemIniFile>* document)
{
    error.clear();
    // skipChecks skips both this existence test and CheckNoticeIni.
    if (!skipChecks && !QFileInfo::exists(platform::ResolvePath(fileName))) {
        error = QStringLiteral("Soubor s úmrtním oznámením nebyl nalezen");
        return TNoticeLoad::Missing;
    }
    // read in pieces: a photo's digits never stand in memory as text
    std::unique_ptr<base::TRMemIniFile> ini;
    try {
        ini = std::make_unique<base::TRMemIniFile>(base::CfgWorkDir + base::RandomName8() + QStringLiteral(".$$$"));
    } catch (const base::EIniFileException& e) {
        error = e.Message();
        return TNoticeLoad::Unreadable;
    }
    // The memory INI takes the notice's file name before the text is read into it.
    ini->Rename(fileName, false);
    TNoticeLongValues longs;
    int code = 0;
    // IsPictureKey tells the reader which values go into longs instead of the INI.
    if (ReadNoticeText(fileName, *ini, longs, IsPictureKey, &code) == platform::TReadResult::Failed) {
        error = QStringLiteral("Nelze přečíst soubor \"%1\" (%2)").arg(fileName, platform::FileErrorReason(code));
        return TNoticeLoad::Unreadable;
    }
    if (!skipChecks) {
        error = CheckNoticeIni(*ini, man, &longs);
        if (!error.isEmpty())
            return TNoticeLoad::Refused;
    }
    // notice is assigned only on this path. On every other result it is left as it was.
    notice = ReadNoticeIni(*ini, man, false, &longs);
    // When document is given, the caller receives the INI as read, together with ownership of it.
    if (document)
        *document = std::move(ini);
    return TNoticeLoad::Loaded;
}

QString ProposedNoticeFileName(const QString& jmeno, const QString& umrti)
{
    // Example: jmeno "X" and umrti "U" give "X (U).qle" before ReplaceFileNameChars. When either
    // is blank, only the trimmed name is used, with no extension.
    QString name = jmeno.trimmed();
    if (!name.isEmpty() && !umrti.trimmed().isEmpty())
        name += QStringLiteral(" (") + umrti.trimmed() + QStringLiteral(").qle");
    return ReplaceFileNameChars(name);
}

QString WithNoticeExtension(const QString& name)
{
    return base::WithExtension(name, NoticeExtension);
}

} // namespace notice
