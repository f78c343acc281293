// Every input that once broke a reader is kept in inputs/<reader>/ and read
// again here: it must read (or be refused) without a fault.
#include "FuzzEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString InputsFolder()
{
    return QStringLiteral(MVQUELO_FUZZ_INPUTS);
}

TEST(FuzzReplayTest, EveryReaderHasAnEntryAndEveryFolderAReader)
{
    const QStringList expected = {"barcode", "dib", "emf", "expression", "font", "helplines", "ini", "menu", "notice",
                                  "paperformats", "rtf", "spool", "template", "unzip", "wmf"};
    QStringList entries;
    for (const auto& [name, entry] : fuzzing::FuzzEntries())
        entries << QString::fromStdString(name);
    EXPECT_EQ(entries, expected);
    for (const QString& folder : QDir(InputsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(entries.contains(folder)) << "inputs without a reader: " << folder;
}

TEST(FuzzReplayTest, SavedInputsReadAgain)
{
    fuzzing::PrepareFuzzing();
    int replayed = 0;
    for (const auto& [name, entry] : fuzzing::FuzzEntries()) {
        QDirIterator it(InputsFolder() + QLatin1Char('/') + QString::fromStdString(name), QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName();
            SCOPED_TRACE(file.fileName());
            std::fprintf(stderr, "%s\n", qPrintable(file.fileName())); // the last one named broke the run
            fuzzing::RunEntry(entry, file.readAll());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
