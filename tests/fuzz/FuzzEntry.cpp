/*
 * Prepares a process, once, for feeding input bytes to registered readers: an offscreen
 * application, the program's folder variable and standard paths pointed away from real settings,
 * and a silent user interface whose program ending throws. Readers register by name in a shared
 * map; RunEntry calls one and stops at that throw; WriteInputFile puts bytes in the private
 * folder.
 */
#include "FuzzEntry.h"

#include "platform/RUiService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace fuzzing {

namespace {

// Boxes take their default button without a word; prompts are cancelled.
class TQuietUserInterface : public platform::THeadlessUserInterface
{
public:
    int MessageBox(const QString&, const QString&, unsigned style, const QStringList&, QVector<bool>&) override
    {
        return platform::DefaultButton(style);
    }
    // Throwing unwinds out of the reader, so the process survives to take the next input.
    void EndProgram(int exitCode) override { throw TProgramEnded{exitCode}; }
};

QTemporaryDir& PrivateFolder()
{
    // One folder per process, shared by PrepareFuzzing and WriteInputFile.
    static QTemporaryDir folder;
    return folder;
}

} // namespace

std::map<std::string, TFuzzEntry>& FuzzEntries()
{
    // A local static exists before any registration from another file's static initializer uses
    // it.
    static std::map<std::string, TFuzzEntry> entries;
    return entries;
}

void PrepareFuzzing()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // Set before the application is made, which reads the platform variable as it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MIVOPRAC_DIR", PrivateFolder().path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
    }
    static TQuietUserInterface ui;
    platform::SetUi(&ui);
}

void RunEntry(TFuzzEntry entry, const QByteArray& data)
{
    try {
        entry(data);
    } catch (const TProgramEnded&) {
        // the program would have ended with its message
    }
}

QString WriteInputFile(const QString& name, const QByteArray& data)
{
    const QString path = PrivateFolder().filePath(name);
    QFile file(path);
    // On a failed open the path is still returned, so the reader meets no file or an older one.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
    return path;
}

} // namespace fuzzing
