// A font of this system under a family of its own, so that only a copy
// registered by the program can serve it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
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

// A record of a font's name table: its text as the platform codes it
// (UTF-16 big-endian; Macintosh's, platform 1, in Latin-1).
struct TNameRecord {
    quint16 platform, encoding, language, id;
    QString text;
};

// The records that name a face of the family of its own in one kind of
// record: family (1), subfamily (2), full name (4), PostScript name (6).
inline QList<TNameRecord> OwnNames(quint16 platform, quint16 encoding, quint16 language)
{
    QString postScript = OwnFamily;
    postScript.remove(QLatin1Char(' '));
    return {{platform, encoding, language, 1, OwnFamily},
            {platform, encoding, language, 2, QStringLiteral("Regular")},
            {platform, encoding, language, 4, OwnFamily},
            {platform, encoding, language, 6, postScript}};
}

// The font with a name table of the records alone in place of its own: the
// new table stands behind the font's tables (the old one stays, named by
// no entry of the directory).
inline QByteArray WithNames(const QByteArray& font, const QList<TNameRecord>& records)
{
    const auto put16 = [](QByteArray& bytes, qsizetype at, quint16 value) { qToBigEndian(value, bytes.data() + at); };
    const auto put32 = [](QByteArray& bytes, qsizetype at, quint32 value) { qToBigEndian(value, bytes.data() + at); };
    const qsizetype head = 6 + 12 * records.size();
    QByteArray table(head, '\0'), strings;
    put16(table, 2, quint16(records.size()));
    put16(table, 4, quint16(head));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TNameRecord& r = records[i];
        QByteArray text;
        for (const QChar c : r.text)
            text += r.platform == 1 ? QByteArray(1, char(c.unicode()))
                                    : QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xff);
        const qsizetype at = 6 + 12 * i;
        put16(table, at, r.platform);
        put16(table, at + 2, r.encoding);
        put16(table, at + 4, r.language);
        put16(table, at + 6, r.id);
        put16(table, at + 8, quint16(text.size()));
        put16(table, at + 10, quint16(strings.size()));
        strings += text;
    }
    table += strings;
    QByteArray grown = font + QByteArray((4 - font.size() % 4) % 4, '\0');
    const qsizetype at = grown.size();
    grown += table + QByteArray((4 - table.size() % 4) % 4, '\0');
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        if (grown.mid(entry, 4) == "name") {
            put32(grown, entry + 8, quint32(at));
            put32(grown, entry + 12, quint32(table.size()));
        }
    }
    return grown;
}

// A font collection ("ttcf" 1.0) of the single fonts as its faces: the
// header, each face's table directory, then each font whole, its tables
// where the face's directory (moved from the font's) says.
inline QByteArray CollectionOf(const QList<QByteArray>& fonts)
{
    const auto put32 = [](QByteArray& bytes, qsizetype at, quint32 value) { qToBigEndian(value, bytes.data() + at); };
    const auto tablesOf = [](const QByteArray& font) { return qsizetype(qFromBigEndian<quint16>(font.constData() + 4)); };
    QByteArray header(12 + 4 * fonts.size(), '\0'), directories;
    header.replace(0, 4, "ttcf");
    put32(header, 4, 0x00010000);
    put32(header, 8, quint32(fonts.size()));
    qsizetype at = header.size();
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        put32(header, 12 + 4 * i, quint32(at + directories.size()));
        directories += fonts[i].left(12 + 16 * tablesOf(fonts[i]));
    }
    QByteArray collection = header + directories;
    qsizetype directory = header.size();
    for (const QByteArray& font : fonts) {
        collection += QByteArray((4 - collection.size() % 4) % 4, '\0');
        const qsizetype start = collection.size();
        collection += font;
        for (qsizetype t = 0; t < tablesOf(font); ++t) {
            const qsizetype entry = directory + 12 + 16 * t;
            put32(collection, entry + 8, quint32(start + qFromBigEndian<quint32>(collection.constData() + entry + 8)));
        }
        directory += 12 + 16 * tablesOf(font);
    }
    return collection;
}

} // namespace testing_support
