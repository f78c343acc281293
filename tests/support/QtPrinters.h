// Readable failures: GoogleTest prints a QString (and a list of them) as its
// text in double quotes, and a QString or QByteArray streams into a failure
// message as its text. Every test program includes this header (see tests/CMakeLists.txt),
// so a check compares the QStrings themselves, never copies made only for
// the message.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <concepts>
#include <ostream>

// Templates, so that only a QString or a QByteArray itself takes them (no
// type that merely converts to one).
template <class TText>
    requires std::same_as<TText, QString> || std::same_as<TText, QByteArray>
std::ostream& operator<<(std::ostream& os, const TText& text)
{
    return os << text.toStdString();
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(list.at(i), os);
    }
    *os << '}';
}
