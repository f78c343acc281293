/*
 * Tests for how the program handles failures: an exception escaping an event handler through
 * GuardedDelivery, ShowExceptionMessage with and without ending, the dated report, logging that
 * cannot write, a crash signal, and the Qt translation and forms' font it installs. The fixture
 * makes its temporary folder current, so the log "Raexitw.err" is read from there. It gives each
 * test an error folder "Chyby" and a message file for code 201. TScriptedUi collects the message
 * boxes the code shows. When the program ends, the test sees a TProgramEnded carrying the exit
 * code.
 */
#include "ui/RaApplication.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"

#include "platform/RFile.h"

#include "support/Restore.h"
#include "support/LogLines.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include "platform/RPath.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>

using testing_support::TProgramEnded;
using testing_support::TRestore;
using testing_support::LogLines;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Every ApplicationTest gets its own current folder, error folder and scripted boxes, and the
// global error folder is put back after it.
class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The report folder must exist; otherwise the report goes to the work root, as
        // ReportGoesToTheWorkRootWhenTheErrorFolderIsMissing shows.
        QDir(dir.Path()).mkdir(QStringLiteral("Chyby"));
        // The trailing "/" matters because the dated report name is appended to it directly.
        base::CfgErrorDir = dir.File(QStringLiteral("Chyby/"));
        // Gives code 201 its text; the first test expects std::out_of_range to be reported as "Dle
        // ErrorCode: 201 - Chyba rozsahu".
        dir.Write(QStringLiteral("tp6err.msg"), "201Chyba rozsahu\r\n");
        // These hooks supply the log's "Komponenta" and "Form" lines; without them the first
        // test's expectations on those lines cannot hold.
        base::SetControlPathHook(&ui::ControlPathText);
        base::SetVisibleFormsHook(&ui::VisibleFormLines);
    }
    // Clears the global callback, which in some tests captures that test's locals by reference and
    // must not outlive them.
    void TearDown() override { base::InstallGlobalExceptionHandler({}, {}); }

    TTempDir dir;
    TScriptedUi ui;
    // Restores CfgErrorDir, which SetUp and several tests overwrite.
    TRestore<QString> errorDir{base::CfgErrorDir};
};

} // namespace

TEST_F(ApplicationTest, ExceptionInAHandlerIsLoggedReportedAndEndsTheProgram)
{
    bool callbackSawTerminate = false;
    base::InstallGlobalExceptionHandler([&](QObject*, std::exception_ptr, bool& terminate) {
        callbackSawTerminate = terminate;
        // This text is expected in the box between the exception's message and the error-code
        // line.
        base::GlobalExHandler().extraText = QStringLiteral("Omlouváme se za způsobené nepříjemnosti");
    });
    QWidget form;
    form.setObjectName(QStringLiteral("frmTest"));
    form.setWindowTitle(QStringLiteral("Zkouška"));
    // The log shows the caption as "Tisk": the "  (F5)" shortcut suffix does not appear in the
    // control path.
    QPushButton button(QStringLiteral("Tisk  (F5)"), &form);
    button.setObjectName(QStringLiteral("btnTisk"));
    form.show();
    // The log's "Procedura/funkce: Findlkey" line comes from this open trace entry, so the throw
    // must happen before TraceLeave.
    base::TraceEnter(QStringLiteral("Findlkey"));

    EXPECT_THROW(ui::TRApplication::GuardedDelivery(&button, [&]() -> bool { throw std::out_of_range("mimo rozsah"); }),
                 TProgramEnded);
    base::TraceLeave(QStringLiteral("Findlkey"));

    const QStringList log = LogLines(dir.File(QStringLiteral("Raexitw.err")));
    auto has = [&](const QString& line) { return log.contains(line); };
    EXPECT_TRUE(has(QStringLiteral("  HndProc.Chyba: mimo rozsah")));
    EXPECT_TRUE(has(QStringLiteral("  Komponenta: frmTest(\"Zkouška\").btnTisk(\"Tisk\")")));
    // Either form marker is accepted, since whether the form counts as active may vary under the
    // offscreen platform.
    EXPECT_TRUE(has(QStringLiteral("  Form:   - frmTest(\"Zkouška\")")) || has(QStringLiteral("  Form: A - frmTest(\"Zkouška\")")));
    EXPECT_TRUE(has(QStringLiteral("      Dle ErrorCode: 201 - Chyba rozsahu")));
    EXPECT_TRUE(has(QStringLiteral("  Program byl ukončen")));
    EXPECT_TRUE(has(QStringLiteral("  Procedura/funkce: Findlkey")));
    EXPECT_TRUE(callbackSawTerminate);

    const QStringList reports = QDir(dir.File(QStringLiteral("Chyby"))).entryList({QStringLiteral("*.err")});
    ASSERT_EQ(reports.size(), 1);
    // Exactly one report, under the dated name, so a second handler run would fail this check.
    EXPECT_EQ(reports[0], base::DatedReportName());

    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    // The box uses an en dash where the log line above uses " - ".
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Došlo k následující chybě: \nmimo rozsah\n"
                                                           "Omlouváme se za způsobené nepříjemnosti\n"
                                                           "Dle ErrorCode: 201 \u2013 Chyba rozsahu"))) // caption typography
        << qPrintable(ui.boxes[0].text);
}

// A file that another program or station holds just now ended the program
// when its failure reached the event loop: it is told as in use and the
// program goes on, what needed it not done. Any other failure still ends it.
TEST_F(ApplicationTest, AFileInUseThatEscapesAHandlerIsToldAndNeverEndsTheProgram)
{
    const QString file = dir.File(QStringLiteral("racmp.fnt"));
    const struct {
        const char* what;
        std::function<void()> fail;
        QString told; // empty: the program ends
    } rows[] = {
        {"the engine's file in use", [&] { base::RaiseInOutError(platform::ErrSharingViolation, file); },
         base::FileInUseText(file)},
        {"a settings file in use",
         [&] {
             throw base::EIniFileException(QStringLiteral("Nelze přečíst soubor \"%1\"").arg(file),
                                           platform::ErrSharingViolation);
         },
         QStringLiteral("Nelze přečíst soubor \"%1\"").arg(file)},
        {"a locked record", [&] { base::RaiseInOutError(platform::ErrLockViolation, file); }, QString()},
    };
    // Each row fails inside a fresh delivery; an empty told text means the failure must still end
    // the program.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared per row so the one-box check counts only this row's box.
        ui.boxes.clear();
        QObject receiver;
        const auto deliver = [&] {
            return ui::TRApplication::GuardedDelivery(&receiver, [&]() -> bool {
                row.fail();
                return true;
            });
        };
        if (row.told.isEmpty()) {
            EXPECT_THROW(deliver(), TProgramEnded);
            continue;
        }
        // A file in use returns false from delivery instead of throwing.
        EXPECT_NO_THROW(EXPECT_FALSE(deliver()));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
        // The expected box is the told text, a newline and CommandNotDoneText, with dashes made
        // typographic.
        EXPECT_EQ(ui.boxes[0].text, base::TypographyDashes(row.told + QLatin1Char('\n') + base::CommandNotDoneText));
    }
}

TEST_F(ApplicationTest, CallbackMayLetTheProgramGoOn)
{
    // Setting terminate to false turns the end into a plain false return from GuardedDelivery.
    base::InstallGlobalExceptionHandler([](QObject*, std::exception_ptr, bool& terminate) { terminate = false; });
    QObject receiver;
    EXPECT_FALSE(ui::TRApplication::GuardedDelivery(&receiver, []() -> bool { throw base::ERalunError(QStringLiteral("x")); }));
    EXPECT_TRUE(ui.boxes.empty()); // the log was written before the callback decided
}

TEST_F(ApplicationTest, ShowExceptionMessageWithoutTerminateReturns)
{
    platform::TFileHandle h;
    try {
        // This failed open leaves ENOENT as the OS error that the exception below must carry.
        ASSERT_EQ(h.Open(dir.File(QStringLiteral("chybí.txt")), platform::TAccess::Read, platform::TShare::DenyNone,
                         platform::TCreation::OpenExisting),
                  platform::ErrFileNotFound);
        throw base::EInOutError(5, QStringLiteral("zápis"));
    } catch (...) {
        // later calls, failed or not, change nothing of what the exception took
        errno = EPERM;
        // A later successful call; together with errno = EPERM it checks that the exception keeps
        // the earlier ENOENT.
        ASSERT_EQ(h.Open(dir.File(QStringLiteral("Raexitw.err")), platform::TAccess::Read, platform::TShare::DenyNone,
                         platform::TCreation::OpenAlways),
                  platform::ErrOk);
        EXPECT_EQ(base::LastOSErrorText(QStringLiteral("x")), QString()) << "nothing failed in the last call";
        base::ShowExceptionMessage(QStringLiteral("Tisk se nezdařil"), nullptr, std::current_exception(), false);
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    const QString text = ui.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tisk se nezdařil\nzápis\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Dle ErrorCode: 5 \u2013 Přístup byl odepřen."))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Končím program.")));
    const QStringList log = LogLines(dir.File(QStringLiteral("Raexitw.err")));
    EXPECT_TRUE(log.contains(QStringLiteral("  Tisk se nezdařil"))) << "the caller's title is logged";
    // The GetLastError line must show ENOENT, not EPERM, and must come before the ErrorCode line,
    // which code > os checks.
    const int os = log.indexOf(QRegularExpression(QStringLiteral("^      Dle GetLastError: %1 - .*").arg(ENOENT)));
    const int code = log.indexOf(QRegularExpression(QStringLiteral("^      Dle ErrorCode: 5 - .*")));
    EXPECT_GE(os, 0) << qPrintable(log.join(QLatin1Char('\n')));
    EXPECT_GT(code, os);
    EXPECT_TRUE(log.contains(QStringLiteral("  Program pokračuje v běhu")));
}

// With terminate true the exit code comes from the exception: EInOutError code 5 gives exitCode 5.
TEST_F(ApplicationTest, ShowExceptionMessageWithTerminateShowsOneBoxAndEndsWithTheErrorCode)
{
    try {
        base::ShowExceptionMessage(QStringLiteral("Tisk"), nullptr,
                                   std::make_exception_ptr(base::EInOutError(5, QStringLiteral("zápis"))), true);
        ADD_FAILURE() << "the program went on";
    } catch (const TProgramEnded& ended) {
        // Equal to the code passed to EInOutError above.
        EXPECT_EQ(ended.exitCode, 5);
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Tisk\nzápis\n"))) << qPrintable(ui.boxes[0].text);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Dle ErrorCode: 5")));
    EXPECT_TRUE(LogLines(dir.File(QStringLiteral("Raexitw.err"))).contains(QStringLiteral("  Tisk")));
}

TEST_F(ApplicationTest, ReportGoesToTheWorkRootWhenTheErrorFolderIsMissing)
{
    base::CfgErrorDir = dir.File(QStringLiteral("missing/"));
    base::WriteExceptionReport(nullptr, std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_TRUE(QFile::exists(platform::LocalWorkRoot() + base::DatedReportName()));
    // The work root outlives this test's temporary folder, so the report is removed by hand.
    QFile::remove(platform::LocalWorkRoot() + base::DatedReportName());
}

TEST_F(ApplicationTest, LoggingThatCannotWriteNeverRaises)
{
    // no folder can take the log or the report: the current one is gone and
    // the work root does not exist
    const QByteArray savedRoot = qgetenv("MIVOPRAC_DIR");
    qputenv("MIVOPRAC_DIR", dir.File(QStringLiteral("none")).toUtf8());
    base::CfgErrorDir = dir.File(QStringLiteral("none/"));
    // Removes the current folder itself, so the log cannot be written there either.
    QDir(dir.Path()).removeRecursively();
    bool terminate = false;
    // HndProc must swallow its own write failures.
    EXPECT_NO_THROW(base::HndProc(QStringLiteral("Tisk"), nullptr,
                                  std::make_exception_ptr(std::runtime_error("disk plný")), terminate));
    EXPECT_THROW(ui::TRApplication::GuardedDelivery(nullptr, []() -> bool { throw std::runtime_error("x"); }),
                 TProgramEnded); // the box still ends the program
    ASSERT_EQ(ui.boxes.size(), 1u);
    qputenv("MIVOPRAC_DIR", savedRoot);
    QDir().mkpath(dir.Path()); // for the folder guard
}

TEST(CrashTest, ASignalWritesOneLineToTheLog)
{
    TTempDir dir;
    // the dying child runs this test again: it takes the parent's folder
    if (qEnvironmentVariableIsEmpty("MVQUELO_CRASH_DIR"))
        qputenv("MVQUELO_CRASH_DIR", dir.Path().toUtf8());
    const QString crashDir = qEnvironmentVariable("MVQUELO_CRASH_DIR");
    // The "threadsafe" style re-runs this test in a new process, so the folder is passed to the
    // child through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child installs the handlers and raises SIGSEGV; the parent expects the child to die by
    // that signal, not by a normal exit.
    EXPECT_EXIT(
        {
            QDir::setCurrent(crashDir);
            base::InstallCrashSignalHandlers();
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // Unset so a later run of this test in the parent picks a new folder.
    qunsetenv("MVQUELO_CRASH_DIR");
    const QStringList log = LogLines(crashDir + QStringLiteral("Raexitw.err"));
    ASSERT_FALSE(log.isEmpty());
    // The handler adds exactly this line as the log's last line.
    EXPECT_EQ(log.last(), QStringLiteral("  Program ukončen signálem SIGSEGV"));
}

namespace {

// Qt's own dialogs (the file chooser of exports, the printer's dialog) speak
// Czech: the installation brings Qt's translations and the program loads them.
TEST(QtTranslationTest, QtDialogsSpeakCzech)
{
    ASSERT_TRUE(ui::InstallQtTranslation()) << "Qt's Czech translation (qt6-translations-l10n) is missing";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Hledat v:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Zrušit")) << "standard buttons";
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Tisk")) << "the printer's dialog";
    // Otherwise later tests would see Czech texts where they expect Qt's English ones.
    if (auto* translator = QCoreApplication::instance()->findChild<QTranslator*>(QStringLiteral("qtbase_cs")))
        QCoreApplication::removeTranslator(translator); // the other tests read Qt's own texts
}

// The forms' font is the first of its families that the machine has; with
// none of them the forms keep the desktop's font, and the error log says so.
TEST(FormFontTest, TheFirstFamilyTheMachineHasIsTheFormsFont)
{
    const TTempDir dir; // takes the error log
    const QString none = QStringLiteral("Quelo No Such Sans");
    // Cases run in order and share the application font, so the third case keeps the font the
    // second one installed.
    const struct {
        QStringList families;
        const char* chosen; // nothing: the desktop's font stays
    } cases[] = {
        {{none, QStringLiteral("Liberation Sans")}, "Liberation Sans"},
        {ui::FormFontFamilies, "DejaVu Sans"},
        {{none}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.families.join(QStringLiteral(", ")));
        const QFont before = QApplication::font();
        // InstallFormFont returns whether any family was found.
        EXPECT_EQ(ui::InstallFormFont(c.families), c.chosen != nullptr);
        if (c.chosen) {
            EXPECT_EQ(QFontInfo(QApplication::font()).family(), QString::fromLatin1(c.chosen));
            EXPECT_EQ(QApplication::font().pointSize(), ui::FormFontPoints);
        } else {
            EXPECT_EQ(QApplication::font(), before);
        }
    }
    const QStringList log = LogLines(dir.File(QStringLiteral("Raexitw.err")));
    ASSERT_FALSE(log.isEmpty());
    // Written by the third case: the missing family and the font kept, "DejaVu Sans", which the
    // second case had installed.
    EXPECT_EQ(log.last(), QStringLiteral("  Písmo formulářů (Quelo No Such Sans) není nainstalováno; formuláře mají písmo "
                                         "systému \"DejaVu Sans\"."));
    ui::InstallFormFont(); // as the test program set it
}

} // namespace
