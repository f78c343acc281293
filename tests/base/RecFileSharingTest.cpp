// Record files shared by processes that append at the same time, and
// appends that meet the file-size limit.
#include "base/RaRecFile.h"

#include "platform/RFileSizeSignal.h"

#include "support/ChildProcess.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <map>
#include <set>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace base;
using testing_support::TProgramEnded;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Records of this length cross a page of the file system at almost every append.
constexpr int PageCrossingLength = 5000;

// Builds one record of exactly length bytes: the text padded with dots or cut to length - 2, then
// CR LF. For example, Record(20, "header") is "header", twelve dots and CR LF.
QByteArray Record(int length, const QByteArray& text)
{
    return text.leftJustified(length - 2, '.', true) + "\r\n";
}

// Appends until the stop file appears; the file is cut back to three records
// whenever it reaches 2,000, so it stays small.
const testing_support::TChildEntryRegistrar pageCrossingAppender(
    "append-page-crossing", [](const QStringList& args) {
        // The scripted UI is created before the file is opened, so any box raised while opening or
        // appending is recorded rather than shown. The file must already hold records of
        // PageCrossingLength.
        TScriptedUi ui;
        TDataFile f;
        quint32 count = 0;
        OpenDataFile(f, args.value(0), PageCrossingLength, count);
        const QByteArray record = Record(PageCrossingLength, "appended");
        QElapsedTimer running;
        running.start();
        // Each pass appends one record, until the parent writes the stop file.
        while (!QFile::exists(args.value(1))) {
            // The cut keeps the three starting records (3 × 5000 = 15,000 bytes), so the parent's
            // opens meet a file that both grows and shrinks.
            if (RecordCount(f) >= 2000)
                f.Handle().Truncate(3 * PageCrossingLength);
            AppendRecord(f, record.constData());
            // After two minutes the child returns 2, so a parent that never writes the stop file
            // fails on the exit code instead of hanging.
            if (running.elapsed() > 120000)
                return 2;
        }
        return 0;
    });

// Appends numbered records of its own process id.
const testing_support::TChildEntryRegistrar numberedAppender("append-numbered", [](const QStringList& args) {
    TScriptedUi ui;
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, args.value(0), 20, count);
    const int n = args.value(1).toInt();
    for (int i = 0; i < n; ++i)
        AppendRecord(f, Record(20, QByteArray::number(getpid()) + ' ' + QByteArray::number(i)).constData());
    return 0;
});

// Appends until the file-size limit stops it; 0 when the engine reported the
// failed write.
const testing_support::TChildEntryRegistrar limitedAppender("append-past-size-limit", [](const QStringList& args) {
    // The signal is ignored before the limit is set, so a write that crosses RLIMIT_FSIZE fails
    // back into the engine instead of ending the process.
    platform::IgnoreFileSizeSignal();
    // The soft limit comes from the second argument and the hard limit stays unlimited; failing to
    // set it returns 4.
    const rlimit limit{rlim_t(args.value(1).toLongLong()), RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 4;
    TScriptedUi ui;
    TDataFile f;
    quint32 count = 0;
    OpenDataFile(f, args.value(0), 100, count);
    try {
        // A hundred 100-byte appends exceed any limit the parent passes, so the loop should end by
        // TProgramEnded. Running to the end returns 3.
        for (int i = 0; i < 100; ++i)
            AppendRecord(f, Record(100, "record " + QByteArray::number(i)).constData());
    } catch (const TProgramEnded&) {
        // The last box is the one from the failing write, and its text must name write error 223
        // for a result of 0.
        const QString text = ui.boxes.empty() ? QString() : ui.boxes.back().text;
        return text.contains(QStringLiteral("chyba při zápisu 223")) ? 0 : 2;
    }
    return 3;
});

} // namespace

TEST(RecFileSharingTest, FileOpensWhileAnotherProcessAppends)
{
    TTempDir dir;
    TScriptedUi ui;
    QByteArray start;
    for (int i = 0; i < 3; ++i)
        start += Record(PageCrossingLength, "first");
    const QString path = dir.Write(QStringLiteral("shared.dat"), start);
    const QString stop = dir.File(QStringLiteral("stop"));
    auto child = testing_support::StartChild(QStringLiteral("append-page-crossing"), {path, stop});
    ASSERT_TRUE(child->waitForStarted());
    // Waits until the child's first append has grown the file, or until the child stops, so the
    // opens below overlap real appends and cuts.
    while (QFile(path).size() == start.size() && child->state() == QProcess::Running)
        QThread::msleep(1);

    int refused = 0;
    // Each of 5000 opens must still find the record length while the file changes under it. A
    // refused open surfaces as TProgramEnded and is counted, and the count must stay zero.
    for (int i = 0; i < 5000; ++i) {
        TDataFile f;
        TDataFileInfo info;
        try {
            TxOpen(f, path, info);
            EXPECT_EQ(info.length, PageCrossingLength);
        } catch (const TProgramEnded&) {
            ++refused;
        }
    }
    // The stop file ends the child's loop; exit code 0 shows the two-minute guard did not fire.
    dir.Write(QStringLiteral("stop"), "");
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_EQ(refused, 0);
}

TEST(RecFileSharingTest, ProcessesAppendingTogetherLoseNoRecord)
{
    TTempDir dir;
    const QString path = dir.Write(QStringLiteral("log.dat"), Record(20, "header"));
    constexpr int Processes = 4;
    constexpr int Appends = 5000;
    EXPECT_EQ(testing_support::RunChildrenTogether(QStringLiteral("append-numbered"), Processes,
                                                   {path, QString::number(Appends)}),
              std::vector<int>(Processes, 0));

    const QByteArray bytes = dir.Read(QStringLiteral("log.dat"));
    // One header record plus every appended record, each 20 bytes: 20 × (1 + 4 × 5000) = 400,020
    // bytes, so no append was lost or written over another.
    ASSERT_EQ(bytes.size(), 20 * (1 + Processes * Appends));
    std::map<QByteArray, std::set<int>> seen; // process id -> its numbers
    for (int r = 1; r <= Processes * Appends; ++r) {
        // Takes the 18 bytes before the CR LF of record r, drops the dot padding and splits "pid
        // index" into its two fields.
        const QList<QByteArray> fields = bytes.mid(20 * r, 18).split('.').first().split(' ');
        ASSERT_EQ(fields.size(), 2) << r;
        seen[fields[0]].insert(fields[1].toInt());
    }
    // Four distinct process ids, each with all 5000 distinct indices, show that every append of
    // every process landed whole.
    ASSERT_EQ(seen.size(), size_t(Processes));
    for (const auto& [pid, numbers] : seen)
        EXPECT_EQ(numbers.size(), size_t(Appends)) << pid.constData();
}

TEST(RecFileSharingTest, AppendPastTheFileSizeLimitLeavesWholeRecordsAndIsReported)
{
    TTempDir dir;
    QByteArray start;
    for (int i = 0; i < 3; ++i)
        start += Record(100, "first");
    const QString path = dir.Write(QStringLiteral("limited.dat"), start);
    // room for ten and a half records
    EXPECT_EQ(testing_support::RunChild(QStringLiteral("append-past-size-limit"), {path, QStringLiteral("1050")}), 0);

    // The 300-byte start and the 1050-byte limit leave room for 10.5 records. The half record is
    // not kept, so the file ends at 1000 bytes: ten whole 100-byte records, as TxOpen confirms
    // below.
    EXPECT_EQ(QFile(path).size(), 1000);
    TScriptedUi ui;
    TDataFile f;
    TDataFileInfo info;
    TxOpen(f, path, info);
    EXPECT_EQ(info.length, 100);
    EXPECT_EQ(info.count, 10u);
}
