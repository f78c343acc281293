// A small record file (name 10 characters, town 8, CR LF: 20 bytes a
// record) browsed through the record browser, with a scripted operator and
// the settings file in the temporary folder.
#pragma once

#include "browse/FrmuBrow.h"
#include "browse/RaBrowse.h"
#include "browse/RaDgBrow.h"
#include "browse/RaLnkUtl.h"

#include "base/RaRecFile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

namespace testing_support {

class TBrowseFixture
{
public:
    TTempDir dir;
    TScriptedUi ui;
    base::TDataFile file;
    std::unique_ptr<browse::TBrowseHeader> header;
    std::vector<browse::TBrowseColumn> columns;
    browse::TBrowSource source;
    QByteArray record;
    std::function<QString()> savedFolder = browse::BrowseSettingsFolder;
    base::TBrowseSearchSettings savedSettings = base::BrowseSearchSettings;

    static QByteArray Record(const char* name, const char* town)
    {
        return QByteArray(name).leftJustified(10, ' ', true) + QByteArray(town).leftJustified(8, ' ', true) + "\r\n";
    }

    // Four names in no order, each in its own town.
    static QList<QByteArray> FourNames()
    {
        return {Record("DAVID", "Brno"), Record("ADAM", "Praha"), Record("CYRIL", "Kolin"), Record("BEDRICH", "Tabor")};
    }

    explicit TBrowseFixture(const QList<QByteArray>& rows, const QString& options = QStringLiteral("ozn=true vyh=1"))
    {
        QByteArray bytes;
        for (const QByteArray& r : rows)
            bytes += r;
        const QString path = dir.Write(QStringLiteral("data.dat"), bytes);
        quint32 count = 0;
        if (!rows.isEmpty())
            base::OpenDataFile(file, path, 20, count);
        else
            base::OpenDataFileCreate(file, path, 20, count);
        source.setObjectName(QStringLiteral("bsTest"));
        browse::BrowseSettingsFolder = [this] { return dir.Path(); };
        browse::BrowseHeaderInit(header, &record, options, QString(), QString(), nullptr, &file, {});
        browse::BrowseColumnsAlloc(columns, 2);
        browse::BrowseColumnDefine(columns, 1, QStringLiteral("ns=\"Jméno\" ln=10 fr=1"), 1);
        browse::BrowseColumnDefine(columns, 2, QStringLiteral("ns=\"Obec\" ln=8"), 11);
        base::BrowseSearchSettings = base::TBrowseSearchSettings{};
    }
    ~TBrowseFixture()
    {
        file.Close();
        browse::BrowseSettingsFolder = savedFolder;
        base::BrowseSearchSettings = savedSettings;
    }

    // Runs the browse; onShown acts on the window once it is up.
    bool Run(qint32& recordNo, std::function<void(browse::TBrowForm&)> onShown)
    {
        source.OnFbrow = [&, onShown](QObject*) {
            browse::TBrowForm* form = source.CurrentWindow();
            if (form && onShown)
                onShown(*form);
        };
        return browse::BrowseShow(source, true, QStringLiteral("Test"), *header, columns, 2, &record, recordNo);
    }
};

} // namespace testing_support
