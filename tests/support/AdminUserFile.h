// The user file of an installation with its header and the administrator's
// entry only: every other name answers the default password.
#pragma once

#include "base/RaUserFile.h"

#include <QByteArray>
#include <QFile>

namespace testing_support {

// Writes it at base::UserFileName(); false when it cannot be made.
inline bool WriteAdminUserFile()
{
    QFile file(base::UserFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QByteArray(2 * base::UserRecordLength, '\0'));
    file.close();
    QByteArray header(base::UserRecordLength, '\0');
    base::SetUserHeaderLength(header, 2 * base::UserRecordLength);
    base::WriteUserRecord(1, header);
    base::TUserRecord admin;
    admin.Password = "SPRAVCE";
    base::WriteUserRecord(2, admin.Encode(header));
    return true;
}

} // namespace testing_support
