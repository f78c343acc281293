// A font of this system under a family of its own, so that only a copy
// registered by the program can serve it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testing_support {

inline const QString OwnFamily = QStringLiteral("Quelo Test Serif");

// Liberation Serif renamed; empty when the system has none.
inline QByteArray FontOfItsOwnFamily()
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray font = file.readAll();
    const QString family = QStringLiteral("Liberation Serif"); // as long as the family of its own
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text)
            bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        return bytes;
    };
    font.replace(family.toLatin1(), OwnFamily.toLatin1());
    font.replace(utf16(family), utf16(OwnFamily));
    return font;
}

} // namespace testing_support
