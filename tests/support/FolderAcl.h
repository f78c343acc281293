// Access ACLs given to entries in the binary form the system keeps them
// (what setfacl writes), so that no tool is needed.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <sys/xattr.h>
#include <vector>

namespace testing_support {

enum TAclTag : unsigned { AclOwner = 0x01, AclUser = 0x02, AclOwningGroup = 0x04, AclGroup = 0x08, AclMask = 0x10,
                          AclOthers = 0x20 };

struct TAclEntry {
    TAclTag tag;
    unsigned perm; // read 4, write 2, search 1
    unsigned id = 0; // of a named user or group
};

// The entries as the system keeps them: version 2, then each entry's tag,
// permissions and id, little endian, in the order the system asks.
inline QByteArray AclBytes(std::initializer_list<TAclEntry> entries, unsigned version = 2)
{
    std::vector<TAclEntry> sorted(entries);
    std::stable_sort(sorted.begin(), sorted.end(), [](const TAclEntry& a, const TAclEntry& b) {
        return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
    });
    QByteArray bytes;
    const auto put = [&](unsigned value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(version, 4);
    for (const TAclEntry& entry : sorted) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.tag == AclUser || entry.tag == AclGroup ? entry.id : 0xffffffffu, 4);
    }
    return bytes;
}

// Gives the entry the access ACL, which sets its mode's owner, group (the
// mask) and others' bits; false with errno where its file system takes
// none (EOPNOTSUPP) or the system refused.
inline bool SetAccessAcl(const QString& path, std::initializer_list<TAclEntry> entries)
{
    const QByteArray bytes = AclBytes(entries);
    return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", bytes.constData(),
                      size_t(bytes.size()), 0)
           == 0;
}

} // namespace testing_support
