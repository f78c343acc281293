// The template file itself lies in a folder the group may write in: a
// member's link at its name to another user's private template, or a pipe
// there, is refused before anything is shown, printed or opened in the
// designer, with a message naming the file; the program is never held up.
// The installer's template is read by every member as before. Each run is a
// child process with a deadline, so one that waits on a pipe fails instead
// of holding the test run.
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"

#include "support/ChildProcess.h"
#include "support/FakeReportServices.h"
#include "support/GroupUsers.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace report;

namespace {

constexpr int Shown = 0;    // the template was shown
constexpr int Refused = 1;  // refused, with one message naming the file and the reason
constexpr int Deadline = 20000;

const QByteArray SecretTemplate = "I,3,2,1,20,0\r\nT,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"Tajne\",0,0,0,\"\",0,\"\"\r\n";

// args: the folder, the template's name, how (preview, design), the reason
// expected in the message, and "member" to run as a member of the group.
const testing_support::TChildEntryRegistrar templateRun("template-run", [](const QStringList& args) {
    if (args.value(4) == QLatin1String("member") && !testing_support::BecomeGroupUser(testing_support::Member))
        return 100;
    ResetPageSettings();
    testing_support::TScriptedUi ui;
    testing_support::TFakeServices services;
    TSestava report;
    report.OnGetData = [](TSestavaD&) {};
    report.ReportDirIgnore = false;
    report.SetReportDir(args.value(0));
    report.SetReportName(args.value(1));
    const bool design = args.value(2) == QLatin1String("design");
    const TSestError result = design ? report.EditAt(QRect(), 0, 0) : report.PreviewAt(QRect(), 0, 0, 100, 0);
    const bool read = report.Predloha().join(QLatin1Char('\n')).contains(QStringLiteral("Tajne"));
    if (ui.boxes.empty() && read && (design || services.previewPages >= 1))
        return Shown;
    QString told;
    for (const auto& box : ui.boxes)
        told += box.text + QLatin1Char('\n');
    std::fprintf(stderr, "result %d, read %d: %s\n", int(result), int(read), qPrintable(told));
    const QString path = args.value(0) + args.value(1);
    const bool named = ui.boxes.size() == 1 && told.contains(path) && told.contains(args.value(3));
    return result == seCteniPredlohy && !read && named && services.previewPages <= 0 ? Refused : 11;
});

} // namespace

TEST(TemplatePlacedTest, AMembersLinkOrAPipeAtTheTemplatesNameIsRefusedNamingIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    using namespace testing_support;
    TTempDir base(false);
    testing_support::LetOthersPass(base.Path());
    // the templates' folder of the installation (the group's to write in) and the installer's private folder
    const QString forms = base.File(QStringLiteral("MVQuelo/FORMULAR/"));
    const QString own = base.File(QStringLiteral("soukromy/"));
    Folder(base.File(QStringLiteral("MVQuelo/")), Installer, 03770);
    Folder(forms, Installer, 02770);
    Folder(own, Installer, 0700);
    Put(own + QStringLiteral("MVQuelo.pts"), SecretTemplate, Installer, 0600);
    Put(forms + QStringLiteral("Faktura.pts"), SecretTemplate, Installer, 0640);
    PutLink(forms + QStringLiteral("MVQuelo.pts"), own + QStringLiteral("MVQuelo.pts"), Member);
    ASSERT_EQ(::mkfifo(QFile::encodeName(forms + QStringLiteral("Roura.pts")).constData(), 0660), 0);
    Own(forms + QStringLiteral("Roura.pts"), Member, 0);

    const struct {
        const char* name;
        const char* how;
        const char* user;
        int expected;
        const char* reason;
    } rows[] = {
        {"MVQuelo.pts", "preview", "root", Refused, "odkaz, který umístil jiný uživatel"},
        {"MVQuelo.pts", "design", "root", Refused, "odkaz, který umístil jiný uživatel"},
        {"Roura.pts", "preview", "root", Refused, "Nejde o obyčejný soubor"},
        {"Roura.pts", "design", "root", Refused, "Nejde o obyčejný soubor"},
        {"Roura.pts", "preview", "member", Refused, "Nejde o obyčejný soubor"},
        // the installer's own template serves every member
        {"Faktura.pts", "preview", "member", Shown, ""},
    };
    for (const auto& row : rows) {
        const int status = testing_support::RunChild(
            QStringLiteral("template-run"),
            {forms, QString::fromLatin1(row.name), QString::fromLatin1(row.how), QString::fromUtf8(row.reason),
             QString::fromLatin1(row.user)},
            Deadline);
        EXPECT_EQ(status, row.expected) << row.name << ", " << row.how << " as " << row.user
                                        << (status == -1 ? ": held up by the entry" : "");
    }
    QFile secret(own + QStringLiteral("MVQuelo.pts"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), SecretTemplate) << "the private template is left as it was";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(forms + QStringLiteral("MVQuelo.pts")).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the designer made nothing anew in its place";
}
