// Handing a message, usually with an exported file attached, to the user's
// mail program, which shows it for sending. The desktop's xdg-email carries
// it (run with an argument list, never through a shell); its answer becomes
// a result code of the mail table and a Czech message.
#pragma once

#include <QString>
#include <QStringList>

namespace browse {

// Recipient kinds.
constexpr int kMailTo = 1;
constexpr int kMailCopy = 2;
constexpr int kMailBlindCopy = 3;

// The program that hands the message over.
extern QString MailProgram;

// Splits recipients (",") or attachments ("|"): each item trimmed, empty
// ones dropped, sorted, each once (recipients compared without regard to
// case). Blanks inside an item belong to it.
QStringList SplitMailList(const QString& text, QChar separator, Qt::CaseSensitivity duplicates);

// The text of a result code: empty for 0, "Obecná chyba zpracování" for a
// code the table does not know.
QString MailErrorText(int code);

// The arguments handed to the mail program: subject, body (line ends CR LF),
// each recipient by its kind (1 to, 2 copy, 3 blind copy), each attachment.
QStringList MailArguments(const QString& subject, const QString& body, const QStringList& recipients,
                          const QStringList& attachments, int recipientKind);

// Builds the two lists (attachments whose file does not exist are dropped)
// and calls SendMailToClient. True when the message went to the mail program.
bool SendMailMessage(const QString& subject, const QString& body, const QString& sender, const QString& recipients,
                     const QString& attachments, bool showDialog, int recipientKind);
// Hands the message over and returns at once; a failure shows the error box
// "Nastala chyba při přípravě nebo odesílání e-mailu" with the code's text,
// at once or when the mail program ends with it, however long it runs.
// The sender is not passed on: the mail program sends from its own account.
bool SendMailToClient(const QString& subject, const QString& body, const QString& sender,
                      const QStringList& recipients, const QStringList& attachments, bool showDialog,
                      int recipientKind);

} // namespace browse
