// A notice with a large photo is written and read in pieces: the file is
// the same text as a notice written whole, and the streamed reader judges
// every file as the whole-text reader does.
#include "notice/QlNoticeData.h"
#include "notice/QlNoticeFile.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "platform/RSharedFile.h"

#include "support/Restore.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace notice;
using testing_support::TRestore;
using testing_support::TTempDir;

namespace {

QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

class NoticeFileStreamingTest : public ::testing::Test
{
protected:
    NoticeFileStreamingTest() { base::CfgWorkDir = dir.Path(); }

    static TNotice PhotoNotice(qsizetype photoBytes)
    {
        TNotice n;
        n.Jmeno = QStringLiteral("Marie Nováková");
        n.Dodatek = QStringLiteral("roz. Šípková");
        n.Obrazek = {QByteArray("\x89PNG small", 10), QStringLiteral("kříž.png")};
        n.Portret = {RandomBytes(photoBytes, 7), QStringLiteral("foto.jpg")};
        return n;
    }

    // The notice file's verdict by the reader of the whole text, as notices
    // were read before they were read in pieces.
    static QString WholeTextVerdict(const QString& file, bool man)
    {
        const base::TRMemIniFile ini(file);
        return CheckNoticeIni(ini, man);
    }

    TTempDir dir;
    TRestore<QString> workDir{base::CfgWorkDir};
};

TEST_F(NoticeFileStreamingTest, ALargePhotoIsTheSameFileAndComesBackWhole)
{
    const TNotice notice = PhotoNotice(3 * 1024 * 1024 + 17);
    const QString file = dir.File(QStringLiteral("foto.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, notice, false, error)) << error.toStdString();

    // the file as a whole-text writer makes it: its own guard passes the
    // whole-text reader, its digits are the picture's
    EXPECT_EQ(WholeTextVerdict(file, false), QString());
    const base::TRMemIniFile whole(file);
    EXPECT_EQ(whole.ReadString(QStringLiteral("rgbPortret"), QStringLiteral("iPortret"), QString()),
              PictureHex(notice.Portret.Bytes));
    EXPECT_EQ(whole.ReadString(QStringLiteral("rgbObrazek"), QStringLiteral("iObrazek"), QString()),
              PictureHex(notice.Obrazek.Bytes));
    EXPECT_EQ(dir.Read(QStringLiteral("foto.qle")),
              base::ToCp1250(whole.GetStrings().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    TNotice back;
    ASSERT_EQ(LoadNoticeData(file, false, false, back, error), TNoticeLoad::Loaded) << error.toStdString();
    EXPECT_TRUE(back == notice);
    std::unique_ptr<base::TRMemIniFile> read;
    ASSERT_EQ(LoadNoticeData(file, false, false, back, error, &read), TNoticeLoad::Loaded);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ReadString(QStringLiteral("rgbZakladni"), QStringLiteral("reJmeno"), QString()),
              QStringLiteral("'Marie Nováková'"));
}

// The resident memory's high-water mark in MB, and a new peak started
// from what is resident now; false when the system does not let it start.
double HighWaterMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

bool StartNewPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A photo's notice takes about the photo once more while it is saved or
// opened, not the many copies of its digits as text.
TEST_F(NoticeFileStreamingTest, ALargePhotoIsSavedAndOpenedInBoundedMemory)
{
    constexpr double PhotoMegabytes = 48;
    const TNotice notice = PhotoNotice(qsizetype(PhotoMegabytes * 1024 * 1024));
    const QString file = dir.File(QStringLiteral("velka.qle"));
    QString error;
    if (!StartNewPeak())
        GTEST_SKIP() << "the system keeps no resettable memory peak";
    double start = HighWaterMegabytes();
    ASSERT_TRUE(SaveNoticeData(file, notice, false, error)) << error.toStdString();
    EXPECT_LT(HighWaterMegabytes() - start, 16) << "saving";

    TNotice back;
    ASSERT_TRUE(StartNewPeak());
    start = HighWaterMegabytes();
    ASSERT_EQ(LoadNoticeData(file, false, false, back, error), TNoticeLoad::Loaded) << error.toStdString();
    EXPECT_LT(HighWaterMegabytes() - start, PhotoMegabytes + 16) << "opening";
    EXPECT_EQ(back.Portret.Bytes, notice.Portret.Bytes);
}

// Every change of the file is judged by the guard as the whole-text reader
// judges it: the digits are guarded as they are written, blanks at the
// line's ends and empty or comment lines are not.
TEST_F(NoticeFileStreamingTest, ChangesOfALongLineAreJudgedAsInTheWholeText)
{
    const TNotice notice = PhotoNotice(200 * 1024);
    const QString file = dir.File(QStringLiteral("n.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, notice, true, error));
    const QByteArray good = dir.Read(QStringLiteral("n.qle"));
    const qsizetype digits = good.indexOf("iPortret=") + 9;
    const qsizetype end = good.indexOf("\r\n", digits);
    ASSERT_GT(end - digits, LongLineBytes);

    struct Row {
        const char* Change;
        std::function<void(QByteArray&)> Apply;
        bool Opens;
    } rows[] = {
        {"none", [](QByteArray&) {}, true},
        {"a digit changed", [&](QByteArray& f) { f[digits + 100000] = f[digits + 100000] == 'A' ? 'B' : 'A'; }, false},
        {"a digit in lower case", [&](QByteArray& f) {
             const qsizetype at = f.indexOf('C', digits + 1000);
             f[at] = 'c';
         }, false},
        {"a digit more", [&](QByteArray& f) { f.insert(end, "0"); }, false},
        {"blanks after the digits", [&](QByteArray& f) { f.insert(end, " \t  "); }, true},
        {"blanks around the equals sign", [&](QByteArray& f) { f.insert(digits - 1, "  "); f.insert(digits + 2, " "); }, true},
        {"a blank inside the digits", [&](QByteArray& f) { f.insert(digits + 5000, " "); }, false},
        {"a comment and an empty line before it", [&](QByteArray& f) {
             f.insert(f.indexOf("iPortret="), "; ruční poznámka\r\n\r\n");
         }, true},
        {"lines ended by LF alone", [](QByteArray& f) { f.replace("\r\n", "\n"); }, true},
        {"lines ended by CR alone", [](QByteArray& f) { f.replace("\r\n", "\r"); }, true},
        {"the digits in a second portrait section", [&](QByteArray& f) {
             f.append("[rgbPortret]\r\n" + f.mid(digits - 9, end - digits + 11));
         }, false},
    };
    for (const Row& r : rows) {
        QByteArray changed = good;
        r.Apply(changed);
        dir.Write(QStringLiteral("n.qle"), changed);
        TNotice back;
        const TNoticeLoad result = LoadNoticeData(file, true, false, back, error);
        EXPECT_EQ(result == TNoticeLoad::Loaded, r.Opens) << r.Change << ": " << error.toStdString();
        EXPECT_EQ(result == TNoticeLoad::Loaded ? QString() : error, WholeTextVerdict(file, true)) << r.Change;
        if (result == TNoticeLoad::Loaded)
            EXPECT_EQ(back.Portret.Bytes, notice.Portret.Bytes) << r.Change;
    }
}

// A read piece may end between the CR and the LF of the long line's end,
// right before the CR or after the LF, and between the two digits of a byte.
// The picture's digits are made to end a little short of the place; a
// comment line before them, which the guard does not count, then moves the
// CR onto it. An odd number of digits ends in one more, which makes no byte.
TEST_F(NoticeFileStreamingTest, ALineEndSplitBetweenTwoReadPieces)
{
    constexpr qsizetype Piece = qsizetype(1) << 20; // the reader's piece
    const QString file = dir.File(QStringLiteral("p.qle"));
    QString error;
    TNotice notice = PhotoNotice(10);
    ASSERT_TRUE(SaveNoticeData(file, notice, false, error));
    const auto lineStart = [](const QByteArray& bytes) { return bytes.indexOf("\r\niPortret=") + 2; };
    // what stands before the digits: the guard's and the time's texts vary
    // by a few bytes from one save to the next
    const qsizetype before = lineStart(dir.Read(QStringLiteral("p.qle"))) + 9;
    for (const qsizetype crAt : {Piece - 2, Piece - 1, Piece, Piece + 1}) {
        for (const bool odd : {false, true}) {
            SCOPED_TRACE(testing::Message() << "CR at " << crAt << (odd ? ", odd digits" : ""));
            notice.Portret.Bytes = RandomBytes((crAt - before - 40) / 2, quint32(crAt));
            ASSERT_TRUE(SaveNoticeData(file, notice, false, error)) << error.toStdString();
            QByteArray bytes = dir.Read(QStringLiteral("p.qle"));
            const qsizetype line = lineStart(bytes);
            const qsizetype padding = crAt - bytes.indexOf("\r\n", line) - (odd ? 1 : 0);
            ASSERT_GE(padding, 3);
            bytes.insert(line, ";" + QByteArray(padding - 3, 'x') + "\r\n");
            if (odd)
                bytes.insert(crAt - 1, 'F');
            dir.Write(QStringLiteral("p.qle"), bytes);
            const qsizetype digits = line + padding + 9;
            ASSERT_EQ(bytes.mid(digits - 9, 9), QByteArray("iPortret="));
            ASSERT_EQ(bytes.mid(crAt, 2), QByteArray("\r\n"));
            ASSERT_EQ((crAt - digits) % 2 != 0, odd);
            if (crAt == Piece + 1 && !odd) {
                ASSERT_EQ((Piece - digits) % 2, 1) << "the piece ends between the two digits of a byte";
            }

            // the reader's first piece ends where it was meant to
            std::vector<qint64> pieces;
            ASSERT_EQ(platform::ReadFileInPieces(file, [&](const char*, qint64 size) {
                          pieces.push_back(size);
                          return true;
                      }),
                      platform::TReadResult::Read);
            ASSERT_GE(pieces.size(), 2u);
            ASSERT_EQ(pieces.front(), Piece);

            TNotice back;
            ASSERT_EQ(LoadNoticeData(file, false, odd, back, error), TNoticeLoad::Loaded) << error.toStdString();
            EXPECT_EQ(back.Portret.Bytes, notice.Portret.Bytes);
            EXPECT_EQ(back.Dodatek, notice.Dodatek);
        }
    }
}

// Only a picture's value may be that long: another long line makes the
// file unreadable, a long comment is skipped.
TEST_F(NoticeFileStreamingTest, OtherLongLinesAreRefusedOrSkipped)
{
    const QString file = dir.File(QStringLiteral("l.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, PhotoNotice(10), false, error));
    const QByteArray good = dir.Read(QStringLiteral("l.qle"));
    const QByteArray longText(LongLineBytes + 10, 'x');
    struct Row {
        const char* Name;
        QByteArray Line;
        bool Opens;
    } rows[] = {
        {"a long name", "reJmeno='" + longText + "'", false},
        {"a long line without a key", longText, false},
        {"a long section line", "[" + longText + "]", false},
        {"a long comment", ";" + longText, true},
    };
    for (const Row& r : rows) {
        QByteArray changed = good;
        changed.replace("[rgbZakladni]\r\n", "[rgbZakladni]\r\n" + r.Line + "\r\n");
        dir.Write(QStringLiteral("l.qle"), changed);
        TNotice back;
        const TNoticeLoad result = LoadNoticeData(file, false, true, back, error);
        EXPECT_EQ(result, r.Opens ? TNoticeLoad::Loaded : TNoticeLoad::Unreadable) << r.Name;
        if (!r.Opens)
            EXPECT_TRUE(error.startsWith(QStringLiteral("Nelze přečíst soubor \"") + file)) << error.toStdString();
        else
            EXPECT_EQ(back.Jmeno, QStringLiteral("Marie Nováková")) << r.Name;
    }
}

} // namespace
