// What an installation ships (data/, made into the build's data folder) and
// the routines that read it: help lines, the maker's settings, pictures and
// icon, the guarded translation file.
#include "notice/QlHelpers.h"
#include "notice/QlMainForm.h"
#include "notice/QlNoticeFile.h"
#include "notice/QlParam.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"
#include "base/RaKey.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaUserFile.h"
#include "ui/RaCombo.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaProgramFiles.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/SourceDir.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Callers append relative paths directly, so the value must end in a separator.
QString SourceRoot()
{
    return testing_support::SourceDir();
}

// The build's data folder, beside the tests' folder.
QString BuiltData()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../data/");
}

// A missing or unreadable file gives an empty array, which then fails the comparison that uses it
// instead of aborting.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The help lines of the source, by key; a malformed line fails the test.
QMap<QString, QString> SourceHelpLines()
{
    // Lines starting with # and blank lines are skipped; every other line is a key, one space,
    // then the help text.
    QMap<QString, QString> lines;
    const QString text = QString::fromUtf8(ReadAll(SourceRoot() + QStringLiteral("data/src/helplines.txt")));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        // Without a space indexOf gives -1, so left(-1) and mid(0) both return the whole line, and
        // the one-to-three check below fails.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString key = line.left(blank);
        const QString help = line.mid(blank + 1);
        bool encodable = false;
        // ToCp1250 reports through encodable whether every character of the help text has a
        // Windows-1250 byte.
        base::ToCp1250(help, &encodable);
        EXPECT_TRUE(blank >= 1 && blank <= 3) << "key of one to three characters: " << line;
        EXPECT_LE(help.size(), 80) << line;
        EXPECT_TRUE(encodable) << line;
        // A repeated key fails, and the later text then replaces the earlier one in the map.
        EXPECT_FALSE(lines.contains(key)) << "key twice: " << key;
        lines.insert(key, help);
    }
    return lines;
}

// The help keys a line of code sets: the short texts of a line that names a
// help key or keyword.
QStringList HelpKeysOfLine(const QString& line)
{
    // Only lines containing HelpKey are read; SetHelpKeyword matches too. Every quoted literal of
    // one to three characters without a quote or backslash counts, unless it is blank.
    QStringList keys;
    if (!line.contains(QLatin1String("HelpKey")))
        return keys;
    // Static so the expression is compiled once for all lines of all files.
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\\\]{1,3})\""));
    for (const QRegularExpressionMatch& m : literal.globalMatch(line))
        if (!m.captured(1).trimmed().isEmpty())
            keys.append(m.captured(1));
    return keys;
}

// Every help key the code of the forms sets, with where it is set.
QMap<QString, QString> HelpKeysOfTheCode()
{
    QMap<QString, QString> keys;
    // Walks .cpp and .h files directly in each of the three folders; subfolders are not entered.
    for (const char* folder : {"ui", "notice", "setup"}) {
        QDirIterator it(SourceRoot() + QString::fromLatin1(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QStringList lines = QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i)
                for (const QString& key : HelpKeysOfLine(lines.at(i)))
                    keys.insert(key, QFileInfo(path).fileName() + QLatin1Char(':') + QString::number(i + 1));
        }
    }
    return keys;
}

quint32 ZlibRegister(const QByteArray& bytes)
{
    // zlib's crc32 from a zero start returns the inverted register, so XOR with all ones gives the
    // register value, the form the NoticeTextSizeCrc test expects after "$".
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))) ^ 0xFFFFFFFFu;
}

} // namespace

TEST(DataTest, HelpKeysAreFoundInTheirLines)
{
    struct TCase {
        const char* line;
        QStringList keys;
    } cases[] = {
        {"    reJmeno->HelpKey = QStringLiteral(\"I01\");", {QStringLiteral("I01")}},
        {"    rcbPan->HelpKey = man ? QStringLiteral(\"I14\") : QStringLiteral(\"I15\");",
         {QStringLiteral("I14"), QStringLiteral("I15")}},
        {"    SetHelpKeyword(rsgTypMuz, QStringLiteral(\"A02\"));", {QStringLiteral("A02")}},
        {"    field->HelpKey = QStringLiteral(\"Celá věta nápovědy\");", {}},
        {"    label->setText(QStringLiteral(\"A01\"));", {}},
    };
    // The cases cover one key, two keys in a conditional, SetHelpKeyword, a literal too long to be
    // a key, and a short literal on a line without HelpKey.
    for (const TCase& c : cases)
        EXPECT_EQ(HelpKeysOfLine(QString::fromUtf8(c.line)), c.keys) << c.line;
}

TEST(DataTest, EveryHelpKeyOfTheFormsHasAHelpLine)
{
    const QMap<QString, QString> lines = SourceHelpLines();
    ASSERT_FALSE(lines.isEmpty());
    // Every key the code sets must have a source help line; the failure names the file and line
    // that set it.
    const QMap<QString, QString> keys = HelpKeysOfTheCode();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        EXPECT_TRUE(lines.contains(it.key())) << "no help line for \"" << it.key() << "\" set at "
                                              << it.value();
}

TEST(DataTest, TheShippedHelpLinesFileAnswersEveryKey)
{
    const QMap<QString, QString> lines = SourceHelpLines();
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray built = ReadAll(BuiltData() + QStringLiteral("MVQuelo.hlw"));
    // The built file holds one 85-byte record per source help line, so its size is 85 times the
    // number of lines.
    ASSERT_EQ(built.size(), 85 * lines.size());
    dir.Write(QStringLiteral("MVQuelo.hlw"), built);
    // Opened under HelpLinesKey; the end of the test closes the file and removes the key's entry.
    base::OpenKeyedFile85(HelpLinesFile, HelpLinesKey, dir.File(QStringLiteral("MVQuelo.hlw")));
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        EXPECT_EQ(HintFromHelpKey(QString(), it.key()), it.value().trimmed()) << it.key();
    HelpLinesFile.Close();
    base::Delswap(HelpLinesKey);
}

TEST(DataTest, EveryShippedFileReachesTheBuild)
{
    // Only files directly under data/ are walked; each must reach the build byte for byte.
    QDirIterator it(SourceRoot() + QStringLiteral("data"), QDir::Files);
    int copied = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        EXPECT_EQ(ReadAll(BuiltData() + it.fileName()), ReadAll(source)) << it.fileName();
        ++copied;
    }
    EXPECT_GE(copied, 4) << "background, logo and the icon in two forms";
    // These files are present in the build only, so only their existence is checked.
    for (const char* made : {"mvquelo.mnu", "MVQuelo.hlw", "vyrobce.ini", "mivo.sys", "MVQuelo.ini", "MVQuelo.lng"})
        EXPECT_TRUE(QFile::exists(BuiltData() + QString::fromLatin1(made))) << made;
}

// The shipped notice parameters: every phrase grid for a man and a woman,
// in Windows-1250 with CR LF, read by the parameters form; the shipped
// translation file passes its guard and offers its language.
TEST(DataTest, TheShippedParametersAndTranslationFiles)
{
    const QByteArray ini = ReadAll(BuiltData() + QStringLiteral("MVQuelo.ini"));
    EXPECT_TRUE(ini.startsWith("[Main]\r\n")) << "CR LF";
    EXPECT_TRUE(base::FromCp1250(ini).contains(QStringLiteral("Zemřela náhle a nečekaně"))) << "Windows-1250";
    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
    // The parameters form and the translation guard read from this temp program folder, which
    // holds the shipped ini and lng.
    base::CfgProgramDir = dir.Path();
    dir.Write(QStringLiteral("MVQuelo.ini"), ini);
    dir.Write(QStringLiteral("MVQuelo.lng"), ReadAll(BuiltData() + QStringLiteral("MVQuelo.lng")));
    CreateNoticeParametersForm();
    // Every phrase grid the form knows must be filled with at least three lines from the shipped
    // file.
    for (const QString& grid : PhraseGridNames())
        EXPECT_GE(frmQlParam->GridLines(grid).size(), 3) << grid;
    EXPECT_TRUE(frmQlParam->rcbJazyk->isEnabled());
    // An index of at least 1 puts the language after the list's first item.
    EXPECT_GE(frmQlParam->rcbJazyk->findText(QStringLiteral("Slovenčina")), 1);
    EXPECT_EQ(frmQlParam->FontName[1]->Text(), QStringLiteral("Times New Roman"));
    FreeNoticeParametersForm();
    // The translation file opens only when it passes its guard; a null result fails here.
    const std::unique_ptr<base::TRMemIniFile> lng = OpenGuardedLanguageFile();
    ASSERT_NE(lng, nullptr);
    EXPECT_EQ(lng->ReadStringS(QStringLiteral("Slovenčina"), QStringLiteral("dne"), QString()), QStringLiteral("dňa"));
    for (const char* picture : {"kriz.png", "svicka.png", "vetev.png"})
        EXPECT_FALSE(QImage(BuiltData() + QStringLiteral("OBRAZKY/") + QString::fromLatin1(picture)).isNull()) << picture;
    EXPECT_TRUE(ui.boxes.empty());
}

// A fresh installation's password items answer to the default password,
// the administrator's too.
TEST(DataTest, TheShippedUserFileIsValidWithTheDefaultPasswords)
{
    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
    base::CfgProgramDir = dir.Path();
    dir.Write(QStringLiteral("mivo.sys"), ReadAll(BuiltData() + QStringLiteral("mivo.sys")));
    // The shipped user file holds two valid records.
    EXPECT_EQ(base::ValidUserRecordCount(), 2);
    ui.promptAnswers = {{platform::IdOk, base::UserDefaultPassword, 1}};
    EXPECT_TRUE(base::CheckPassword(QStringLiteral("TISK"), QString(), 0, true, false));
    // The F12 answer with no password comes first, and the default password answered after it
    // still passes the check.
    ui.promptAnswers = {{platform::IdOk, QString(), base::PromptKeyF12}, {platform::IdOk, base::UserDefaultPassword, 1}};
    EXPECT_TRUE(base::CheckPassword(QStringLiteral("TISK"), QString(), 0, true, false));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(DataTest, MakerSettingsOfTheShippedFile)
{
    const QByteArray bytes = ReadAll(BuiltData() + QStringLiteral("vyrobce.ini"));
    EXPECT_TRUE(base::FromCp1250(bytes).contains(QStringLiteral("Údaje výrobce"))) << "Windows-1250";
    // Checks both the CR LF line ends and the Firma key right after a section header.
    EXPECT_TRUE(bytes.contains("]\r\nFirma=")) << "CR LF";
    const ui::TMakerSettings maker = ui::ReadMakerSettings(BuiltData() + QStringLiteral("vyrobce.ini"));
    EXPECT_EQ(maker.Company, QStringLiteral("Mivo COMPUTERS s.r.o."));
    EXPECT_EQ(maker.Address, QStringLiteral("Hradov"));
    EXPECT_EQ(maker.Mail, QStringLiteral("info@mivo.example"));
    EXPECT_EQ(maker.Web, QStringLiteral("https://www.mivo.example/"));
    EXPECT_EQ(maker.ProductWeb, QStringLiteral("https://www.mivo.example/quelo/"));
    EXPECT_EQ(maker.SupportMail, QStringLiteral("podpora@mivo.example"));

    // MakerText reads from ShippedFilesFolder; the TRestore puts the folder back at scope end.
    TRestore<QString> folder(ui::ShippedFilesFolder);
    ui::ShippedFilesFolder = BuiltData();
    // The web line is shown without its scheme and trailing slash.
    EXPECT_EQ(ui::TFrmMnu::MakerText(),
              QStringLiteral("Mivo COMPUTERS s.r.o.\nHradov\ninfo@mivo.example\nwww.mivo.example"));
}

TEST(DataTest, MakerSettingsOfAnotherFileAndTheDefaults)
{
    TTempDir dir;
    TRestore<QString> folder(ui::ShippedFilesFolder);
    ui::ShippedFilesFolder = dir.Path();
    // With no file in the folder, every value is its default.
    EXPECT_EQ(TMakerAddresses::SupportMail(), QStringLiteral("podpora@mivo.example")) << "no file: the defaults";
    // Written with an upper-case name, yet the settings are found, so the lookup does not depend
    // on the name's case.
    dir.WriteClosed(QStringLiteral("VYROBCE.INI"),
              base::ToCp1250(QStringLiteral("[Vyrobce]\r\nFirma=Pohřební služba Klid\r\nMail=  \r\n"
                                            "Web=https://klid.example/pohreb/\r\n")));
    EXPECT_EQ(ui::TFrmMnu::MakerText(),
              QStringLiteral("Pohřební služba Klid\nHradov\ninfo@mivo.example\nklid.example/pohreb"))
        << "a blank or missing value keeps its default";
    // Only Web was given, so the product web and the mail keep their defaults.
    EXPECT_EQ(TMakerAddresses::MakerWeb(), QStringLiteral("https://klid.example/pohreb/"));
    EXPECT_EQ(TMakerAddresses::ProductWeb(), QStringLiteral("https://www.mivo.example/quelo/"));
    EXPECT_EQ(TMakerAddresses::MakerMail(), QStringLiteral("info@mivo.example"));
}

TEST(DataTest, TheMenuWindowShowsTheShippedPictures)
{
    TTempDir dir;
    TRestore<QString> folder(ui::ShippedFilesFolder);
    ui::ShippedFilesFolder = BuiltData();
    {
        ui::TFrmMnu form;
        form.DoCreate();
        EXPECT_EQ(form.MivoBack->Picture().size(), QSize(1600, 1000)) << "tall enough to stay as it is";
        EXPECT_EQ(form.Image1->Picture().size(), QSize(414, 164));
    }
    // An empty folder gives the drawn background and logo.
    ui::ShippedFilesFolder = dir.Path();
    {
        ui::TFrmMnu form;
        form.DoCreate();
        EXPECT_EQ(form.MivoBack->Picture().size(), QSize(64, 150)) << "the drawn background, tiled";
        EXPECT_EQ(form.Image1->Picture().size(), QSize(207, 82)) << "the drawn logo";
    }
    dir.Write(QStringLiteral("mivologo.png"), "not a picture");
    ui::TFrmMnu form;
    form.DoCreate();
    // A logo file that is no picture falls back to the drawn logo too.
    EXPECT_EQ(form.Image1->Picture().size(), QSize(207, 82)) << "an unreadable picture gives the drawn one";
}

TEST(DataTest, TheProgramIconHasEverySize)
{
    TRestore<QString> folder(ui::ShippedFilesFolder);
    ui::ShippedFilesFolder = BuiltData();
    // The icon built from the shipped images must offer each of these sizes.
    const QList<QSize> sizes = ui::ProgramIconFrom(ui::ReadProgramIconImages()).availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(256, 256)})
        EXPECT_TRUE(sizes.contains(size)) << size.width();
}

TEST(DataTest, TheProgramIconIsInstalledOnceRead)
{
    // The current icon is saved and cleared, so the check sees only what this call installs; it is
    // put back before the checks.
    const QIcon saved = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(QIcon());
    TRestore<QString> folder(ui::ShippedFilesFolder);
    ui::ShippedFilesFolder = BuiltData();
    ui::InstallProgramIcon();
    // The icon may appear only after events run, so events are processed for up to ten seconds
    // until it is set.
    QDeadlineTimer deadline(10000);
    while (QGuiApplication::windowIcon().isNull() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    QGuiApplication::setWindowIcon(saved);
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

TEST(DataTest, NoProgramIconWithoutItsFiles)
{
    TTempDir dir;
    TRestore<QString> folder(ui::ShippedFilesFolder);
    ui::ShippedFilesFolder = dir.Path();
    dir.Write(QStringLiteral("mvquelo.ico"), "not a picture");
    EXPECT_TRUE(ui::ReadProgramIconImages().isEmpty());
}

TEST(DataTest, NoticeTextSizeCrc)
{
    TTempDir dir;
    QString size = QStringLiteral("x"), crc = QStringLiteral("x");
    // A null file clears both outputs.
    NoticeTextSizeCrc(nullptr, size, crc);
    EXPECT_TRUE(size.isEmpty() && crc.isEmpty());
    const base::TRMemIniFile empty(dir.File(QStringLiteral("chybi.qle")));
    // A file that does not exist reads as empty and likewise clears both outputs.
    NoticeTextSizeCrc(&empty, size, crc);
    EXPECT_TRUE(size.isEmpty() && crc.isEmpty()) << "an empty text has no guard";

    // comments, blanks around "=" and the guard lines themselves do not count
    dir.Write(QStringLiteral("a.qle"), base::ToCp1250(QStringLiteral("[Main]\r\nFileSize=1\r\nA = ž\r\n; c\r\n\r\n"
                                                                     "FileCRC=$1\r\n[X]\r\nFileSize=2\r\nk=v\r\n")));
    const base::TRMemIniFile ini(dir.File(QStringLiteral("a.qle")));
    NoticeTextSizeCrc(&ini, size, crc);
    // The guarded bytes keep section headers and key=value pairs without blanks, with an empty
    // line after each section. Comments are dropped, as are FileSize and FileCRC of [Main], while
    // [X]'s FileSize is kept.
    const QByteArray guarded = base::ToCp1250(QStringLiteral("[Main]\r\nA=ž\r\n\r\n[X]\r\nFileSize=2\r\nk=v\r\n\r\n"));
    EXPECT_EQ(size, QString::number(guarded.size())) << "bytes of Windows-1250";
    // The CRC text is "$" followed by the upper-case hex of the register value.
    EXPECT_EQ(crc, QLatin1Char('$') + QString::number(ZlibRegister(guarded), 16).toUpper());
}

namespace {

// A translation file whose guard matches its content.
QByteArray GuardedLanguageFile(const QString& path)
{
    {
        base::TRMemIniFile ini(path);
        // Case-sensitive, so MAIN and Main stay separate sections and keys keep their exact
        // spelling.
        ini.SetCaseSensitive(true);
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("Verze"), QStringLiteral("1"));
        const QString processed = QStringLiteral("Zpracováno systémem");
        ini.WriteString(QStringLiteral("English"), processed, QStringLiteral("'ano'"));
        ini.WriteString(QStringLiteral("English"), QStringLiteral("Úmrtní oznámení"), QStringLiteral("'Death notice'"));
        ini.WriteString(QStringLiteral("Slovensky"), QStringLiteral("Úmrtní oznámení"), QStringLiteral("'Parte'"));
        ini.WriteString(QStringLiteral("MAIN"), processed, QStringLiteral("'ano'"));
        // Deutsch has only the upper-cased key and Slovensky only another key, so neither is
        // offered in the list below.
        ini.WriteString(QStringLiteral("Deutsch"), processed.toUpper(), QStringLiteral("'ja'"));
        ini.WriteString(QStringLiteral("Polski"), processed, QStringLiteral("'tak'"));
        // The guard is computed over the content and then written into Main; since the guard lines
        // do not count, writing them keeps it valid.
        QString size, crc;
        NoticeTextSizeCrc(&ini, size, crc);
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("FileSize"), size);
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("FileCRC"), crc);
        // Writes the file before the scope closes the ini, so the read after it sees the finished
        // bytes.
        ini.UpdateFile();
    }
    return ReadAll(path);
}

QStringList Items(const ui::TRComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

} // namespace

TEST(DataTest, FillLanguageListTakesOnlyAnIntactFile)
{
    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    ui::TRComboBox combo;
    // A stale item shows that the list is cleared before it is filled.
    combo.addItem(QStringLiteral("staré"));
    FillLanguageList(combo);
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("Česky")}) << "no translation file";

    const QByteArray file = GuardedLanguageFile(dir.File(QStringLiteral("MVQuelo.lng")));
    FillLanguageList(combo);
    // "MAIN" is the main section whatever its case; the key must match exactly
    EXPECT_EQ(Items(combo), (QStringList{QStringLiteral("Česky"), QStringLiteral("English"), QStringLiteral("Polski")}));

    // A leading comment and trailing empty lines leave the guarded bytes unchanged.
    dir.Write(QStringLiteral("MVQuelo.lng"), QByteArray("; přeloženo\r\n") + file + "\r\n\r\n");
    FillLanguageList(combo);
    EXPECT_EQ(combo.count(), 3) << "comments and empty lines leave the guard intact";

    QByteArray tampered = file;
    // One more character changes the size, so the guard fails on size alone.
    tampered.replace("Death", "Deaths");
    dir.Write(QStringLiteral("MVQuelo.lng"), tampered);
    FillLanguageList(combo);
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("Česky")}) << "size differs";
    tampered = file;
    // Same size with one character changed, so only the CRC can catch it.
    tampered.replace("Death", "Dearh");
    dir.Write(QStringLiteral("MVQuelo.lng"), tampered);
    FillLanguageList(combo);
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("Česky")}) << "same size, CRC differs";
    // A failed guard leaves the file on disk as it was written.
    EXPECT_EQ(ReadAll(dir.File(QStringLiteral("MVQuelo.lng"))), tampered) << "the file on disk stays";
}
