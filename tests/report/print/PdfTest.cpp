/*
 * Checks the path from a drawn job to a finished PDF: the small text builders (UTF-16 hex strings,
 * PDF dates, the document-information pdfmark, Ghostscript's argument list and status lines), the
 * PostScript page-origin shift, and whole conversions through the fake CUPS fixture and the loaded
 * Ghostscript library. Most tests share the global Printer() and base::CfgWorkDir. A job either
 * runs BeginDoc, drawing on Canvas() and EndDoc, or sets TempFileName and TargetFileName, calls
 * ConvertPostScriptToPdf and then ClearPrintToFile. Other tests cover temporary folders, group
 * ownership of the output (in a child process), choosing and loading the library, and what the
 * panels and error boxes show.
 */
#include "PrintFixture.h"

#include "base/RaCommon.h"
#include "base/RaCodePage.h"
#include "base/RaSettings.h"
#include "base/RaTempFiles.h"
#include "base/RaTextFile.h"
#include "base/RaWinVer.h"
#include "platform/RFile.h"
#include "platform/RSharedFile.h"
#include "platform/RFolderAccess.h"
#include "support/ChildProcess.h"
#include "support/FolderEntries.h"
#include "support/GroupCreationMask.h"
#include "support/GroupUsers.h"
#include "support/PdfTools.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>

using namespace report;
using testing_support::EntriesOf;
using testing_support::FilesIn;
using testing_support::PdfInfoField;
using testing_support::Queue;
using testing_support::RunTool;
using testing_support::WordPosition;

namespace {

// ---- texts and arguments ----------------------------------------------------------

TEST(PdfTextTest, UnicodeText)
{
    // An empty text still gets the byte-order mark, so an empty title is "<FEFF>", never "<>".
    EXPECT_EQ(PdfUnicodeText(""), "<FEFF>");
    // Each UTF-16 unit becomes four uppercase hex digits after FEFF: 'A' is 0041 and 'ř' is 0159.
    EXPECT_EQ(PdfUnicodeText("Ař"), "<FEFF00410159>");
    // A character outside the basic plane is written as its two surrogates, D83D and DE00, not as
    // one code point.
    EXPECT_EQ(PdfUnicodeText(QString::fromUtf8("\xF0\x9F\x98\x80")), "<FEFFD83DDE00>"); // a surrogate pair
}

// The offset is in minutes and its sign is the reverse of the written zone, as the rows below
// show.
TEST(PdfTextTest, DateWithTimeZones)
{
    // The same moment is used in every row, so only the zone suffix differs.
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4));
    // An offset of 0 is written as "Z", not as +00'00'.
    EXPECT_EQ(PdfDateText(t, 0), "(D:20260307090504Z)");
    // -60 minutes gives +01'00', so a negative offset means a zone east of UTC.
    EXPECT_EQ(PdfDateText(t, -60), "(D:20260307090504+01'00')");
    EXPECT_EQ(PdfDateText(t, -120), "(D:20260307090504+02'00')");
    // 330 minutes gives -05'30', so the minutes part is kept and is not rounded to whole hours.
    EXPECT_EQ(PdfDateText(t, 330), "(D:20260307090504-05'30')");
}

TEST(PdfTextTest, PdfMarkBytes)
{
    // The two dates are passed already formatted and are copied into the mark as given, while the
    // title, author and creator are re-encoded as UTF-16 hex.
    const QByteArray bytes = PdfMarkText("Oznámení", "jan@stroj", "MVQuelo", "(D:20260307090504+01'00')",
                                         "(D:20260307090505+01'00')");
    // The prologue defines pdfmark as a no-op when the interpreter lacks it, each line ends in
    // CRLF, and the empty Subject and Keywords are written as plain empty strings.
    EXPECT_EQ(bytes, QByteArray("/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse\r\n"
                                "[\r\n"
                                "/Title <FEFF004F007A006E00E1006D0065006E00ED>\r\n"
                                "/Author <FEFF006A0061006E0040007300740072006F006A>\r\n"
                                "/Subject ()\r\n"
                                "/Keywords ()\r\n"
                                "/CreationDate (D:20260307090504+01'00')\r\n"
                                "/ModDate (D:20260307090505+01'00')\r\n"
                                "/Creator <FEFF004D0056005100750065006C006F>\r\n"
                                "/DOCINFO pdfmark\r\n"
                                "%%EOF\r\n"));
}

// The revision number decides which argument list is built; for 9550 and up, slot 14 holds
// -dNEWPDF.
TEST(PdfTextTest, ArgumentsByRevision)
{
    // The output name holds a non-ASCII letter and a percent sign, so both the UTF-8 encoding and
    // the doubling of '%' show in the list.
    const QList<QByteArray> args = GhostscriptArguments(9550, "/opt/mvquelo/mvquelo", "PASS", "/tmp/ř 50%.pdf",
                                                        "/w/A.mtd.$$$", "/w/B.ps.$$$");
    // The job's document-information file comes before the job file, both after -f, and the output
    // file argument carries the percent sign doubled.
    const QList<QByteArray> expected = {
        "/opt/mvquelo/mvquelo", "-q", "-P-", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
        "-dPDFSETTINGS=/default", "-dCompatibilityLevel=1.4", "-dSAFER", "-dCompressPages=true",
        "-sOwnerPassword=PASS", "-dPermissions=-1836", "-dEncryptionR=3", "-dKeyLength=128", "-dNEWPDF",
        "-dAutoRotatePages=/None", QString("-sOutputFile=/tmp/ř 50%%.pdf").toUtf8(), "-f", "/w/A.mtd.$$$", "/w/B.ps.$$$"};
    EXPECT_EQ(args, expected);
    // At revision 9540, slot 14 holds "-q" instead, so the older list differs from the 9550 list
    // at that position.
    EXPECT_EQ(GhostscriptArguments(9540, "p", "x", "o", "m", "j").at(14), "-q");
    EXPECT_EQ(GhostscriptArguments(10000, "p", "x", "o", "m", "j").at(14), "-dNEWPDF");
    // Revision 0, which is what an unread revision gives, is treated like an old library.
    EXPECT_EQ(GhostscriptArguments(0, "p", "x", "o", "m", "j").at(14), "-q") << "an unknown revision is old";
}

// Ghostscript reads a '%' in OutputFile as a page-number format, so each one is doubled to keep
// the name literal.
TEST(PdfTextTest, OutputFileTakesPercentLiterally)
{
    // "a%d.pdf" would otherwise give one file per page numbered in place of %d.
    EXPECT_EQ(GhostscriptOutputFileArgument("a%d.pdf"), "-sOutputFile=a%%d.pdf");
    EXPECT_EQ(GhostscriptOutputFileArgument("50%.pdf"), "-sOutputFile=50%%.pdf");
    EXPECT_EQ(GhostscriptOutputFileArgument("plain.pdf"), "-sOutputFile=plain.pdf");
}

TEST(PdfTextTest, OwnerPasswordsAreFreshAndOfTheAlphabet)
{
    // Two calls in a row must differ, so the password cannot be a constant.
    const QString a = NewOwnerPassword(), b = NewOwnerPassword();
    EXPECT_EQ(a.size(), 50);
    EXPECT_NE(a, b);
    // The whole password must match: exactly 50 characters, each an uppercase letter or a digit.
    EXPECT_TRUE(QRegularExpression("^[A-Z0-9]{50}$").match(a).hasMatch());
}

TEST(PdfTextTest, StatusText)
{
    // Only the text between "%%[" and "]%%" counts; the noise around it is dropped and the page
    // number is kept.
    EXPECT_EQ(GhostscriptStatusText("noise %%[ Page: 2 ]%% tail"), "Stav zpracování: [Strana: 2]");
    // Known keys are translated for the panel: the product name becomes the library's name.
    EXPECT_EQ(GhostscriptStatusText("%%[ProductName: GPL Ghostscript]%%"), "Stav zpracování: [Knihovna: GPL Ghostscript]");
    // A trailing newline after the bracket does not change the result.
    EXPECT_EQ(GhostscriptStatusText("%%[ LastPage ]%%\n"), "Stav zpracování: [Poslední strana]");
}

// ---- page origin --------------------------------------------------------------------

const QByteArray PsAtZero = "%!PS-Adobe-3.0\r\n%%PageBoundingBox: 0 0 595 842\r\n"
                            "/mysetup [ 72 600 V 0 0 -72 600 V 11.99905 829.98 ] def\r\nshowpage\r\n";

// Each row is one PostScript job written to a temporary file; only the first meets every condition
// for the origin shift.
TEST(PageOriginTest, FixtureTable)
{
    // One row of the table: a reason, the job bytes, whether the file should change, and the line
    // expected after the change.
    struct Row {
        const char* why;
        QByteArray content;
        bool changed;
        // The expected setup line keeps its trailing CR, because the check below splits only on
        // LF.
        QByteArray expectedLine;
    };
    // Shift example: 4 mm is 4 / 25.4 * 72 = 11.33858 pt, so 11.99905 + 11.33858 = 23.33763 and
    // 829.98 - 11.33858 = 818.64142.
    const Row rows[] = {
        {"pages at 0 0 move 4 mm right and down", PsAtZero, true,
         "/mysetup [ 72 600 V 0 0 -72 600 V 23.33763 818.64142 ] def\r"},
        {"a box that does not start at 0 0", QByteArray(PsAtZero).replace("0 0 595", "10 0 595"), false, {}},
        {"a box of four words", QByteArray(PsAtZero).replace("0 0 595 842", "0 0 595"), false, {}},
        {"no box before the setup line",
         "%!PS\n/mysetup [ 72 600 V 0 0 -72 600 V 11.99905 829.98 ] def\n", false, {}},
        {"a zero in the matrix", QByteArray(PsAtZero).replace("[ 72", "[ 0"), false, {}},
        {"a setup line of another shape", QByteArray(PsAtZero).replace(" V 0 0 -72", " X 0 0 -72"), false, {}},
        {"our own PDF job file", "%PDF-1.4\n%%PageBoundingBox: 0 0 595 842\n/mysetup [ 72 600 V 0 0 -72 600 V 1 2 ] def\n",
         false, {}},
    };
    // Each row gets a fresh folder, so a file changed in one row cannot leak into the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        testing_support::TTempDir dir(false);
        const QString file = dir.Write("job.ps.$$$", r.content);
        // The return value says whether the file was rewritten; a refused row must report false.
        EXPECT_EQ(FixPostScriptPageOrigin(file), r.changed);
        const QByteArray after = dir.Read("job.ps.$$$");
        // A refused job must stay byte for byte as written, not just keep its setup line.
        if (!r.changed)
            EXPECT_EQ(after, r.content);
        else
            EXPECT_EQ(after.split('\n').at(2), r.expectedLine);
    }
}

// ---- conversion end to end ------------------------------------------------------------

class PdfOutputTest : public testing_support::TFakeCupsTest
{
protected:
    // Each test starts with a work folder of its own and one fake queue named "Laser" as the
    // default.
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        base::CfgWorkDir = work.Path();
        Install({Queue("Laser")}, "Laser");
        // Every conversion test needs the library; if it is missing, setup fails here instead of
        // in each test.
        ASSERT_TRUE(PdfOutputAvailable()) << "the Ghostscript library must load";
    }
    // No test may leave a file in the work folder, whatever its outcome.
    void TearDown() override
    {
        EXPECT_EQ(FilesIn(work.Path()), QStringList()) << "no temporary stays in the work folder";
        // The global work folder is cleared before the fixture's own teardown, so no later test
        // sees a removed path.
        base::CfgWorkDir.clear();
        TFakeCupsTest::TearDown();
    }
    // A job into `target` begun, its drawing and its end left to the test.
    TPrinter& BeginPdf(const QString& target)
    {
        // The job is started but not ended, so a test can look at the temporaries while the
        // drawing is still open.
        TPrinter& p = Printer();
        p.PrintToFileActive = true;
        p.TargetFileName = target;
        p.BeginDoc();
        return p;
    }
    // A job of the given pages, each with its mark at 2 inches right, 4 down.
    void PrintPages(const QString& target, int pages, bool fixOrigin = false)
    {
        // Each call reuses the same global printer, so a later call in one test overwrites the
        // earlier output.
        TPrinter& p = Printer();
        p.Title = "Parte č. 1";
        p.PrintToFileActive = true;
        p.TargetFileName = target;
        // FixPageOrigin is reset on every call, so the default false does not inherit an earlier
        // true.
        p.FixPageOrigin = fixOrigin;
        p.BeginDoc();
        for (int page = 1; page <= pages; ++page) {
            // NewPage is called only between pages, so a job of n pages has n - 1 page breaks.
            if (page > 1)
                p.NewPage();
            QPainter* canvas = p.Canvas();
            canvas->setFont(QFont("Liberation Sans", 12));
            // Positions are in printer dots: at PdfPrinterDpi per inch the mark lands 2 inches
            // right and 4 inches down.
            canvas->drawText(QRect(2 * PdfPrinterDpi, 4 * PdfPrinterDpi, 3000, 300), Qt::AlignLeft | Qt::AlignTop,
                             QString("Mark%1").arg(page));
        }
        p.EndDoc();
    }

    testing_support::TTempDir work{false};
    testing_support::TTempDir out{false};
};

TEST_F(PdfOutputTest, TwoPageJobBecomesAnEncryptedPdfWithItsInformation)
{
    // The name holds a non-ASCII letter, so the path must survive encoding all the way to the file
    // system.
    const QString target = out.File("oznámení.pdf");
    PrintPages(target, 2);
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_EQ(PdfInfoField(target, "Pages"), "2");
    // Only the start of poppler's permission line is checked: printing and copying are allowed,
    // changing and notes are not.
    EXPECT_TRUE(PdfInfoField(target, "Encrypted").startsWith("yes (print:yes copy:yes change:no addNotes:no"))
        << PdfInfoField(target, "Encrypted");
    EXPECT_EQ(PdfInfoField(target, "Title"), "Parte č. 1");
    // The author is the logged-on user and the host name joined by '@'.
    EXPECT_EQ(PdfInfoField(target, "Author"), base::GetLoggedOnUserName() + "@" + base::ResolveHostName(QString()));
    // 595 x 842 points is A4.
    EXPECT_EQ(PdfInfoField(target, "Page size").left(9), "595 x 842");
    // After a successful conversion the target name is kept but print-to-file is switched off.
    EXPECT_EQ(Printer().TargetFileName, target) << "a converted target stays named";
    EXPECT_FALSE(Printer().PrintToFileActive);
    // Only the PDF may be left in the output folder, with no temporary beside it.
    EXPECT_EQ(FilesIn(out.Path()), QStringList({"oznámení.pdf"}));
}

TEST_F(PdfOutputTest, MarksLieWhereTheyWereDrawn)
{
    const QString target = out.File("mark.pdf");
    PrintPages(target, 1);
    // Two inches is 144 pt and four inches is 288 pt; the y tolerance is wider than the x
    // tolerance.
    const QPointF at = WordPosition(target, "Mark1");
    EXPECT_NEAR(at.x(), 144.0, 2.0);
    EXPECT_NEAR(at.y(), 288.0, 4.0);

    // The same target is printed again with the origin fix switched on, so the two positions can
    // be compared.
    PrintPages(target, 1, true);
    const QPointF moved = WordPosition(target, "Mark1");
    // 4 mm is about 11.34 pt, the shift the fixture table shows.
    EXPECT_NEAR(moved.x() - at.x(), 4 / 25.4 * 72, 0.5) << "the page origin moves 4 mm right";
    EXPECT_NEAR(moved.y() - at.y(), 4 / 25.4 * 72, 0.5) << "and 4 mm down";
}

// A page keeps the orientation it was drawn in, whatever way most of its
// text runs: a notice whose longest line is the maker's line along the
// left edge is still an upright page.
TEST_F(PdfOutputTest, APageWithMostTextRunningUpwardsStaysUpright)
{
    const QString target = out.File("svisle.pdf");
    TPrinter& p = Printer();
    p.Title = "Parte";
    p.PrintToFileActive = true;
    p.TargetFileName = target;
    p.BeginDoc();
    QPainter* canvas = p.Canvas();
    canvas->setFont(QFont("Liberation Sans", 12));
    canvas->drawText(QPoint(2 * PdfPrinterDpi, 2 * PdfPrinterDpi), QString("Jan Novák"));
    canvas->save();
    canvas->translate(PdfPrinterDpi / 2, 10 * PdfPrinterDpi);
    canvas->rotate(-90);
    // The rotated line is much longer than the upright name, so an orientation guessed from the
    // text would turn the page.
    canvas->drawText(QPoint(0, 0), QString("Zpracováno systémem pro tvorbu a tisk úmrtních oznámení - www.example.cz"));
    canvas->restore();
    p.EndDoc();
    ASSERT_TRUE(QFile::exists(target));
    // The argument list carries -dAutoRotatePages=/None, so the page must keep rotation 0 despite
    // the text direction.
    EXPECT_EQ(PdfInfoField(target, "Page rot"), "0");
    EXPECT_EQ(PdfInfoField(target, "Page size"), "595 x 842 pts (A4)");
}

TEST_F(PdfOutputTest, OutputNamesAreTakenLiterally)
{
    // Each name holds a '%' form Ghostscript would otherwise expand, or a non-ASCII letter.
    for (const QString name : {"50%.pdf", "a%d.pdf", "přehled ř.pdf"}) {
        SCOPED_TRACE(name);
        PrintPages(out.File(name), 2);
        EXPECT_TRUE(QFile::exists(out.File(name)));
        EXPECT_EQ(PdfInfoField(out.File(name), "Pages"), "2");
    }
    // Three names give three files, so no name was expanded into another file or a page series.
    EXPECT_EQ(FilesIn(out.Path()).size(), 3) << FilesIn(out.Path()).join(", ");
}

// A member's links at the names of the job's temporaries (the job's own
// folder in the work folder, the folder beside the target that the document
// information and the new PDF are written in): the names cannot be
// foretold, so the test forces them. Nothing is written or read
// through a link: the PDF lands where asked, and what the links lead to, a
// private file of another user, stays as it was.
TEST_F(PdfOutputTest, ALinkAtATemporaryNameIsNeverWrittenThrough)
{
    // Giving entries to other users needs root, so the test is skipped without it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    constexpr uid_t Installer = 4321;
    constexpr uid_t Member = 65534;
    // The link target is a private file of another owner; its bytes and mode are checked after the
    // job.
    const QByteArray secretBytes = "[Vyrobce]\r\nFirma=Tajne\r\n";
    testing_support::TTempDir home(false);
    const QString secret = home.Write("vyrobce.ini", secretBytes);
    ASSERT_EQ(::chown(QFile::encodeName(secret).constData(), Installer, Installer), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ASSERT_EQ(::chown(QFile::encodeName(home.Path()).constData(), Installer, Installer), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.Path()).constData(), 0700), 0);
    const QString forced = QStringLiteral("FORCED01") + base::TempOwnerTag();
    // One link is named like the job's folder in the work folder, the other like the conversion's
    // folder beside the target, both using the forced first name.
    const QStringList links = {work.File(forced + ".job.$$$"), out.File(".novak.pdf-" + forced + ".pdf.$$$")};
    for (const QString& link : links) {
        // Each link is given to the member so that it looks like an entry a group member planted.
        ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(link).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), Member, Member), 0);
    }
    // every temporary's first name is the forced one, its second a random one
    int names = 0;
    // Even calls return the forced name and odd calls return an empty string; the comment above
    // calls the second name a random one.
    base::SetTempNameHook([&] { return names++ % 2 == 0 ? QStringLiteral("FORCED01") : QString(); });
    const QString target = out.File("novak.pdf");
    PrintPages(target, 1);
    base::SetTempNameHook(nullptr);

    // Four calls mean each of the two folders was first tried under the forced name, met the link,
    // and was retried.
    EXPECT_EQ(names, 4) << "the job's folder and the output's folder each met a link";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
    // lstat is used so that a link left at the target would fail the regular-file check.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(PdfInfoField(target, "Pages"), "1");
    EXPECT_EQ(home.Read("vyrobce.ini"), secretBytes);
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    // The secret's mode and owner must be unchanged, so the conversion never touched it through a
    // link.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, Installer);
    // Hidden entries are listed as well, so a conversion folder left behind would show up beside
    // the planted link.
    EXPECT_EQ(QDir(out.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({".novak.pdf-" + forced + ".pdf.$$$", "novak.pdf"}))
        << "the link stays, no folder of the conversion stays";
    // The planted links are removed here because the fixture's teardown only checks the work
    // folder's files.
    for (const QString& link : links) {
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), secret);
        QFile::remove(link);
    }
}

// Lists the folders whenever the library speaks while it runs (its output
// feeds the wait panel).
class TFolderWatch : public testing_support::TScriptedUi
{
public:
    // The folders are kept by value and listed on each matching panel call.
    explicit TFolderWatch(const QStringList& folders) : m_folders(folders) {}
    int ShowPanel(const QString& l1, const QString& l2, bool b, bool h, bool p) override
    {
        // Only panels carrying the marker that the test job prints are used, so the listing
        // happens while the library is still running.
        if (l1.contains(QStringLiteral("MVQUELO-TISK")))
            for (const QString& folder : m_folders)
                seen << EntriesOf(folder);
        // The call is passed on so the scripted panel bookkeeping stays the same.
        return TScriptedUi::ShowPanel(l1, l2, b, h, p);
    }
    // Each listing is appended, so entries from every call collect here.
    QStringList seen;

private:
    QStringList m_folders;
};

// The work folder may be one the group renames in: the job's temporaries
// (the job file while it is drawn, the document information while it is
// converted) stand only in folders of the program's own (0700), never
// loose where a member could rename one away (into the program folder, as
// a library).
TEST_F(PdfOutputTest, TheJobsTemporariesStandOnlyInFoldersOfItsOwn)
{
    // While the job is being drawn, the work folder must hold exactly one entry: the job's own
    // 0700 folder.
    TPrinter& p = BeginPdf(out.File("novak.pdf"));
    const QStringList drawing = EntriesOf(work.Path());
    ASSERT_EQ(drawing.size(), 1) << drawing.join(", ");
    EXPECT_TRUE(drawing[0].startsWith("d700 ") && drawing[0].endsWith(".job.$$$")) << drawing[0];
    // Dropping the 5-character "d700 " prefix leaves the folder name; inside it the job file has
    // mode 0600.
    EXPECT_EQ(EntriesOf(work.Path() + drawing[0].mid(5) + "/"), QStringList("-600 job.ps.$$$"));
    p.EndDoc();
    EXPECT_EQ(PdfInfoField(out.File("novak.pdf"), "Pages"), "1");

    // a job whose interpreter speaks while it runs, as the library's status does
    testing_support::TTempDir jobs(false);
    // Both the work folder and the output folder are listed every time the library speaks.
    TFolderWatch watch({work.Path(), out.Path()});
    p.Interactive = true;
    p.TargetFileName = out.File("novak.pdf");
    // The job prints the marker before drawing, so the panel callback fires during the conversion.
    p.TempFileName = jobs.Write("JOB.ps.$$$", "%!PS\n(MVQUELO-TISK) print flush\n"
                                              "/Helvetica findfont 12 scalefont setfont 72 72 moveto (Novak) show showpage\n");
    EXPECT_TRUE(ConvertPostScriptToPdf());
    ASSERT_FALSE(watch.seen.isEmpty()) << "the library spoke while it ran";
    // Every entry seen must be either the conversion's own 0700 folder beside the target or the
    // target itself.
    static const QRegularExpression own(QStringLiteral(R"(^(d700 \.novak\.pdf-.*\.pdf\.\$\$\$|-\d+ novak\.pdf)$)"));
    for (const QString& entry : watch.seen)
        EXPECT_TRUE(own.match(entry).hasMatch()) << entry;
    // At least one listing must show the conversion's folder, so the check above covers entries
    // made while it ran.
    EXPECT_TRUE(watch.seen.filter(QStringLiteral("d700 ")).size() > 0) << "the conversion's own folder";
    p.ClearPrintToFile(true);
    EXPECT_EQ(FilesIn(out.Path()), QStringList("novak.pdf"));
}

TEST_F(PdfOutputTest, FailedConversionKeepsTheOldPdf)
{
    // An old file under the target name checks that a failed conversion does not replace it.
    const QString target = out.Write("old.pdf", "the old PDF");
    TPrinter& p = Printer();
    p.TargetFileName = target;
    // The job is invalid PostScript, so the interpreter fails.
    p.TempFileName = work.Write("BROKEN.ps.$$$", "%!PS\nthis is no program } {\n");
    EXPECT_FALSE(ConvertPostScriptToPdf());
    EXPECT_EQ(out.Read("old.pdf"), QByteArray("the old PDF"));
    // The output folder must still hold only the old file, with no half-written PDF beside it.
    EXPECT_EQ(FilesIn(out.Path()), QStringList({"old.pdf"})) << "no partial file";
    p.ClearPrintToFile(true);
    // After a failure the library must still load for the next job.
    EXPECT_TRUE(PdfOutputAvailable()) << "the library loads again after a failure";
}

TEST_F(PdfOutputTest, ConversionIntoAMissingFolderFails)
{
    TPrinter& p = Printer();
    p.Title = "x";
    p.PrintToFileActive = true;
    // The target's folder does not exist, so the conversion has nowhere to write.
    p.TargetFileName = out.File("no/such/folder/x.pdf");
    p.BeginDoc();
    p.EndDoc();
    EXPECT_FALSE(QFile::exists(p.TargetFileName));
    // After the failure the target name is cleared, unlike after a success, where it stays.
    EXPECT_TRUE(p.TargetFileName.isEmpty()) << "a failed conversion leaves no target name";
}

TEST_F(PdfOutputTest, TextFilePrintsIntoPdf)
{
    const QString target = out.File("listing.pdf");
    base::TTextFile f;
    // A text file opened for PDF output goes through the same conversion as a drawn job.
    AssignPrnToPdf(f, target, false, false);
    f.Rewrite();
    // The lines are converted to the Windows-1250 code page first, the encoding the text file
    // expects.
    f.Write(base::ToCp1250("Jméno\tPříjmení\r\n"));
    // The form feed starts the second page, giving the two pages checked below.
    f.Write(base::ToCp1250("Jan\tNovák\r\n\fDruhá strana\r\n"));
    f.Close();
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_EQ(PdfInfoField(target, "Pages"), "2");
    const QString text = RunTool("pdftotext", {target, "-"});
    EXPECT_TRUE(text.contains("Druhá strana")) << text;
    const QPointF name = WordPosition(target, "Jméno"), surname = WordPosition(target, "Novák");
    EXPECT_NEAR(name.x(), 0.0, 1.0);
    // Courier's advance is 0.6 em, so a tab of 8 characters at 10 pt is 8 * 6 = 48 pt.
    EXPECT_NEAR(surname.x(), 48.0, 1.5) << "a tab of 8 average characters of 10-point Courier";
}

// Czech letters come out of the PDF's text as they were drawn (Ghostscript
// 10.00 read Qt's listed text ranges by their low byte: "ř" became "Y").
TEST_F(PdfOutputTest, CzechTextIsExtractedExactly)
{
    const QString target = out.File("czech.pdf");
    TPrinter& p = BeginPdf(target);
    p.Canvas()->setFont(QFont("Liberation Sans", 12));
    // The line holds many Czech letters with diacritics, the ones a wrong text map would misread.
    p.Canvas()->drawText(QPoint(PdfPrinterDpi, PdfPrinterDpi), "Zemřel dne 5. ledna, manželka, věku, Rozloučení, ďÚŽŠČŘŤŇĚ");
    p.EndDoc();
    const QString text = RunTool("pdftotext", {target, "-"});
    // The extracted text must match character for character, not just in length.
    EXPECT_EQ(text.trimmed(), "Zemřel dne 5. ledna, manželka, věku, Rozloučení, ďÚŽŠČŘŤŇĚ");
}

// Every range of a text map becomes single entries, a listed range and a
// range of one target counted up alike; the stream's length and the offsets
// of the objects behind it move along.
TEST(PdfTextTest, TextRangesAreExpanded)
{
    // Builds a minimal PDF with one stream object holding the map and a catalog, followed by a
    // matching cross-reference table.
    const auto file = [](const QByteArray& ranges) {
        const QByteArray cmap = "/CIDInit /ProcSet findresource begin\n" + ranges + "endcmap\n";
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        offsets << pdf.size();
        // /Length is the byte count of the map, so a rewrite must update it.
        pdf += "1 0 obj\n<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "endstream\nendobj\n";
        offsets << pdf.size();
        pdf += "2 0 obj\n<< /Type /Catalog >>\nendobj\n";
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 3\n0000000000 65535 f \n";
        for (const qsizetype o : offsets)
            pdf += QByteArray::number(qlonglong(o)).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size 3 /Root 2 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
        return pdf;
    };
    const struct {
        const char* why;
        QByteArray ranges;
        // An empty expectation means the file must be refused and left byte for byte.
        QByteArray expected; // empty: left as it is
    } rows[] = {
        {"a listed range", "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> [<005A> <0159> <017E>]\nendbfrange\n",
         "4 beginbfchar\n<0000> <0000>\n<0001> <005A>\n<0002> <0159>\n<0003> <017E>\nendbfchar\n"},
        {"a face of one glyph", "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0001> <017D>\nendbfrange\n",
         "2 beginbfchar\n<0000> <0000>\n<0001> <017D>\nendbfchar\n"},
        {"a range counted up", "1 beginbfrange\n<0001> <0003> <010C>\nendbfrange\n",
         "3 beginbfchar\n<0001> <010C>\n<0002> <010D>\n<0003> <010E>\nendbfchar\n"},
        {"single entries already", "1 beginbfchar\n<0001> <017D>\nendbfchar\n", {}},
        {"a range past the last code", "1 beginbfrange\n<0001> <0003> <FFFE>\nendbfrange\n", {}},
        {"a range backwards", "1 beginbfrange\n<0003> <0001> <0041>\nendbfrange\n", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        const QByteArray pdf = file(r.ranges);
        QByteArray expanded = pdf;
        if (r.expected.isEmpty()) {
            // A refused file must both report false and stay unchanged.
            EXPECT_FALSE(ExpandToUnicodeRanges(expanded));
            EXPECT_EQ(expanded, pdf);
            continue;
        }
        ASSERT_TRUE(ExpandToUnicodeRanges(expanded));
        // The entries must replace the old block in place, directly between "begin" and "endcmap".
        EXPECT_TRUE(expanded.contains("begin\n" + r.expected + "endcmap")) << expanded.constData();
        // the stream's length is its new length
        const qsizetype start = expanded.indexOf("stream\n") + 7;
        const qsizetype end = expanded.indexOf("endstream");
        EXPECT_TRUE(expanded.contains("/Length " + QByteArray::number(end - start) + " >>"));
        // every offset of the table points at its object, and startxref at the table
        const qsizetype newXref = expanded.indexOf("xref\n");
        EXPECT_TRUE(expanded.contains("startxref\n" + QByteArray::number(qlonglong(newXref)) + "\n"));
        for (int n = 1; n <= 2; ++n) {
            // The table starts with "xref\n" (5 bytes) and "0 3\n" (4 bytes), and each entry is 20
            // bytes, so entry n starts 20 * n bytes further on, after the free entry 0.
            const qsizetype row = newXref + 5 + 4 + 20 * n;
            const qsizetype offset = expanded.mid(row, 10).toLongLong();
            // Each offset read from the table must land on the line "n 0 obj".
            EXPECT_TRUE(expanded.mid(offset).startsWith(QByteArray::number(n) + " 0 obj")) << n;
        }
    }
    // a length given by reference: the bytes stay
    QByteArray indirect = file(rows[0].ranges);
    // The direct /Length is replaced with a reference, whose value the expansion cannot update.
    indirect.replace(QRegularExpression("/Length \\d+").match(QString::fromLatin1(indirect)).captured(0).toLatin1(),
                     "/Length 9 0 R");
    const QByteArray before = indirect;
    EXPECT_FALSE(ExpandToUnicodeRanges(indirect));
    EXPECT_EQ(indirect, before);
}

// A face that draws one glyph has a text map of one range of one code,
// which the converter read wrongly ("Ž" came out as "}"): each such text
// reads back as it was drawn.
TEST_F(PdfOutputTest, FacesDrawingOneGlyphAreExtractedExactly)
{
    const struct {
        const char* face;
        bool bold;
        QString text;
    } rows[] = {
        {"Liberation Sans", false, "Ž"},       {"Liberation Serif", false, "Ř"},
        {"Liberation Mono", false, "€"},       {"DejaVu Serif", false, "č"},
        {"Liberation Sans", true, "ŽŽŽ"},      {"Liberation Sans Narrow", false, "✓"}, // from a fallback face
    };
    // All rows go onto one page, half an inch apart, so each becomes its own line of text.
    const QString target = out.File("glyph.pdf");
    TPrinter& p = BeginPdf(target);
    int y = PdfPrinterDpi;
    for (const auto& r : rows) {
        // The 12 in the initializer is the point size; the face name selects the family.
        QFont font{QString::fromLatin1(r.face), 12};
        font.setBold(r.bold);
        p.Canvas()->setFont(font);
        p.Canvas()->drawText(QPoint(PdfPrinterDpi, y), r.text);
        y += PdfPrinterDpi / 2;
    }
    p.EndDoc();
    // -raw gives the lines in drawing order, so line i matches row i.
    QStringList lines = RunTool("pdftotext", {"-raw", target, "-"}).split('\n');
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    // Blank lines are removed first, so the count matches the number of rows exactly.
    ASSERT_EQ(lines.size(), int(std::size(rows))) << lines.join('|');
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(lines[int(i)].trimmed(), rows[i].text) << rows[i].face;
}

// A face without a bold of its own, drawn bold, reads once in the PDF's
// text (the engine's second pass aside was read as well) and still prints
// bolder than the face's own weight.
TEST_F(PdfOutputTest, AFakedBoldTextReadsOnceAndLooksBold)
{
    const QString target = out.File("bold.pdf");
    TPrinter& p = BeginPdf(target);
    // The face has no bold weight of its own, so setting bold makes the engine fake it.
    QFont font("Z003", 20);
    p.Canvas()->setFont(font);
    p.Canvas()->drawText(QPoint(PdfPrinterDpi, PdfPrinterDpi), "Rozloučení");
    font.setBold(true);
    p.Canvas()->setFont(font);
    p.Canvas()->drawText(QPoint(PdfPrinterDpi, 2 * PdfPrinterDpi), "Rozloučení");
    p.EndDoc();
    // The word must appear twice in total, once for the regular line and once for the bold one,
    // and not three times.
    EXPECT_EQ(RunTool("pdftotext", {"-raw", target, "-"}).simplified(), "Rozloučení Rozloučení");
    const std::vector<QImage> pages = testing_support::PdfPages(target);
    ASSERT_EQ(pages.size(), 1u);
    // the ink of each line (100 dpi: an inch is 100 rows)
    const auto ink = [&](int top) {
        qint64 sum = 0;
        for (int y = top; y < top + 100; ++y)
            for (int x = 0; x < pages[0].width(); ++x)
                sum += 255 - qGray(pages[0].pixel(x, y));
        return sum;
    };
    // Rows 50 to 149 hold the line drawn at 1 inch, and rows 150 to 249 the line drawn at 2
    // inches.
    const qint64 regular = ink(50), bold = ink(150);
    EXPECT_GT(regular, 0);
    // The bold line must carry more than 110% of the regular line's ink.
    EXPECT_GT(bold, regular * 11 / 10) << regular << " " << bold;
}

// A job that was not written whole, or whose pages the converter does not
// find, gave an empty page and success; it is a failure now, and the PDF of
// that name stays.
TEST_F(PdfOutputTest, ADamagedJobIsAFailureAndKeepsTheOldPdf)
{
    const QString kept = work.File("kept.pdf");
    TPrinter& p = Printer();
    // The drawn job file is kept under this name so the test can damage a copy of a real job.
    p.KeepJobFileAs = kept;
    PrintPages(out.File("whole.pdf"), 2);
    p.KeepJobFileAs.clear();
    const QByteArray job = work.Read("kept.pdf");
    QFile::remove(kept);
    // The kept job is a PDF, even though the damaged copies below use a ".ps" temporary name.
    ASSERT_TRUE(job.startsWith("%PDF-"));
    ASSERT_EQ(PdfInfoField(out.File("whole.pdf"), "Pages"), "2");
    // the page tree names one page of the two drawn
    QByteArray lostPage = job;
    // Matches a page tree with two kids and a count of 2, capturing the second reference.
    static const QRegularExpression kids("/Kids\\s*\\[\\s*\\d+ 0 R\\s*(\\d+ 0 R)\\s*\\]\\s*/Count 2");
    const QRegularExpressionMatch m = kids.match(QString::fromLatin1(lostPage));
    ASSERT_TRUE(m.hasMatch());
    // The second reference is replaced with spaces of the same length, so every later offset in
    // the cross-reference table stays valid.
    lostPage.replace(m.capturedStart(1), m.capturedLength(1), QByteArray(m.capturedLength(1), ' '));
    // The last character of the match is the "2" of /Count, now made 1 with the same length.
    lostPage.replace(m.capturedEnd() - 1, 1, "1");
    const struct {
        const char* why;
        QByteArray bytes;
        int pages;
    } rows[] = {
        {"cut short", job.left(job.size() / 2), 2},
        {"a page lost", lostPage, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        const QString target = out.Write("old.pdf", "the old PDF");
        p.TargetFileName = target;
        p.TempFileName = work.Write("DAMAGED.ps.$$$", r.bytes);
        // The expected page count lets the conversion see that fewer pages came out than were
        // drawn.
        p.TempFilePages = r.pages;
        EXPECT_FALSE(ConvertPostScriptToPdf());
        EXPECT_EQ(out.Read("old.pdf"), QByteArray("the old PDF"));
        // The temporaries are cleared between rows so each row starts from the same state.
        p.ClearPrintToFile(true);
    }
    // Only the earlier good PDF and the kept old file may remain.
    EXPECT_EQ(FilesIn(out.Path()), QStringList({"old.pdf", "whole.pdf"})) << "no partial file";
}

TEST_F(PdfOutputTest, WordWrapKeepsLinesOnThePage)
{
    const QString target = out.File("wrap.pdf");
    base::TTextFile f;
    AssignPrnToPdf(f, target, false, false);
    f.Rewrite();
    // 300 wide letters cannot fit on one line, so the text must wrap onto at least three lines.
    f.Write(QByteArray(300, 'W') + "\r\n");
    f.Close();
    const QString text = RunTool("pdftotext", {target, "-"});
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << text;
    // Lines are joined before counting, so a letter cut off at the page edge would lower the
    // count.
    EXPECT_EQ(QString(lines.join("")).count('W'), 300) << "nothing is lost at the edge";
}

TEST_F(PdfOutputTest, WithoutGhostscriptAPdfIsRefused)
{
    // The only candidate does not exist, so the library cannot load.
    SetGhostscriptLibraryCandidates({"/nonexistent/libgs.so.10"});
    // Refresh makes the printer pick up the changed candidate list.
    Printer().Refresh();
    base::TTextFile f;
    // Opening a text file for PDF output throws at once, before any text is written.
    EXPECT_THROW(AssignPrnToPdf(f, out.File("x.pdf"), false, false), EPrinter);
    TPrinter& p = Printer();
    p.PrintToFileActive = true;
    p.TargetFileName = out.File("x.pdf");
    EXPECT_THROW(p.BeginDoc(), EPrinter);
    // The failed BeginDoc must leave no job open and must switch print-to-file off.
    EXPECT_FALSE(p.Printing());
    EXPECT_FALSE(p.PrintToFileActive);
}

} // namespace

namespace {

// ---- the installation's group ------------------------------------------------------------

// The user (args: uid, primary group) prints a page into the PDF args[2]
// with the work folder args[3] and the temporary folder args[4] (the
// library's own), as the programs do (their creation mask, the
// installation's group Group): 0 when the PDF was made.
const testing_support::TChildEntryRegistrar pdfAs("pdf-as", [](const QStringList& args) {
    // 100 keeps a failure to switch user apart from the 1 returned when no PDF was made.
    if (!testing_support::BecomeGroupUser(uid_t(args.value(0).toUInt()), gid_t(args.value(1).toUInt())))
        return 100;
    // TMPDIR points the library's own temporary files at the folder given in args[4].
    qputenv("TMPDIR", QFile::encodeName(args.value(4)));
    const testing_support::TGroupCreationMask mask;
    platform::SetInstallationGroup(testing_support::Group);
    // The child needs its own fake CUPS with one queue and a fresh printer object, since it starts
    // without the parent's fixture.
    auto cups = std::make_shared<testing_support::TFakeCups::TState>();
    cups->destinations = {Queue("Laser")};
    SetCupsService(std::make_unique<testing_support::TFakeCups>(cups));
    testing_support::ResetPrinterObject();
    base::CfgWorkDir = args.value(3);
    TPrinter& p = Printer();
    p.PrintToFileActive = true;
    p.TargetFileName = args.value(2);
    p.BeginDoc();
    p.Canvas()->drawText(QPoint(PdfPrinterDpi, PdfPrinterDpi), QStringLiteral("Novák"));
    p.EndDoc();
    // Success means only that the PDF exists; the parent checks its owner, group and mode.
    return QFile::exists(args.value(2)) ? 0 : 1;
});

// The PDF is saved as the programs save: in a shared folder without
// set-group-ID (the installer's data folder on another disk) it takes the
// installation's group and a saved file's mode, also for a saver whose own
// group is another, so the rest of the group can read it.
TEST(PdfGroupTest, ThePdfTakesTheInstallationsGroupWhoeverMakesIt)
{
    // Switching to other users and owning folders needs root, so the test is skipped without it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    using namespace testing_support;
    constexpr gid_t MemberOwnGroup = 4324;
    TTempDir dir(false);
    // The temporary folder must let other users pass through so the child users can reach the
    // folders inside.
    LetOthersPass(dir.Path());
    Folder(dir.File("Data"), Installer, 0770);
    Folder(dir.File("Prace"), Installer, 0770);
    // The tmp folder is world-writable with the sticky bit, like a system temporary folder.
    Folder(dir.File("tmp"), Installer, 01777);
    const struct {
        const char* who;
        uid_t uid;
        gid_t primary;
    } savers[] = {{"a member of another own group", Member, MemberOwnGroup}, {"the installer", Installer, InstallerOwnGroup}};
    for (const auto& saver : savers) {
        const QString target = dir.File(QStringLiteral("Data/%1.pdf").arg(saver.uid));
        ASSERT_EQ(RunChild("pdf-as", {QString::number(saver.uid), QString::number(saver.primary), target,
                                      dir.File("Prace"), dir.File("tmp")}),
                  0)
            << saver.who;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0) << saver.who;
        EXPECT_EQ(st.st_uid, saver.uid) << saver.who;
        // Both savers must end with the installation's group, whatever their primary group is.
        EXPECT_EQ(st.st_gid, Group) << saver.who;
        // 0660 lets the rest of the group read and write the file, while others get nothing.
        EXPECT_EQ(st.st_mode & 07777, 0660u) << saver.who;
    }
    // No temporary of either child may stay in the work folder.
    EXPECT_EQ(FilesIn(dir.File("Prace/")), QStringList());
}

// ---- the library ----------------------------------------------------------------------

TEST(GhostscriptLibraryTest, CandidatesTakeTheProgramFoldersCopyFirst)
{
    // The library next to the program comes first, versioned name before plain name, then the same
    // names from the system's search path.
    const QString folder = QCoreApplication::applicationDirPath() + "/";
    EXPECT_EQ(GhostscriptLibraryCandidates(),
              QStringList({folder + "libgs.so.10", folder + "libgs.so", "libgs.so.10", "libgs.so"}));
}

TEST(GhostscriptLibraryTest, LoadsTheFirstCandidateThatExists)
{
    testing_support::TTempDir dir(false);
    const QString copy = dir.File("libgs.so.10");
    // The copy is a link to the system library, placed under the second candidate's name.
    ASSERT_TRUE(QFile::link("/usr/lib/x86_64-linux-gnu/libgs.so.10", copy));
    // The first candidate does not exist, so loading must skip it and take the link.
    SetGhostscriptLibraryCandidates({dir.File("libgs.so"), copy, "libgs.so.10"});
    EXPECT_TRUE(LoadGhostscript());
    // The reported path is the candidate as listed, not the link's resolved target.
    EXPECT_EQ(GhostscriptLoadedPath(), copy);
    EXPECT_GE(GhostscriptRevision(), 10000) << "the revision record of the 64-bit library";
    SetGhostscriptLibraryCandidates({});
}

TEST(GhostscriptLibraryTest, ALibraryWithoutTheEntryPointsIsNeverReady)
{
    // This library loads but lacks the library's entry points.
    SetGhostscriptLibraryCandidates({"libz.so.1"});
    EXPECT_FALSE(LoadGhostscript());
    // A library that loaded but was rejected is still reported as the loaded path.
    EXPECT_EQ(GhostscriptLoadedPath(), "libz.so.1") << "it stays loaded";
    EXPECT_FALSE(LoadGhostscript()) << "and is not taken for ready the second time";
    // No revision can be read from a rejected library, so it reads 0.
    EXPECT_EQ(GhostscriptRevision(), 0);
    SetGhostscriptLibraryCandidates({});
}

// ---- what the operator sees -----------------------------------------------------------

class PdfProgressTest : public PdfOutputTest
{
protected:
    // Declared in the fixture so every progress test records the panels and boxes shown during the
    // job.
    testing_support::TScriptedUi scripted;
};

TEST_F(PdfProgressTest, InteractiveConversionShowsItsStages)
{
    const QString target = out.File("a.pdf");
    Printer().Interactive = true;
    PrintPages(target, 1);
    ASSERT_TRUE(QFile::exists(target));
    // Two panels at least: one while the job is drawn, then one while it is converted.
    ASSERT_GE(scripted.panelsShown.size(), 2);
    EXPECT_EQ(scripted.panelsShown.at(0),
              "Probíhá zpracování grafického popisu tisknutého dokumentu|Výstupní soubor: \"" + target + "\"");
    // The converting panel's first text joins two lines with CR; its second part names the output
    // file.
    EXPECT_EQ(scripted.panelsShown.at(1), "Probíhá převod grafického popisu dokumentu do PDF souboru\r"
                                          "Stav zpracování: [Zahájení zpracování]|Výstupní soubor: \"" + target + "\"");
    // Every panel opened must also be closed, and a successful job shows no box.
    EXPECT_EQ(scripted.openPanels, 0);
    EXPECT_TRUE(scripted.boxes.empty());
}

TEST_F(PdfProgressTest, FailureShowsTheErrorBoxWhenInteractive)
{
    TPrinter& p = Printer();
    p.Interactive = true;
    p.TargetFileName = out.File("b.pdf");
    p.TempFileName = work.Write("BROKEN.ps.$$$", "%!PS\n} garbage {\n");
    EXPECT_FALSE(ConvertPostScriptToPdf());
    // Only converting panels that carry a status line are kept.
    const QStringList fed = scripted.panelsShown.filter("\rStav zpracování: ");
    ASSERT_GE(fed.size(), 2) << "the interpreter's messages feed the panel";
    // The last status must come from the interpreter, not the starting text, which shows its
    // messages reached the panel.
    EXPECT_FALSE(fed.last().contains("[Zahájení zpracování]")) << fed.last();
    ASSERT_EQ(scripted.boxes.size(), 1u);
    // The error box names the failure and the output file it was meant for.
    EXPECT_TRUE(scripted.boxes.at(0).text.contains("Nastala chyba při tvorbě PDF souboru"));
    EXPECT_TRUE(scripted.boxes.at(0).text.contains("Výstupní soubor: \"" + p.TargetFileName + "\""));
    EXPECT_EQ(scripted.openPanels, 0);
    p.ClearPrintToFile(true);
}

// Stands in for a full disk while it lives: no file of the process grows past
// the given size (the write is refused, the signal ignored).
class TFileSizeLimit
{
public:
    // The old limit is saved so the destructor can put it back when the scope ends.
    explicit TFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // test.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered; the hard limit stays as saved.
        const rlimit limit{bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit and handler are restored when the object goes out of scope, even if a check failed
    // earlier.
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

// A drawn job of many pages of text, as the printer writes it: the library
// reads it with its PDF interpreter, which does not name the system's error
// when its output cannot be written.
void WriteLongDrawnJob(const QString& fileName)
{
    QPdfWriter writer(fileName);
    QPainter painter(&writer);
    painter.setFont(QFont("Liberation Sans", 12));
    // 20 pages of 40 lines, so the converted output is well past the 4000-byte limit used below.
    for (int page = 0; page < 20; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 40; ++line)
            painter.drawText(100, 200 + line * 300, QStringLiteral("Strana %1, řádek %2: Lorem ipsum dolor sit amet").arg(page).arg(line));
    }
}

// A PostScript job of many pages of text: its PDF is far larger than the
// document information.
QByteArray LongJob()
{
    // Helvetica at 12 points is set once for every page.
    QByteArray ps = "%!PS\n/Helvetica findfont 12 scalefont setfont\n";
    // 20 pages of 61 lines each, at x = 72 and y = 0, 10, ... 600, as the stack order of "72 exch
    // moveto" gives.
    ps += "1 1 20 { pop 0 1 60 { 10 mul 72 exch moveto (Lorem ipsum dolor sit amet, consectetur adipiscing) show } "
          "for showpage } for\n";
    return ps;
}

TEST_F(PdfProgressTest, AFileThatCannotBeWrittenIsNamedAsTheReasonAndNothingStays)
{
    // as a box shows it
    const QString reason = base::TypographyDashes(platform::FileErrorReason(platform::ErrFileTooLarge));
    // rWhole limits the whole job from the drawing on; the other two write the job file first and
    // convert it.
    enum TRoad { rWhole, rPostScript, rDrawn }; // the whole road from the drawn page, else a job file converted
    const struct {
        const char* step;
        rlim_t limit;
        TRoad road;
    } rows[] = {
        {"the drawn job", 1024, rWhole},
        {"the document information", 100, rPostScript},
        {"the library's output", 4000, rPostScript},
        {"the library's output of a drawn job, which it does not explain", 4000, rDrawn},
    };
    for (const auto& row : rows) {
        scripted.boxes.clear();
        TPrinter& p = Printer();
        p.Interactive = true;
        const QString target = out.File("plny.pdf");
        if (row.road == rWhole) {
            // The limit covers the drawing as well, so the 1024-byte job file is the first write
            // to fail.
            TFileSizeLimit full(row.limit);
            PrintPages(target, 1);
        } else {
            p.TargetFileName = target;
            if (row.road == rDrawn) {
                p.TempFileName = work.File("JOB.pdf.$$$");
                WriteLongDrawnJob(p.TempFileName);
            } else {
                p.TempFileName = work.Write("JOB.ps.$$$", LongJob());
            }
            // The limit is set only after the job file is written, so only the conversion's own
            // writes hit it.
            TFileSizeLimit full(row.limit);
            EXPECT_FALSE(ConvertPostScriptToPdf()) << row.step;
        }
        ASSERT_EQ(scripted.boxes.size(), 1u) << row.step;
        const QString text = scripted.boxes.at(0).text;
        // The reason must follow the failure line directly, on the next line of the box.
        EXPECT_TRUE(text.contains("Nastala chyba při tvorbě PDF souboru\n" + reason)) << row.step << ": " << text;
        EXPECT_FALSE(QFile::exists(target)) << row.step;
        EXPECT_EQ(FilesIn(out.Path()), QStringList()) << row.step;
        p.ClearPrintToFile(true);
        // ClearPrintToFile must remove the program's temporaries even after a failed conversion.
        EXPECT_EQ(FilesIn(work.Path()), QStringList()) << row.step << ": the program's temporaries go";
    }
}

// A panel that tries to start a second conversion while the first runs.
class TReentrantUi : public testing_support::TScriptedUi
{
public:
    int ShowPanel(const QString& l1, const QString& l2, bool b, bool h, bool p) override
    {
        // Only the converting panel tries a second conversion, while the first is still running.
        if (l1.contains("převod"))
            nested.push_back(ConvertPostScriptToPdf());
        // The call is passed on so the scripted panel bookkeeping goes on as usual.
        return TScriptedUi::ShowPanel(l1, l2, b, h, p);
    }
    std::vector<bool> nested;
};

TEST_F(PdfOutputTest, OneConversionAtATime)
{
    TReentrantUi ui;
    Printer().Interactive = true;
    PrintPages(out.File("c.pdf"), 1);
    EXPECT_TRUE(QFile::exists(out.File("c.pdf")));
    // Exactly one nested try, and it failed, while the outer conversion still made the file.
    EXPECT_EQ(ui.nested, std::vector<bool>({false}));
}

TEST_F(PdfProgressTest, MissingPdfOutputIsExplainedInCzech)
{
    SetGhostscriptLibraryCandidates({"/nonexistent/libgs.so.10"});
    Printer().Refresh();
    // With no library to load, the check fails and explains why in a box.
    EXPECT_FALSE(CheckPdfOutput());
    ASSERT_EQ(scripted.boxes.size(), 1u);
    const QString text = scripted.boxes.at(0).text;
    // The box names the printer the user asked for and the library file and package that are
    // missing.
    EXPECT_TRUE(text.contains("Požadovaný název tiskárny: PDFCreator")) << text;
    EXPECT_TRUE(text.contains("libgs.so.10")) << text;
    EXPECT_TRUE(text.contains("libgs10")) << text;
    // No Windows library name may appear in the Linux explanation.
    EXPECT_FALSE(text.contains(".dll")) << text;
    EXPECT_FALSE(PdfOutputReady(false));
    // The quiet check fails without a second box.
    EXPECT_EQ(scripted.boxes.size(), 1u) << "asked quietly, no box";
}

} // namespace
