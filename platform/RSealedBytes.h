// Bytes of a file kept in memory that nothing can change afterwards: the
// kernel copies them from the open file into a sealed memory file of this
// process's own, mapped read-only. The copy touches no page of the process
// (reading hundreds of megabytes into fresh heap memory costs a page fault
// for every page), and what is mapped is never the file itself, which its
// owner could rewrite or cut short under the reader.
#pragma once

#include <QByteArray>

namespace platform {

class TSealedBytes
{
public:
    TSealedBytes() = default;
    ~TSealedBytes();
    TSealedBytes(TSealedBytes&& other) noexcept;
    TSealedBytes& operator=(TSealedBytes&& other) noexcept;
    TSealedBytes(const TSealedBytes&) = delete;
    TSealedBytes& operator=(const TSealedBytes&) = delete;

    // Copies the first length bytes (at least 1) of the regular file fd
    // opened; the file's offset is left alone. False with errno set
    // (ENODATA: the file ended sooner); nothing is kept then.
    bool CopyFrom(int fd, qint64 length);

    qint64 Size() const { return m_size; }
    // The bytes, without a copy: valid while this object lives.
    QByteArray Bytes() const;

private:
    void Release();

    const char* m_data = nullptr;
    qint64 m_size = 0;
};

} // namespace platform
