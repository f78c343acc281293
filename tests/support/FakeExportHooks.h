// Export hooks for tests of the layers that call the export services: the
// file dialog answers by script, every call is recorded. The hooks that were
// installed come back when the fake goes.
#pragma once

#include "ui/RaExportHooks.h"

#include <QString>

#include <deque>
#include <vector>

namespace testing_support {

class TFakeExportHooks
{
public:
    struct TAsked {
        QString title, tag, ext;
        int maxLength = 0;
        bool useSettings = false;
    };
    struct TOffered {
        QString fileName, tag, ext;
        bool isFolder = false;
    };

    // Names the next dialogs accept; without one the dialog is cancelled.
    std::deque<QString> fileNames;
    // What LocateExportSettings gives.
    QString section = QStringLiteral("FakeSection");
    QString iniPath;

    std::vector<TAsked> asked;
    std::vector<TOffered> offered;

    TFakeExportHooks() : m_saved(ui::ExportHooks())
    {
        ui::TExportHooks& hooks = ui::ExportHooks();
        hooks.LocateExportSettings = [this](const QString&, const QString&, QString& s, QString& path, int maxLength) {
            s = section.left(maxLength);
            path = iniPath;
        };
        hooks.AskExportFileName = [this](QString& fileName, int maxLength, const QString& title, const QString& tag,
                                         const QString& ext, bool useSettings) {
            asked.push_back({title, tag, ext, maxLength, useSettings});
            if (fileNames.empty())
                return false;
            fileName = fileNames.front();
            fileNames.pop_front();
            return true;
        };
        hooks.OfferExportedFile = [this](const QString& fileName, const QString& tag, const QString& ext,
                                         bool isFolder) { offered.push_back({fileName, tag, ext, isFolder}); };
    }
    ~TFakeExportHooks() { ui::ExportHooks() = m_saved; }
    TFakeExportHooks(const TFakeExportHooks&) = delete;
    TFakeExportHooks& operator=(const TFakeExportHooks&) = delete;

private:
    ui::TExportHooks m_saved;
};

} // namespace testing_support
