// The user file "mivo.sys" and the login that guards protected operations:
// 93-byte records, each scrambled by its own record number. Record 1 holds
// the file length, record 2 the administrator entry, records 3 and up the
// user entries. Passwords are asked through the user-interface service.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace base {

constexpr int UserRecordLength = 93;
constexpr int UserPasswordLength = 30;
constexpr quint32 UserHeaderRecord = 1;
constexpr quint32 UserAdminRecord = 2;
constexpr quint32 UserFirstEntry = 3;

// The command numbers of the keys that may end the password prompt.
constexpr int PromptKeyF10 = 68;
constexpr int PromptKeyF11 = 133;
constexpr int PromptKeyF12 = 134;

// The password of every name without an entry; four characters.
extern QString UserDefaultPassword;

// One entry of the user file, unscrambled. Texts are code-page 1250 bytes.
struct TUserRecord {
    QByteArray Name;        // up to 8, upper case
    QByteArray Group;       // up to 8, upper case
    QByteArray Password;    // up to 30; a digest or, in older files, the password; a card identification
    bool Refused = false;   // a refusal since the last successful login
    QByteArray RefusedDate; // "ddmmyy"
    QByteArray RefusedTime; // "hh:mm:ss"
    qint32 TotalRefusals = 0;
    qint32 RecentRefusals = 0;
    char Kind = ' ';        // 'A': a chip-card entry
    QByteArray Rest;        // the 19 bytes at the end, kept as read

    bool IsCard() const { return Kind == 'A'; }
    static TUserRecord Decode(const QByteArray& bytes);
    // The record's 93 bytes over the original (bytes not held here stay).
    QByteArray Encode(const QByteArray& original) const;
};

QString UserFileName();

// The header record's file length (offset 65).
qint32 UserHeaderLength(const QByteArray& header);
void SetUserHeaderLength(QByteArray& header, qint32 length);

// Reads or writes one record of the user file, unscrambled in memory.
// Input and output errors raise EInOutError.
QByteArray ReadUserRecord(quint32 record);
void WriteUserRecord(quint32 record, const QByteArray& bytes);
// The number of records; -1 when the file is missing, damaged or its size
// differs from the length its header holds.
qint32 ValidUserRecordCount();

// What is stored for a password: a salted one-way digest marked by a
// leading control character that no prompt answer can hold.
QByteArray PasswordDigestField(const QByteArray& password, const QByteArray& name, const QByteArray& group);
// Whether the answer is the entry's password; a plain field of an older
// file is compared upper-cased when upperCase is on.
bool PasswordMatches(const TUserRecord& entry, const QByteArray& answer, bool upperCase);

// An empty pattern or one beginning with "*" matches everything; "*"
// further on limits the comparison to the characters before it.
bool NameMatches(const QByteArray& pattern, const QByteArray& value);

// Writes the outcome of a login into an entry; record 0 or 1 appends a new
// entry for the name and group; in administrator mode record 2 is written.
// A password is stored as its digest; without one the stored field stays.
void RecordLoginResult(quint32 record, const std::optional<QByteArray>& password, bool refused, bool adminMode,
                       const QByteArray& name, const QByteArray& group);
// The bytes of a new user file: the header holding the file length and the
// administrator entry, whose password is the default password.
QByteArray NewUserFileBytes();
// Empties the identification of every matching chip-card entry.
void ClearCardIds(const QByteArray& namePattern, const QByteArray& groupPattern);

// The replaceable routines of the login: the password prompt (modal result;
// lastKey the command number of the key that ended it), the error box and
// the information box.
using TPasswordPrompt = std::function<int(const QString& prompt, QString& answer, int maxLength, bool upperCase,
                                          int& lastKey)>;
using TLoginErrorBox = std::function<void(const QString& line1, const QString& line2, bool terminate)>;
using TLoginInfoBox = std::function<void(const QString& line1, const QString& line2)>;

struct TLoginRoutines {
    TPasswordPrompt prompt;
    TLoginErrorBox errorBox;
    TLoginInfoBox infoBox;
};
// The prompt of the user-interface service, ErrorBox and InfoBox.
TLoginRoutines DefaultLoginRoutines();

// True when the operation may run. attempts 0 means 3.
bool PasswordDialog(const QString& name, const QString& group, int attempts, bool upperCase, bool endOnFailure,
                    const TLoginRoutines& routines);
bool CheckPassword(const QString& name, const QString& group, int attempts, bool upperCase, bool endOnFailure);

} // namespace base
