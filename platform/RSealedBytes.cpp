#include "platform/RSealedBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// Reads the first length bytes of fd into the memory file, through a
// mapping of its own; 0 or errno.
int ReadInto(int memory, int fd, qint64 length)
{
    if (::ftruncate(memory, off_t(length)) != 0)
        return errno;
    void* mapped = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (mapped == MAP_FAILED)
        return errno;
    char* bytes = static_cast<char*>(mapped);
    qint64 done = 0;
    int error = 0;
    while (done < length && error == 0) {
        const ssize_t got = ::pread(fd, bytes + done, size_t(length - done), off_t(done));
        if (got < 0 && errno != EINTR)
            error = errno;
        else if (got == 0)
            error = ENODATA;
        else if (got > 0)
            done += got;
    }
    ::munmap(mapped, size_t(length)); // the seal against writing needs no writable mapping left
    return error;
}

} // namespace

TSealedBytes::~TSealedBytes()
{
    Release();
}

TSealedBytes::TSealedBytes(TSealedBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

TSealedBytes& TSealedBytes::operator=(TSealedBytes&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void TSealedBytes::Release()
{
    if (m_data)
        ::munmap(const_cast<char*>(m_data), size_t(m_size));
    m_data = nullptr;
    m_size = 0;
}

QByteArray TSealedBytes::Bytes() const
{
    return m_data ? QByteArray::fromRawData(m_data, qsizetype(m_size)) : QByteArray();
}

bool TSealedBytes::CopyFrom(int fd, qint64 length)
{
    Release();
    if (length <= 0) {
        errno = EINVAL;
        return false;
    }
    const int memory = ::memfd_create("mvquelo-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0)
        return false;
    const auto fail = [memory](int error) {
        ::close(memory);
        errno = error;
        return false;
    };
    // its pages made in one go, not one by one as the copy writes
    (void)::fallocate(memory, 0, 0, off_t(length));
    off_t from = 0;
    while (from < length) {
        const ssize_t copied = ::sendfile(memory, fd, &from, size_t(length - from));
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && from == 0 && (errno == EINVAL || errno == ENOSYS))
            break; // a file system the kernel cannot copy from: read below
        if (copied < 0)
            return fail(errno);
        if (copied == 0)
            return fail(ENODATA);
    }
    if (from == 0) {
        const int error = ReadInto(memory, fd, length);
        if (error != 0)
            return fail(error);
    }
    if (::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return fail(errno);
    // mapped whole at once: no page of it faults in later, one by one
    void* mapped = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED | MAP_POPULATE, memory, 0);
    if (mapped == MAP_FAILED)
        return fail(errno);
    ::close(memory); // the mapping keeps the memory file
    m_data = static_cast<const char*>(mapped);
    m_size = length;
    return true;
}

} // namespace platform
