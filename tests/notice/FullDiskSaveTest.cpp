// The writers of the operator's and the export files on a file system that refuses more
// bytes: a child process with a file-size limit below the new content stands
// in for a full disk. Each writer must say so, and the old file must stay.
#include "notice/QlNoticeData.h"

#include "base/RaIniFile.h"
#include "base/RaReplaceFile.h"
#include "base/RaSettings.h"
#include "browse/RaBrowLayout.h"
#include "browse/RaBrowse.h"
#include "platform/RPortMap.h"
#include "platform/RFile.h"
#include "platform/RRegistry.h"
#include "platform/RSharedFile.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using testing_support::TTempDir;

// What a save is told when the file-size limit stops it (a full disk is 112).
QString SizeLimitReason()
{
    return platform::FileErrorReason(platform::ErrFileTooLarge);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

notice::TNotice NoticeWithPicture(int pictureBytes)
{
    notice::TNotice n;
    n.Jmeno = QStringLiteral("Marie Nováková");
    n.Obrazek = {QByteArray(pictureBytes, '\x89'), QStringLiteral("kříž.png")};
    return n;
}

browse::TBrowseWork LayoutState(const QString& folder, int slot)
{
    browse::TBrowseWork s;
    for (int n = 1; n <= 60; ++n) {
        base::TBrowseColumn c;
        c.NS = QStringLiteral("Sloupec %1").arg(n);
        c.LN = 10;
        c.ColumnId = quint8(n);
        s.Table.push_back(c);
    }
    s.LayoutFile = folder + QStringLiteral("rozvrh");
    s.LayoutSlot = quint16(slot);
    return s;
}

// One writer: what stands before (written without a limit), and the save
// that needs more room than the limit gives; the save returns whether it
// reported a failure, with its reason.
struct TWriterCase {
    const char* name;
    const char* file;
    std::function<void(const QString& folder)> before;
    std::function<bool(const QString& folder, QString& reason)> saveFails;
};

const std::vector<TWriterCase>& WriterCases()
{
    static const std::vector<TWriterCase> cases = {
        {"notice file", "oznameni.qlm",
         [](const QString& folder) {
             QString error;
             notice::SaveNoticeData(folder + "oznameni.qlm", NoticeWithPicture(8), false, error);
         },
         [](const QString& folder, QString& reason) {
             return !notice::SaveNoticeData(folder + "oznameni.qlm", NoticeWithPicture(4000), false, reason);
         }},
        {"TRMemIniFile", "MVQuelo.ini",
         [](const QString& folder) {
             base::TRMemIniFile ini(folder + "MVQuelo.ini");
             ini.WriteString("Hlavni", "Klic", "stará hodnota");
             ini.UpdateFile();
         },
         [](const QString& folder, QString& reason) {
             try {
                 base::TRMemIniFile ini(folder + "MVQuelo.ini");
                 ini.WriteString("Hlavni", "Dlouhy", QString(6000, 'x'));
                 ini.UpdateFile();
                 return false;
             } catch (const base::EIniFileException& e) {
                 reason = e.Message();
                 return true;
             }
         }},
        {"TRIniFile", "RZorvu.ini",
         [](const QString& folder) { base::TRIniFile(folder + "RZorvu.ini").WriteString("Tisk", "Klic", "stará"); },
         [](const QString& folder, QString& reason) {
             try {
                 base::TRIniFile(folder + "RZorvu.ini").WriteString("Tisk", "Dlouhy", QString(6000, 'x'));
                 return false;
             } catch (const base::EIniFileException& e) {
                 reason = e.Message();
                 return true;
             }
         }},
        {"key store", "registry/HKEY_CURRENT_USER/Software/.values",
         [](const QString& folder) {
             platform::SetRegistryBaseFolder(folder + "registry");
             platform::TRegistry reg;
             reg.OpenKey("Software", true);
             reg.WriteString("Jmeno", "stará");
         },
         [](const QString& folder, QString& reason) {
             platform::SetRegistryBaseFolder(folder + "registry");
             platform::TRegistry reg;
             reg.OpenKey("Software", false);
             reason = SizeLimitReason(); // the key store answers only yes or no
             return !reg.WriteString("Dlouha", QString(6000, 'x'));
         }},
        {"export file", "sestava.txt",
         [](const QString& folder) {
             base::WriteReplacing(folder + "sestava.txt", [](QIODevice& d) { return d.write("stará sestava") > 0; },
                                  nullptr);
         },
         [](const QString& folder, QString& reason) {
             const QByteArray big(60000, 'x'); // past the buffer: the writer itself meets the limit
             return !base::WriteReplacing(
                 folder + "sestava.txt", [&](QIODevice& d) { return d.write(big) == big.size(); }, &reason);
         }},
        {"small export file", "maly.txt",
         [](const QString& folder) {
             base::WriteReplacing(folder + "maly.txt", [](QIODevice& d) { return d.write("stará") > 0; }, nullptr);
         },
         [](const QString& folder, QString& reason) {
             const QByteArray some(3000, 'x'); // held in the buffer until the commit
             return !base::WriteReplacing(
                 folder + "maly.txt", [&](QIODevice& d) { return d.write(some) == some.size(); }, &reason);
         }},
        {"browse layout", "rozvrh.svb",
         [](const QString& folder) {
             browse::TBrowseWork s = LayoutState(folder, 1);
             browse::SaveBrowseLayout(s);
         },
         [](const QString& folder, QString& reason) {
             browse::TBrowseWork s = LayoutState(folder, 4);
             return !browse::SaveBrowseLayout(s, &reason);
         }},
    };
    return cases;
}

const TWriterCase* FindCase(const QString& name)
{
    for (const TWriterCase& c : WriterCases())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void UseFolder(const QString& folder)
{
    base::CfgProgramDir = folder;
    base::CfgWorkDir = folder;
}

// 0: the save reported the size limit; 1: it claimed success; 2: it failed
// without the reason.
const testing_support::TChildEntryRegistrar limitedSave("save-under-size-limit", [](const QStringList& args) {
    const TWriterCase* c = FindCase(args.value(0));
    if (!c)
        return 3;
    UseFolder(args.value(1));
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    QString reason;
    if (!c->saveFails(args.value(1), reason))
        return 1;
    return reason.contains(SizeLimitReason()) ? 0 : 2;
});

TEST(FullDiskSaveTest, EveryWriterReportsTheFullDiskAndKeepsTheOldFile)
{
    for (const TWriterCase& c : WriterCases()) {
        TTempDir dir;
        UseFolder(dir.Path());
        c.before(dir.Path());
        const QByteArray old = ReadBytes(dir.File(c.file));
        ASSERT_FALSE(old.isEmpty()) << c.name;
        ASSERT_LT(old.size(), 2048) << c.name;
        const QDir folder = QFileInfo(dir.File(c.file)).absoluteDir();
        const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden);

        EXPECT_EQ(testing_support::RunChild("save-under-size-limit", {c.name, dir.Path()}), 0) << c.name;
        EXPECT_EQ(ReadBytes(dir.File(c.file)), old) << c.name;
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), entries) << c.name << ": no temporary file stays";
    }
}

// The port map is written only when missing, and a map it cannot write
// leaves the devices present as defaults.
const testing_support::TChildEntryRegistrar portMapChild("port-map-under-size-limit", [](const QStringList& args) {
    platform::SetPortMapFile(args.value(0));
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::PortTarget(QStringLiteral("LPT1"));
    return 0;
});

TEST(FullDiskSaveTest, APortMapThatCannotBeWrittenLeavesNoPartOfIt)
{
    TTempDir dir;
    const QString map = dir.File("ports.ini");
    ASSERT_EQ(testing_support::RunChild("port-map-under-size-limit", {map}), 0);
    EXPECT_FALSE(QFile::exists(map));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
