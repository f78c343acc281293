// The shell script of a menu item: written and run where nobody but its user
// can change it, whatever TMPDIR says.
#include "MenuFixture.h"

#include "base/RaTempFiles.h"
#include "support/ChildProcess.h"
#include "support/EnvGuard.h"
#include "support/GroupUsers.h"
#include "support/NoPrivatePlace.h"
#include "browse/HSendMail.h"
#include "ui/RaMenuRun.h"
#include "ui/RaWMenu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ui;
using namespace testing_support;

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

uid_t OwnerOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// A member who may write in TMPDIR (args: the item's script, TMPDIR) puts
// its own script in place of the item's: renames its own over it and over
// everything in TMPDIR, writes into it, removes it, moves a folder on its
// way aside and builds the way anew. 0 when nothing of that succeeded.
const TChildEntryRegistrar replaceScriptAsMember("replace-script-as-member", [](const QStringList& args) {
    if (!BecomeGroupUser(Member))
        return 100;
    const QByteArray script = QFile::encodeName(args.value(0));
    const QString shared = args.value(1);
    const QByteArray own = QFile::encodeName(shared + QStringLiteral("/clenuv.sh"));
    const QByteArray line = "echo clen > clen.txt\n";
    const auto putOwn = [&] {
        QFile file(QFile::decodeName(own));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(line) == line.size();
    };
    if (!putOwn())
        return 101; // the member may write there
    int done = 0;
    if (::rename(own.constData(), script.constData()) == 0)
        ++done;
    if (const int fd = ::open(script.constData(), O_WRONLY | O_APPEND); fd >= 0) {
        done += ::write(fd, line.constData(), size_t(line.size())) > 0 ? 1 : 0;
        ::close(fd);
    }
    if (::unlink(script.constData()) == 0)
        ++done;
    for (QString folder = QFileInfo(args.value(0)).path(); folder.size() > 1; folder = QFileInfo(folder).path()) {
        const QByteArray way = QFile::encodeName(folder);
        if (::rename(way.constData(), (way + ".stranou").constData()) == 0) {
            ++done;
            if (QDir().mkpath(QFileInfo(args.value(0)).path()) && putOwn())
                ::rename(own.constData(), script.constData());
            break;
        }
    }
    for (const QString& entry : QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                       | QDir::System))
        if (entry != QLatin1String("clenuv.sh") && !entry.endsWith(QLatin1String(".stranou")) && putOwn()
            && ::rename(own.constData(), QFile::encodeName(shared + QLatin1Char('/') + entry).constData()) == 0)
            ++done;
    return done == 0 ? 0 : 110 + done;
});

// A member without a home or a runtime folder of its own, with the system's
// temporary folder one the group writes in (args: that folder, put at /tmp
// for this process alone, the menu's folder, the result file) chooses the
// item "A: Skript": the result file gets the boxes shown, and "spusteno" when the
// item began to run.
const TChildEntryRegistrar scriptWithoutPlace("menu-script-without-place", [](const QStringList& args) {
    TScriptedUi ui;
    TRForm form;
    TRMainMenu* menu = PutMenuOn(form, args.value(1), QStringLiteral("m.mnu"));
    TMenuNode* item = FindItem(menu->Root(), QStringLiteral("A: Skript"));
    if (!item)
        return 102;
    QFile out(args.value(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 101;
    if (const int left = LeavePrivatePlaces(args.value(0)); left != 0)
        return left;
    QStringList said;
    menu->OnCallBExt = [&](QObject*, const QString&) {
        said << QStringLiteral("spusteno");
        return true;
    };
    menu->ItemClick(item);
    for (const TShownBox& box : ui.boxes)
        said << box.text;
    out.write(said.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

// A document with a long name: a box holds the whole text all the same.
const QString LongDocument = QStringLiteral("Navod_k_obsluze_programu_pro_pohrebni_sluzbu_vydani_druhe_doplnene.pdf");

// Without a place for copies (args: the folder for /tmp, the menu's folder,
// the result file) the file handed to a viewer, the documents of the menu's
// item "A: Dokumenty" and a mail's attachment: the result file gets the
// boxes shown, and "otevreno" for what went to the opener.
const TChildEntryRegistrar copiesWithoutPlace("copies-without-place", [](const QStringList& args) {
    TScriptedUi ui;
    TRForm form;
    TRMainMenu* menu = PutMenuOn(form, args.value(1), QStringLiteral("m.mnu"));
    TMenuNode* item = FindItem(menu->Root(), QStringLiteral("A: Dokumenty"));
    if (!item)
        return 102;
    QFile out(args.value(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 101;
    const QString document = args.value(1) + LongDocument;
    if (const int left = LeavePrivatePlaces(args.value(0)); left != 0)
        return left;
    QStringList said;
    if (ShellOpenCopy(document, true) > 32)
        said << QStringLiteral("otevreno");
    menu->ItemClick(item);
    browse::SendMailToClient(QStringLiteral("Oznámení"), QString(), QString(), {QStringLiteral("a@mivo.example")},
                             {document}, false, 0);
    for (const TShownBox& box : ui.boxes)
        said << box.text;
    out.write(said.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

// TMPDIR a folder the group writes in ("Pracovni", the group's when root
// plays the member), and a runtime folder of the user's own ("beh"): the
// places a private folder may or may not be made in, put back afterwards.
struct TPrivatePlaces {
    explicit TPrivatePlaces(const TTempDir& dir)
        : shared(dir.File(QStringLiteral("Pracovni"))), own(dir.File(QStringLiteral("beh")))
    {
        Make(dir);
    }
    void Make(const TTempDir& dir) const
    {
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        if (::geteuid() == 0) {
            ASSERT_NO_FATAL_FAILURE(LetOthersPass(dir.Path()));
            ASSERT_NO_FATAL_FAILURE(Own(shared, 0, 02770));
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0770), 0);
        }
        qputenv("TMPDIR", QFile::encodeName(shared));
    }

    // The runtime folders tried in turn: the user's own, one others may
    // write in, none; whether what is made goes into the user's own.
    struct TRuntime {
        QString folder; // empty: none
        bool inOwn;
        const char* why;
        void Use() const
        {
            if (folder.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        }
    };
    QList<TRuntime> Runtimes() const
    {
        return {{own, true, "the user's own runtime folder"},
                {shared, false, "a runtime folder others may write in is passed over"},
                {QString(), false, "no runtime folder"}};
    }

    // Folders a run left in the user's own runtime folder, with a file in
    // each: one of a process that ended, one of this process, named to end
    // as given.
    struct TLeft {
        QString ended;
        QString running;
    };
    TLeft LeaveFolders(const QString& end, const QString& file) const
    {
        const QString tag = base::TempOwnerTag();
        const QString machine = tag.mid(tag.indexOf(QLatin1Char('@')));
        const TLeft left{own + QStringLiteral("/abcdefgh~4999999") + machine + end,
                         own + QStringLiteral("/abcdefgh") + tag + end};
        for (const QString& folder : {left.ended, left.running}) {
            EXPECT_TRUE(QDir().mkpath(folder));
            EXPECT_TRUE(QFile(folder + QLatin1Char('/') + file).open(QIODevice::WriteOnly));
        }
        return left;
    }

    const TEnvGuard tmpdir{"TMPDIR"};
    const TEnvGuard runtime{"XDG_RUNTIME_DIR"};
    const QString shared;
    const QString own;
};

} // namespace

// With TMPDIR a folder the group writes in, the script is made elsewhere, in
// a new folder of the user's own, and a member working between its writing
// and its run can neither reach, replace nor change it: the item's own lines
// run. It goes with its folder afterwards, and the folders of a run that was
// killed go when the next script is made.
TEST(MenuScriptTest, TheScriptIsPrivateAndGoesAway)
{
    const bool asRoot = ::geteuid() == 0;
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\na: Skript\n.HIDEAPP 0\necho one > out.txt\n"
                                                         "echo two >> out.txt\n"));
    f.Load(QStringLiteral("m.mnu"));
    const TPrivatePlaces places(f.dir);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString& shared = places.shared;
    const QString& own = places.own;
    for (const TPrivatePlaces::TRuntime& row : places.Runtimes()) {
        SCOPED_TRACE(row.why);
        row.Use();
        QFile::remove(f.dir.File(QStringLiteral("out.txt")));
        QString script;
        QString text;
        mode_t folderMode = 0;
        mode_t fileMode = 0;
        uid_t folderOwner = uid_t(-1);
        int member = 0;
        f.menu->OnCallBExt = [&](QObject*, const QString& name) {
            script = name;
            folderMode = ModeOf(QFileInfo(name).path()) & 0777;
            fileMode = ModeOf(name) & 0777;
            folderOwner = OwnerOf(QFileInfo(name).path());
            // a member at work between the writing and the run
            if (asRoot)
                member = RunChild(QStringLiteral("replace-script-as-member"), {name, shared});
            text = ReadText(name);
            return true;
        };
        f.menu->ItemClick(f.Item(QStringLiteral("A: Skript")));
        EXPECT_TRUE(f.ui.boxes.empty()) << f.ui.boxes.front().text.toStdString();
        f.ui.boxes.clear();
        EXPECT_EQ(ReadText(f.dir.File(QStringLiteral("out.txt"))), QStringLiteral("one\ntwo\n"));
        EXPECT_EQ(member, 0) << "the member changed the script";
        EXPECT_FALSE(QFile::exists(f.dir.File(QStringLiteral("clen.txt")))) << "the member's script ran";
        EXPECT_TRUE(text.contains(QStringLiteral("out.txt"))) << text.toStdString();
        EXPECT_FALSE(script.startsWith(shared + QLatin1Char('/'))) << script.toStdString();
        if (row.inOwn) {
            EXPECT_TRUE(script.startsWith(own + QLatin1Char('/'))) << script.toStdString();
        }
        EXPECT_EQ(folderMode, mode_t(0700));
        EXPECT_EQ(folderOwner, ::geteuid());
        EXPECT_EQ(fileMode, mode_t(0600));
        EXPECT_FALSE(QFileInfo::exists(script));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(script).path())) << "its folder goes too";
    }

    // the folder of a run that was killed, and one of a run that goes on
    places.Runtimes().first().Use();
    const TPrivatePlaces::TLeft left = places.LeaveFolders(QStringLiteral(".sh.$$$"), QStringLiteral("mvquelo.sh"));
    const QString& killed = left.ended;
    const QString& running = left.running;
    {
        const TBatchScript script({QStringLiteral("echo one")});
        ASSERT_TRUE(script.IsValid()) << script.Failure().toStdString();
        EXPECT_EQ(ReadText(script.FileName()), QStringLiteral("echo one\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/mvquelo.sh")));
}

// Where no folder of the user's own can be had (no runtime folder, no home,
// and the system's temporary folder one others may write in), the item does
// not run and the box says why.
TEST(MenuScriptTest, WithoutAPlaceOfItsOwnTheItemDoesNotRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member and to put a folder at /tmp";
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\na: Skript\n.HIDEAPP 0\necho one; echo two\n"));
    const QString shared = f.dir.File(QStringLiteral("Pracovni"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_NO_FATAL_FAILURE(Own(shared, 0, 02770));
    const QString result = f.dir.File(QStringLiteral("result.txt"));
    const int status = RunChild(QStringLiteral("menu-script-without-place"), {shared, f.dir.Path(), result});
    if (status == NoMountNamespace)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(status, 0);
    const QString said = ReadText(result);
    EXPECT_FALSE(said.contains(QStringLiteral("spusteno"))) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Skript položky menu není kam bezpečně zapsat"))) << said.toStdString();
}

// The copy of a file handed to another program (a viewer, the mail program,
// a document a menu opens) is made as the item's script is: with TMPDIR a
// folder the group writes in, in a new folder of the user's own elsewhere,
// which a member can neither reach, replace nor change before the program
// reads it. The folders an earlier run left go at the next start.
TEST(MenuScriptTest, TheCopyForAnotherProgramIsPrivateToo)
{
    const bool asRoot = ::geteuid() == 0;
    TMenuFixture f;
    const TPrivatePlaces places(f.dir);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const QString& shared = places.shared;
    const QString& own = places.own;
    const QString source = f.dir.Write(QStringLiteral("Oznámení Novák.pdf"), "%PDF-1.4 oznameni\n");
    for (const TPrivatePlaces::TRuntime& row : places.Runtimes()) {
        SCOPED_TRACE(row.why);
        row.Use();
        const QString copy = base::HandOffCopy(source);
        ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
        EXPECT_TRUE(copy.endsWith(QStringLiteral("/Oznámení Novák.pdf"))) << copy.toStdString();
        EXPECT_FALSE(copy.startsWith(shared + QLatin1Char('/'))) << copy.toStdString();
        if (row.inOwn) {
            EXPECT_TRUE(copy.startsWith(own + QLatin1Char('/'))) << copy.toStdString();
        }
        EXPECT_EQ(ModeOf(QFileInfo(copy).path()) & 0777, mode_t(0700));
        EXPECT_EQ(OwnerOf(QFileInfo(copy).path()), ::geteuid());
        // a member at work before the program reads it
        if (asRoot) {
            EXPECT_EQ(RunChild(QStringLiteral("replace-script-as-member"), {copy, shared}), 0)
                << "the member changed the copy";
        }
        EXPECT_EQ(ReadText(copy), QStringLiteral("%PDF-1.4 oznameni\n"));
        QDir(QFileInfo(copy).path()).removeRecursively();
    }

    // the copies of a run that ended go at the next start; those of one that goes on stay
    places.Runtimes().first().Use();
    const TPrivatePlaces::TLeft left = places.LeaveFolders(QStringLiteral(".kopie.$$$"), QStringLiteral("a.pdf"));
    base::RemoveStaleTemporariesAtStart();
    EXPECT_FALSE(QFileInfo::exists(left.ended));
    EXPECT_TRUE(QFileInfo::exists(left.running + QStringLiteral("/a.pdf")));
}

// Without a place for the copy of a file handed to another program (a
// viewer, a document of the menu, a mail's attachment) the box says so, as
// the item's script's box does, rather than blame the file; the menu's next
// document is not tried, since it would meet the same.
TEST(MenuScriptTest, WithoutAPlaceForCopiesTheBoxSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member and to put a folder at /tmp";
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\na: Dokumenty\n.ASOC ") + LongDocument
                                             + QStringLiteral("\n.ASOC druhy.pdf\n"));
    f.dir.Write(LongDocument, "%PDF-1.4\n");
    f.dir.Write(QStringLiteral("druhy.pdf"), "%PDF-1.4\n");
    const QString shared = f.dir.File(QStringLiteral("Pracovni"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_NO_FATAL_FAILURE(Own(shared, 0, 02770));
    const QString result = f.dir.File(QStringLiteral("result.txt"));
    const int status = RunChild(QStringLiteral("copies-without-place"), {shared, f.dir.Path(), result});
    if (status == NoMountNamespace)
        GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(status, 0);
    const QString why = QStringLiteral(": $XDG_RUNTIME_DIR není vaše vlastní složka (0700), ~/.cache/mvquelo nelze "
                                       "použít a ve složce /tmp smějí přejmenovávat jiní.");
    const QString document = f.dir.File(LongDocument);
    const QString said = ReadText(result);
    SCOPED_TRACE(said.toStdString());
    const QString box = QStringLiteral("Kopii souboru \"%1\" pro jiný program není kam bezpečně zapsat") + why;
    EXPECT_EQ(said.count(box.arg(document)), 2) << "the viewer's and the mail's attachment's";
    EXPECT_EQ(said.count(box.arg(LongDocument)), 1) << "the menu's document's, as the menu names it, once";
    EXPECT_FALSE(said.contains(QStringLiteral("druhy.pdf"))) << "the next document is not tried";
    for (const QString& blame : {QStringLiteral("otevreno"), QStringLiteral("se nepodařilo otevřít"),
                                 QStringLiteral("Přístup byl odepřen"), QStringLiteral("Přílohu nelze otevřít")})
        EXPECT_FALSE(said.contains(blame)) << blame.toStdString();
}
