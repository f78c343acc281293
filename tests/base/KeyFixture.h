// Record files for the key tests, built in a temporary folder, and the
// engine state that keys touch, put back after each test.
#pragma once

#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaKeySearch.h"
#include "base/RaMemory.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"

#include "platform/RPath.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace key_testing {

// One record per key text: the text at position 1, blank-padded, CR LF last.
inline QByteArray Records(const std::vector<QByteArray>& keys, int length)
{
    QByteArray bytes;
    for (const QByteArray& key : keys)
        bytes += key.leftJustified(length - 2, ' ', true) + "\r\n";
    return bytes;
}

// Key texts "K" + a number written in six digits, in a scrambled order.
inline std::vector<QByteArray> NumberedKeys(int count, quint32 seed = 12345)
{
    std::vector<QByteArray> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        keys.push_back("K" + QByteArray::number((seed >> 8) % 1000000).rightJustified(6, '0'));
    }
    return keys;
}

// The folder, the user-interface double and the engine settings of one test.
class TKeyEnvironment
{
public:
    TKeyEnvironment()
        : m_budget(base::EngineBudget), m_swapDir(base::EngineSwapDir), m_workDir(base::CfgWorkDir),
          m_autoRefresh(base::AutoRefreshKeys), m_refreshOff(base::KeyRefreshOff)
    {
        QDir(dir.Path()).mkpath(QStringLiteral("swap"));
        base::EngineSwapDir = SwapDir();
        base::AutoRefreshKeys = true;
        base::KeyRefreshOff = false;
    }
    ~TKeyEnvironment()
    {
        base::EngineBudget = m_budget;
        base::EngineSwapDir = m_swapDir;
        base::CfgWorkDir = m_workDir;
        base::AutoRefreshKeys = m_autoRefresh;
        base::KeyRefreshOff = m_refreshOff;
    }

    QString SwapDir() const { return dir.Path() + QStringLiteral("swap/"); }
    QStringList SwapFiles() const { return platform::ListFolder(SwapDir(), QStringLiteral("*")); }

    QString WriteFile(const QString& name, const QByteArray& bytes) const { return dir.Write(name, bytes); }
    // Appends as another station would: outside the engine.
    void Append(const QString& name, const QByteArray& bytes) const
    {
        {
            QFile f(dir.File(name));
            f.open(QIODevice::Append);
            f.write(bytes);
        }
    }

    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;

private:
    qint32 m_budget;
    QString m_swapDir;
    QString m_workDir;
    bool m_autoRefresh;
    bool m_refreshOff;
};

inline void OpenFile(base::TDataFile& file, const QString& path, quint16 length)
{
    quint32 count = 0;
    base::OpenDataFile(file, path, length, count);
}

// The key bytes and record numbers of all entries in position order.
struct TEntry {
    QByteArray key;
    quint32 record;
    bool operator==(const TEntry& other) const { return key == other.key && record == other.record; }
};

inline std::vector<TEntry> Walk(base::TKeyedFile& key)
{
    std::vector<TEntry> entries;
    QByteArray buffer(key.Len1 + key.Len2, '\0');
    for (quint32 p = 1; p <= key.EntryCount; ++p) {
        const quint32 record = base::ReadKeyAt(key, p, buffer.data());
        entries.push_back({buffer, record});
    }
    return entries;
}

// What a walk must give: the texts (cut to the key length) with their record
// numbers, ordered by text and then record number.
inline std::vector<TEntry> Expected(const std::vector<QByteArray>& keys, int keyLength, bool descending)
{
    std::vector<TEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i)
        entries.push_back({keys[i].leftJustified(keyLength, ' ', true), quint32(i + 1)});
    std::sort(entries.begin(), entries.end(), [descending](const TEntry& a, const TEntry& b) {
        const int c = a.key.compare(b.key);
        const bool less = c < 0 || (c == 0 && a.record < b.record);
        const bool greater = c > 0 || (c == 0 && a.record > b.record);
        return descending ? greater : less;
    });
    return entries;
}

} // namespace key_testing
