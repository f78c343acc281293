#include "notice/QlCleanup.h"
#include "notice/QlInfo.h"
#include "notice/QlMainForm.h"
#include "notice/QlParam.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaExcept.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"

#include "ui/RaPanels.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaWMenu.h"

#include "support/ChildProcess.h"
#include "support/GroupCreationMask.h"
#include "support/LeaseHolder.h"
#include "support/Restore.h"
#include "ui/ModalHelper.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// A configuration record naming the temporary folder as every folder.
QByteArray ConfigRecord(const QString& folder, const QString& company)
{
    QByteArray r(383, ' ');
    r.replace(10, 30, base::ScrambleString(base::ToCp1250(company).leftJustified(30, ' ')));
    const QByteArray f = folder.toUtf8().leftJustified(60, ' ');
    for (int i = 0; i < 5; ++i)
        r.replace(50 + 60 * i, 60, f);
    r[351] = 'W';
    r.replace(381, 2, "\r\n");
    return r;
}

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.Write(QStringLiteral("config.txt"), ConfigRecord(dir.Path(), QStringLiteral("Novák & syn")));
        base::ResetFontsArchiveFlag();
    }

    TTempDir dir;
    TScriptedUi ui;
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> companyName{base::CfgCompanyName};
};

// MVQuelo's main window in the folder given, whose "xdg-open" is the
// desktop's opener: Kontakt "J" starts it, and Esc ends the program's
// loop before the opener ends; then the program ends. 0 when the keys did
// it, 3 when a box was shown, 4 when the opener did not start, 6 when Esc
// did not end the program, 7 when the menu was not read.
const testing_support::TChildEntryRegistrar endWhileOpenerRuns("end-while-opener-runs", [](const QStringList& args) {
    const QString folder = args.value(0);
    QDir::setCurrent(folder);
    qputenv("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
    ui::ShippedFilesFolder = folder;
    TScriptedUi ui;
    TfrmMivoQuelo form;
    const auto type = [&form](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup ? popup : static_cast<QWidget*>(form.RaMenc), key, modifiers);
    };
    int status = 0;
    QTimer::singleShot(0, &form, [&] {
        if (!QTest::qWaitFor([&] { return form.RaMenc->Loaded(); }, 60000)) {
            status = 7;
            form.close();
            return;
        }
        type(Qt::Key_T, Qt::AltModifier);
        type(Qt::Key_J, Qt::NoModifier);
        if (!QTest::qWaitFor([] { return QFile::exists(QStringLiteral("opener.pid")); }, 60000))
            status = 4;
        // Esc leaves the drop-down, then the bar, then the program
        for (int i = 0; i < 4 && form.isVisible(); ++i) {
            type(Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::processEvents();
        }
        if (form.isVisible()) {
            status = 6;
            form.close();
        }
    });
    form.show();
    QApplication::setActiveWindow(&form);
    const int loop = QCoreApplication::exec();
    if (!ui.boxes.empty())
        status = 3;
    return loop != 0 || form.isVisible() ? 5 : status;
});

} // namespace

// The program ends cleanly, by keys, while the desktop's opener that Kontakt
// started still runs, and leaves it running: it may be the browser the
// operator reads in.
TEST_F(MainFormTest, EndingTheProgramWhileTheOpenerRunsLeavesItRunning)
{
    const QString opener =
        dir.Write(QStringLiteral("xdg-open"),
                  "#!/bin/sh\necho \"$1\" > opener.url\necho $$ > opener.new && mv opener.new opener.pid\nexec sleep 600\n");
    const QString files[] = {
        dir.Write(QStringLiteral("mvquelo.mnu"), "@0 Kon&takt\r\n&j: Web firmy\r\n.INT OPTWWWMIVO\r\n"),
        dir.Write(QStringLiteral("vyrobce.ini"), "[Vyrobce]\r\nWeb=https://www.mivo.example/\r\n"),
    };
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const QString& file : files)
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(testing_support::RunChild(QStringLiteral("end-while-opener-runs"), {dir.Path()}, 180000), 0);
    const pid_t pid = dir.Read(QStringLiteral("opener.pid")).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0) << "the opener still runs";
    ::kill(pid, SIGKILL);
    EXPECT_EQ(dir.Read(QStringLiteral("opener.url")), "https://www.mivo.example/\n");
}

TEST_F(MainFormTest, CommandWordsAreFoundWhateverTheirCase)
{
    TfrmMivoQuelo form;
    int shortcuts = 0;
    form.Commands[QStringLiteral("OPTMAKESHORTCUT")] = [&] { ++shortcuts; };
    form.RaMencCallInt(nullptr, QStringLiteral("optMakeShortcut"));
    EXPECT_EQ(shortcuts, 1);
    form.RaMencCallInt(nullptr, QStringLiteral("OPTNOSUCH")); // only the labels are refreshed
    EXPECT_EQ(shortcuts, 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(form.rlVlast->text(), QStringLiteral("Novák & syn"));
    EXPECT_EQ(form.rlMivoQUELO->text(), QStringLiteral("Mivo QUELO, verze 2011r"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mivo QUELO, verze 2011r – tvorba a tisk úmrtních oznámení"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("test_notice")); // settings folders keep their name
}

TEST_F(MainFormTest, PrinterCommandsOpenTheSettingsAndThePortPrompt)
{
    TfrmMivoQuelo form;
    TRestore<QString> printerDir{base::PrinterConfigDir};
    const struct {
        const char* command;
        const char* title;
    } rows[] = {{"OPTCONFPRN", "Nastavení tiskárny"}, {"opttesttisk", ""}};
    for (const auto& row : rows) {
        ui.boxes.clear();
        QString title;
        testing_support::OnModal([&title](QWidget* dialog) {
            title = dialog->windowTitle();
            dialog->close();
        });
        form.RaMencCallInt(nullptr, QString::fromLatin1(row.command));
        for (const auto& box : ui.boxes)
            EXPECT_FALSE(box.text.startsWith(QStringLiteral("Tato funkce zatím není k dispozici."))) << row.command;
        if (*row.title)
            EXPECT_EQ(title, QString::fromUtf8(row.title));
        else
            EXPECT_FALSE(title.isEmpty()) << "the port prompt shows, closing it prints nothing";
    }
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("confprn.txt"))));
}

TEST_F(MainFormTest, NoticeCommandsOpenTheirWindows)
{
    TfrmMivoQuelo form;
    for (const char* command : {"OPTINFOMAN", "OPTSETPARAM", "OPTINFOWOMAN", "OPTSETPARAM", "OPTINFOMAN"}) {
        QString title;
        testing_support::OnModal([&title](QWidget* dialog) {
            title = dialog->windowTitle();
            dialog->close();
        });
        ui.boxes.clear();
        form.RaMencCallInt(nullptr, QString::fromLatin1(command));
        EXPECT_TRUE(ui.boxes.empty()) << command;
        EXPECT_FALSE(title.isEmpty()) << command;
    }
    EXPECT_EQ(frmQlInfo, nullptr);
    EXPECT_EQ(frmQlParam, nullptr);
}

TEST_F(MainFormTest, CleanUpCommandsAskForTheirPasswords)
{
    TfrmMivoQuelo form;
    for (const char* command : {"OPTDELARCHIP", "optdelses"}) {
        ui.boxes.clear();
        ui.promptsShown.clear();
        ui.promptAnswers.push_back({platform::IdCancel, QString(), 0});
        form.RaMencCallInt(nullptr, QString::fromLatin1(command));
        EXPECT_EQ(ui.promptsShown.size(), 1) << command; // given up: nothing deleted, nothing more asked
        for (const auto& box : ui.boxes)
            EXPECT_FALSE(box.text.startsWith(QStringLiteral("Tato funkce zatím není k dispozici."))) << command;
    }
}

TEST_F(MainFormTest, SystemInformationOpensItsWindowAndEscClosesIt)
{
    TfrmMivoQuelo form;
    QString title;
    testing_support::OnModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Escape);
    });
    form.RaMencCallInt(nullptr, QStringLiteral("OPTINFOSYST"));
    EXPECT_EQ(title, QStringLiteral("Informace o systému"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MainFormTest, TextPrinterItemsAreAlwaysHidden)
{
    TfrmMivoQuelo form;
    EXPECT_TRUE(form.RaMencHideItem(nullptr, QStringLiteral("OPTCONFPRN")));
    EXPECT_TRUE(form.RaMencHideItem(nullptr, QStringLiteral("opttesttisk")));
    EXPECT_FALSE(form.RaMencHideItem(nullptr, QStringLiteral("OPTINFOMAN")));
}

TEST_F(MainFormTest, TypedCharactersChangeNothing)
{
    TfrmMivoQuelo form;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&form, &key);
    EXPECT_TRUE(key.isAccepted());
}

TEST_F(MainFormTest, OldNoticesGoByWholeDays)
{
    const testing_support::TGroupCreationMask mask; // notices are the group's, as the programs make them
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("Data")));
    const QDateTime now = QDateTime::currentDateTime();
    const QString old = dir.Write(QStringLiteral("Data/stary.qle"), "x");
    const QString fresh = dir.Write(QStringLiteral("Data/novy.QLE"), "x");
    const QString other = dir.Write(QStringLiteral("Data/jiny.txt"), "x");
    const QString future = dir.Write(QStringLiteral("Data/budouci.qle"), "x");
    {
        QFile file(future);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(now.addDays(3), QFileDevice::FileModificationTime);
    }
    for (const QString& f : {old, other}) {
        QFile file(f);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(now.addSecs(-25 * 3600), QFileDevice::FileModificationTime);
    }
    {
        QFile file(fresh);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(now.addSecs(-23 * 3600), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(DeleteNoticesOlderThan(dir.File(QStringLiteral("Data/")), 1, now), 1);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(future)); // dated in the future: not old
}

// The start's removal of old notices never works in the program folder (the
// current folder here), whatever the configuration names as the data folder.
TEST_F(MainFormTest, OldNoticesNeverGoFromTheProgramFolder)
{
    const testing_support::TGroupCreationMask mask;
    const QString old = dir.Write(QStringLiteral("stary.qle"), "x");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(DeleteNoticesOlderThan(dir.Path(), 1, QDateTime::currentDateTime()), 0);
    EXPECT_TRUE(QFile::exists(old));
}

// A box shown while the window is first activated activates it again when
// it closes, as the window system does: the start's work, and its box, come
// once.
TEST_F(MainFormTest, ABoxAtTheFirstActivationDoesNotStartItAgain)
{
    // old notices go after 14 days, but the data folder is the program folder
    dir.Write(QStringLiteral("MVQuelo.ini"), "[Main]\r\nreSmazat='14'\r\n");
    dir.WriteClosed(QStringLiteral("mvquelo.mnu"), "@0 &Menu\r\n&a: Informace\r\n.INT OPTINFOSYST\r\n");
    struct TReactivatingUi : TScriptedUi {
        TfrmMivoQuelo* form = nullptr;
        int MessageBox(const QString& caption, const QString& text, unsigned style, const QStringList& checkCaptions,
                       QVector<bool>& checkValues) override
        {
            const int result = TScriptedUi::MessageBox(caption, text, style, checkCaptions, checkValues);
            if (form && boxes.size() < 5) // a start that never ends stops here
                form->OnActivate();
            return result;
        }
    } reactivating;
    TfrmMivoQuelo form;
    reactivating.form = &form;
    form.OnActivate();
    reactivating.form = nullptr;
    ASSERT_EQ(reactivating.boxes.size(), 1u);
    EXPECT_EQ(reactivating.boxes[0].text, ProgramFolderRefusal(dir.Path()));
}

TEST_F(MainFormTest, AgeLimitComesFromTheNoticeParameters)
{
    base::CfgProgramDir = dir.Path();
    EXPECT_EQ(NoticeAgeLimit(), 0);
    dir.Write(QStringLiteral("MVQuelo.ini"), "[Main]\r\nreSmazat='14'\r\n");
    EXPECT_EQ(NoticeAgeLimit(), 14);
    dir.Write(QStringLiteral("MVQuelo.ini"), "[Main]\r\nreSmazat=abc\r\n");
    EXPECT_EQ(NoticeAgeLimit(), 0);
}

// "config.txt", the collation "racmp.fnt" or the help lines held by another
// program or station just now ended the program, at the start and at the
// first menu item (the notice editor), with the data engine's fatal box.
// Each is told as in use and the program runs on with its menu: a command
// that cannot read the configuration is not done, the collation and a start
// without help lines go on with what they have; once the file is given back
// the command works.
TEST_F(MainFormTest, AFileInUseIsToldAndTheProgramRunsOnWithItsMenu)
{
    dir.WriteClosed(QStringLiteral("mvquelo.mnu"), "@0 &Menu\r\n&a: Oznámení\r\n.INT OPTINFOMAN\r\n");
    dir.Write(QStringLiteral("racmp.fnt"), base::BuiltInCollationFile());
    dir.Write(QStringLiteral("MVQuelo.hlw"), QByteArray());
    const QString startGoesOn = QStringLiteral("Program běží dál bez ní a každý příkaz z menu ji načte znovu. Zkuste "
                                               "příkaz, až soubor uvolní.");
    const struct {
        const char* file;
        bool atStart;     // else at the command, after a start without it
        bool commandDone; // the command, while the file is in use
        QString consequence;
    } rows[] = {
        {"config.txt", true, false, startGoesOn},
        {"config.txt", false, false, base::CommandNotDoneText},
        {"racmp.fnt", true, true, QStringLiteral("Řadí se podle dosud platné tabulky.")},
        {"racmp.fnt", false, true, QStringLiteral("Řadí se podle dosud platné tabulky.")},
        {"MVQuelo.hlw", true, true, QStringLiteral("Program poběží bez nápovědy ve stavovém řádku.")},
    };
    const auto editorOpens = [](TfrmMivoQuelo& form) {
        return testing_support::ShowsModal([&form] { form.RaMencCallInt(nullptr, QStringLiteral("OPTINFOMAN")); });
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + (row.atStart ? " at the start" : " at the command"));
        const QString file = dir.File(QString::fromLatin1(row.file));
        base::ForgetToldRefusals();
        ui.boxes.clear();
        // the engine's wait for a reserved file ended by the operator
        ui.answers = {platform::IdNo};
        ui.onSleep = [&](int n) {
            if (n == 3)
                ui.PressKey();
        };
        TfrmMivoQuelo form;
        if (!row.atStart) {
            form.OnActivate();
            ASSERT_TRUE(ui.boxes.empty());
        }
        auto holder = std::make_unique<testing_support::TLeaseHolder>(testing_support::TLeaseHolder::Keeps,
                                                                      QStringList{file});
        ASSERT_TRUE(holder->Holds());
        EXPECT_NO_THROW({
            if (row.atStart)
                form.OnActivate();
            else
                EXPECT_EQ(editorOpens(form), row.commandDone);
        }) << "the program ended";
        EXPECT_TRUE(form.RaMenc->Loaded()) << "the menu is there";
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes[0].text,
                  base::TypographyDashes(base::FileInUseText(file) + QLatin1Char('\n') + row.consequence));
        EXPECT_EQ(ui.boxes.size(), 1u) << "told once";

        holder.reset(); // given back
        ui.boxes.clear();
        EXPECT_TRUE(editorOpens(form));
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(form.rlVlast->text(), QStringLiteral("Novák & syn"));
    }
}
