// Other stations writing keys of their own into a shared INI file, each in
// a thread of its own and into its own section ("Stanice<n>"), one key at a
// time as the profile functions do; for tests of the saves that must keep them.
#pragma once

#include "base/RaIniFile.h"

#include <atomic>
#include <thread>
#include <vector>

namespace testing_support {

class TIniKeyWriters
{
public:
    TIniKeyWriters(const QString& path, int writers, int keys) : m_path(path), m_writers(writers), m_keys(keys)
    {
        for (int w = 0; w < writers; ++w)
            m_threads.emplace_back([this, w] {
                for (int i = 1; i <= m_keys; ++i)
                    base::TRIniFile(m_path).WriteInteger(Section(w), QStringLiteral("Klic%1").arg(i), i);
                ++m_done;
            });
    }
    ~TIniKeyWriters() { Join(); }
    TIniKeyWriters(const TIniKeyWriters&) = delete;
    TIniKeyWriters& operator=(const TIniKeyWriters&) = delete;

    bool Writing() const { return m_done < m_writers; }
    void Join()
    {
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // The keys of the writers the file no longer holds (after Join).
    int Lost() const
    {
        const base::TRMemIniFile ini(m_path);
        int lost = 0;
        for (int w = 0; w < m_writers; ++w)
            lost += m_keys - int(ini.ReadSection(Section(w)).size());
        return lost;
    }
    int Written() const { return m_writers * m_keys; }

private:
    static QString Section(int writer) { return QStringLiteral("Stanice%1").arg(writer); }

    QString m_path;
    int m_writers;
    int m_keys;
    std::atomic<int> m_done{0};
    std::vector<std::thread> m_threads;
};

} // namespace testing_support
