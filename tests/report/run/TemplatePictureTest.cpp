// The notice templates are the group's to write: a picture element that a
// member pointed at the installer's private file, at a pipe or at a device
// is refused before anything is shown or printed, with a message naming the
// element; nothing is read from it and the program is never held up. A
// picture in the data folder still prints. Root plays the installer and the
// member with chown; the run is root's, which reads everything.
#include "base/RaSettings.h"
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "report/run/Sestavy.h"

#include "support/FakeReportServices.h"
#include "support/GroupUsers.h"
#include "support/LeaseHolder.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace report;

namespace {

constexpr uid_t Installer = 4321;
constexpr uid_t Member = 65534;
constexpr gid_t Group = 65534;

void Own(const QString& path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::lchown(name.constData(), owner, Group), 0) << name.constData();
    if (mode != 0) {
        ASSERT_EQ(::chmod(name.constData(), mode), 0) << name.constData();
    }
}

void Picture(const QString& path, Qt::GlobalColor colour, uid_t owner, mode_t mode)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG"));
    Own(path, owner, mode);
}

void Link(const QString& path, const QString& target, uid_t owner)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    Own(path, owner, 0);
}

// The bytes and mode of a file, or of what a name is.
QByteArray State(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "<missing>";
    QByteArray state = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_uid);
    if (S_ISREG(st.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
    }
    return state;
}

QString PictureLine(const QString& names, const QString& identifier, int top)
{
    return QStringLiteral("T,11,0,10,%1,100,50,,1,0,0,48,15,0,\"%2\",,,,\"\",0,\"%3\"").arg(top).arg(names, identifier);
}

} // namespace

TEST(TemplatePictureTest, APictureAMemberPointedOutsideTheInstallationOrAtAPipeIsRefusedNamingTheElement)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    testing_support::TTempDir base(false);
    testing_support::LetOthersPass(base.Path());
    // the installation, and the installer's private folder beside it
    const QString program = base.File(QStringLiteral("MVQuelo/"));
    const QString data = program + QStringLiteral("Data/");
    const QString forms = program + QStringLiteral("FORMULAR/");
    const QString own = base.File(QStringLiteral("soukromy/"));
    for (const QString& folder : {program, data, forms, own})
        ASSERT_TRUE(QDir().mkpath(folder));
    Own(program, Installer, 03770);
    Own(data, Installer, 02770);
    Own(forms, Installer, 02770);
    Own(own, Installer, 0700);
    Picture(own + QStringLiteral("tajny.png"), Qt::red, Installer, 0600);
    Picture(data + QStringLiteral("logo.png"), Qt::blue, Installer, 0660);
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + QStringLiteral("roura.png")).constData(), 0660), 0);
    Own(data + QStringLiteral("roura.png"), Member, 0);
    Link(data + QStringLiteral("odkaz.png"), own + QStringLiteral("tajny.png"), Member);
    Link(data + QStringLiteral("nuly.png"), QStringLiteral("/dev/zero"), Member);
    Link(data + QStringLiteral("vedle.png"), data + QStringLiteral("logo.png"), Member);

    testing_support::TRestore<QString> programDir(base::CfgProgramDir);
    testing_support::TRestore<QString> dataDir(base::CfgDataDir);
    base::CfgProgramDir = program;
    base::CfgDataDir = data;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(program)); // the programs run in their program folder

    const struct {
        QString names;
        const char* identifier;
        const char* reason; // empty: the picture prints
    } rows[] = {
        {own + QStringLiteral("tajny.png"), "soukromy", "mimo složky instalace"},
        {data + QStringLiteral("odkaz.png"), "odkazSoukromy", "mimo složky instalace"},
        {data + QStringLiteral("roura.png"), "roura", "Nejde o obyčejný soubor"},
        {QStringLiteral("/dev/zero"), "zarizeni", "mimo složky instalace"},
        {data + QStringLiteral("nuly.png"), "odkazZarizeni", "mimo složky instalace"},
        {data + QStringLiteral("vedle.png"), "odkazClena", "1921"},
        {data + QStringLiteral("logo.png"), "logo", ""},
    };
    QStringList watched = {own + QStringLiteral("tajny.png"), data + QStringLiteral("logo.png"),
                           data + QStringLiteral("roura.png"), data + QStringLiteral("odkaz.png")};
    std::map<QString, QByteArray> before;
    for (const QString& path : watched)
        before[path] = State(path);

    // a reader held in the pipe's open is let go after a generous while,
    // and the test then fails
    std::atomic<bool> finished{false};
    std::atomic<bool> heldUp{false};
    std::thread guard([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finished && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (finished)
            return;
        heldUp = true;
        const int fd = ::open(QFile::encodeName(data + QStringLiteral("roura.png")).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });

    testing_support::TScriptedUi ui;
    testing_support::TFakeServices services;
    TSestava report;
    report.OnGetData = [](TSestavaD&) {};
    report.ReportDirIgnore = false;
    report.SetReportDir(forms);
    report.SetReportName(QStringLiteral("MVQuelo.pts"));
    report.IsStored = true;
    // the template's own background names the private file too
    TPredloha lines = {QStringLiteral("I,3,2,1,500,0"), QStringLiteral("I,7,1,1,1,0,0,0,0,") + own + QStringLiteral("tajny.png")};
    int top = 0;
    for (const auto& row : rows)
        lines << PictureLine(row.names, QString::fromUtf8(row.identifier), top += 60);
    report.SetPredloha(lines);
    ui.boxes.clear();
    const TSestError shown = report.PreviewAt(QRect(), 0, 0, 100, 0);
    finished = true;
    guard.join();
    QDir::setCurrent(previous);

    EXPECT_FALSE(heldUp) << "a picture element naming a pipe held the program in its open";
    EXPECT_EQ(shown, TSestError(1));
    EXPECT_GE(services.previewPages, 1);
    ASSERT_EQ(ui.boxes.size(), 1u) << "the refusals are told once, before the output is shown";
    const QString told = ui.boxes[0].text;
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba"));
    EXPECT_TRUE(told.contains(forms + QStringLiteral("MVQuelo.pts"))) << told;
    for (const auto& row : rows) {
        const QString element = QStringLiteral("Prvek \"%1\"").arg(QString::fromUtf8(row.identifier));
        const QString reason = QString::fromUtf8(row.reason);
        const QStringList said = told.split(QLatin1Char('\n')).filter(element + QStringLiteral(" - "));
        const TSiReportElement* e = nullptr;
        for (int s = 0; s < report.Oddily().Count() && !e; ++s)
            for (int i = 0; i < report.Oddily().GetOddil(s)->GetCount(); ++i)
                if (report.Oddily().GetOddil(s)->GetElement(i)->Identifier == QString::fromUtf8(row.identifier))
                    e = report.Oddily().GetOddil(s)->GetElement(i);
        ASSERT_NE(e, nullptr) << row.identifier;
        if (reason.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << told;
            ASSERT_TRUE(e->Picture.has_value()) << "a picture in the data folder still prints";
            EXPECT_EQ(e->Picture->Image.size(), QSize(6, 4));
        } else {
            ASSERT_EQ(said.size(), 1) << row.identifier << ": " << told;
            EXPECT_TRUE(said[0].contains(reason)) << said[0];
            EXPECT_TRUE(said[0].contains(row.names)) << said[0];
            EXPECT_FALSE(e->Picture.has_value() && !e->Picture->IsEmpty()) << row.identifier;
        }
    }
    const QStringList background = told.split(QLatin1Char('\n')).filter(QStringLiteral("Pozadí předlohy - "));
    ASSERT_EQ(background.size(), 1) << told;
    EXPECT_TRUE(background[0].contains(QStringLiteral("mimo složky instalace"))) << background[0];
    EXPECT_TRUE(!report.BackgroundPicture || report.BackgroundPicture->IsEmpty());
    for (const QString& path : watched)
        EXPECT_EQ(State(path), before[path]) << path;
}

// A picture of the template that another process holds and never gives
// back (a member's lease, a file server's slow hand-over) cost the run a
// second for every row it printed on: it is tried once for the run, after
// one wait refused as in use on every row, and told once; the report is
// shown without it.
TEST(TemplatePictureTest, APictureInUseIsRefusedOnceForTheRunWhateverItsRows)
{
    testing_support::TTempDir program(false);
    const QString picture = program.File(QStringLiteral("drzeny.png"));
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture, "PNG"));
    testing_support::TRestore<QString> programDir(base::CfgProgramDir);
    base::CfgProgramDir = program.Path();

    testing_support::TScriptedUi ui;
    testing_support::TFakeServices services;
    TSestava report;
    report.OnGetData = [](TSestavaD&) {};
    constexpr int Rows = 20;
    int row = 1;
    report.OnStepData = [&](TSestavaD&, TStepDir direction) {
        row = direction == sdFirst ? 1 : row + 1;
        return row <= Rows ? srOK : srEof;
    };
    int bodies = 0;
    report.OnTiskOddilu = [&](TSestava&, int section, bool&) { bodies += section == snBody ? 1 : 0; };
    report.IsStored = true;
    report.SetPredloha({QStringLiteral("I,3,2,1,60,0"), PictureLine(picture, QStringLiteral("drzeny"), 0)});

    testing_support::TLeaseHolder holder(testing_support::TLeaseHolder::Keeps, {picture});
    ASSERT_TRUE(holder.Holds());
    const platform::TLeaseWaits before = platform::LeaseWaitsSoFar();
    const TSestError shown = report.PreviewAt(QRect(), 0, 0, 100, 0);
    const platform::TLeaseWaits after = platform::LeaseWaitsSoFar();

    EXPECT_EQ(shown, TSestError(1));
    EXPECT_EQ(bodies, Rows);
    EXPECT_EQ(after.Refused - before.Refused, 1) << "the picture is tried once for the run, not once a row";
    EXPECT_LE(after.PausedMs - before.PausedMs, platform::LeaseAllowanceMs) << "one wait for the run";
    ASSERT_EQ(ui.boxes.size(), 1u);
    const QStringList said = ui.boxes[0].text.split(QLatin1Char('\n')).filter(QStringLiteral("Prvek \"drzeny\" - "));
    ASSERT_EQ(said.size(), 1) << ui.boxes[0].text;
    EXPECT_TRUE(said[0].contains(platform::SystemErrorText(platform::ErrSharingViolation))) << said[0];
}
