// A font of this system under a family of its own, so that only a copy
// registered by the program can serve it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace testing_support {

inline const QString OwnFamily = QStringLiteral("Quelo Test Serif");

// The font file renamed from its family to ownFamily, a name of the same
// length; empty when the system has no such file.
inline QByteArray RenamedFont(const QString& path, const QString& family, const QString& ownFamily)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray font = file.readAll();
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text)
            bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        return bytes;
    };
    font.replace(family.toLatin1(), ownFamily.toLatin1());
    font.replace(utf16(family), utf16(ownFamily));
    return font;
}

// Liberation Serif renamed; empty when the system has none.
inline QByteArray FontOfItsOwnFamily()
{
    // as long as the family of its own
    return RenamedFont(QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"),
                       QStringLiteral("Liberation Serif"), OwnFamily);
}

inline const QString WideFamily = QStringLiteral("Quelo Wides");

// DejaVu Sans renamed to WideFamily, every glyph a third larger (its em
// made smaller): wider and taller than any font the forms were laid out
// for. Empty when the system has no DejaVu Sans.
inline QByteArray WideFontOfItsOwnFamily()
{
    QByteArray font = RenamedFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                  QStringLiteral("DejaVu Sans"), WideFamily);
    if (font.size() < 12)
        return {};
    // the table directory, then the units per em at byte 18 of "head"
    const auto* bytes = reinterpret_cast<const uchar*>(font.constData());
    const int tables = qFromBigEndian<quint16>(bytes + 4);
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const uchar* entry = bytes + 12 + 16 * i;
        const quint32 offset = qFromBigEndian<quint32>(entry + 8);
        if (QByteArray(reinterpret_cast<const char*>(entry), 4) == "head" && offset + 20 <= quint32(font.size())) {
            const quint16 units = qFromBigEndian<quint16>(bytes + offset + 18);
            qToBigEndian<quint16>(quint16(units * 3 / 4), font.data() + offset + 18);
            return font;
        }
    }
    return {};
}

} // namespace testing_support
