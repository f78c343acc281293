/*
 * Sends an e-mail by starting the desktop mail program with the subject, body, recipients and
 * attachments as command-line arguments. SendMailMessage splits the '|'-separated attachment list
 * and the ','-separated recipient list, keeps only existing files and passes them to
 * SendMailToClient. SendMailToClient hands off copies of the attachments, rejects risky addresses,
 * builds the arguments with MailArguments and starts the program. Failures found before the start
 * are shown at once. The program's exit status arrives later in a callback, is mapped by CodeOfEnd
 * and shown through MailErrorText.
 */
#include "browse/HSendMail.h"

#include "base/RaCommon.h"
#include "base/RaTempFiles.h"
#include "platform/RPath.h"
#include "ui/RaMenuRun.h"

#include <QFileInfo>

#include <algorithm>

namespace browse {

// The program started for each message; it can be replaced, since it is a plain global.
QString MailProgram = QStringLiteral("xdg-email");

namespace {

// These codes are keys of MailErrorText's table, so each failure found here shows a matching text.
constexpr int kMailOk = 0;
constexpr int kMailFailure = 2;
constexpr int kMailAttachmentNotFound = 11;
constexpr int kMailAttachmentOpenFailure = 12;
constexpr int kMailBadRecipient = 25;
constexpr int kNoMailProgram = 99;

// An address the mail program would take for an option or a link with
// further fields.
bool UnsafeAddress(const QString& address)
{
    if (address.startsWith(QLatin1Char('-')) || address.contains(QLatin1Char('?')))
        return true;
    // Control characters, such as line breaks, are refused as well.
    for (const QChar c : address)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// xdg-email: 1 bad call, 2 no such attachment, 3 no mail program, 4 failed,
// 5 an attachment that cannot be read.
int CodeOfEnd(const ui::TDesktopToolEnd& end)
{
    // A crash counts as a general failure, whatever the exit code.
    if (end.Crashed)
        return kMailFailure;
    // For example, exit code 3 becomes 99, "no mail program set"; codes 1 and 4 and any unknown
    // code give the general failure 2.
    switch (end.ExitCode) {
    case 0: return kMailOk;
    case 2: return kMailAttachmentNotFound;
    case 3: return kNoMailProgram;
    case 5: return kMailAttachmentOpenFailure;
    default: return kMailFailure;
    }
}

// The mail program's error texts are cut as its interface cuts them; ours
// (whole) are not.
void TellMailError(const QString& error, bool whole = false)
{
    base::ErrorBox2(QStringLiteral("Nastala chyba při přípravě nebo odesílání e-mailu"),
                    whole ? error : error.left(255));
}

// Turns any mix of line ends into CRLF. CRLF and lone CR first become LF, so the last step cannot
// make CR CR LF; "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
QString CrLfLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

// Trims each part, drops empty ones, and keeps the first of duplicates under the given case rule.
// The sort is case-insensitive with a case-sensitive tie-break, so the order is fixed.
// Case-sensitive "b,A,a,B" gives A, B, a, b before sorting and A, a, B, b after it.
QStringList SplitMailList(const QString& text, QChar separator, Qt::CaseSensitivity duplicates)
{
    QStringList items;
    for (const QString& part : text.split(separator)) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        const bool known = std::any_of(items.cbegin(), items.cend(),
                                       [&](const QString& other) { return other.compare(item, duplicates) == 0; });
        if (!known)
            items << item;
    }
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return items;
}

// Code 0 gives an empty text; 7 and any code not listed fall to the general error text.
QString MailErrorText(int code)
{
    switch (code) {
    case 0: return QString();
    case 1: return QStringLiteral("Operace byla přerušena");
    case 2: return QStringLiteral("Nespecifikovaná chyba");
    case 3: return QStringLiteral("Neplatné přihlášení k MAPI");
    case 4: return QStringLiteral("Plný disk");
    case 5: return QStringLiteral("Nedostatek paměti");
    case 6: return QStringLiteral("Zakázaný přístup");
    case 8: return QStringLiteral("Příliš mnoho relací");
    case 9: return QStringLiteral("Příliš mnoho souborů");
    case 10: return QStringLiteral("Příliš mnoho adresátů");
    case 11: return QStringLiteral("Příloha nebyla nalezena");
    case 12: return QStringLiteral("Přílohu nelze otevřít");
    case 13: return QStringLiteral("Chyba při zápisu přílohy");
    case 14: return QStringLiteral("Neznámý adresát");
    case 15: return QStringLiteral("Neplatný typ zprávy");
    case 16: return QStringLiteral("Nejsou žádné zprávy");
    case 17: return QStringLiteral("Chybná zpráva");
    case 18: return QStringLiteral("Příliš dlouhý text");
    case 19: return QStringLiteral("Neplatná relace");
    case 20: return QStringLiteral("Typ není podporován");
    case 21: return QStringLiteral("Nejednoznačný příjemce");
    case 22: return QStringLiteral("Zpráva je v používání");
    case 23: return QStringLiteral("Chyba sítě");
    case 24: return QStringLiteral("Neplatné editační pole");
    case 25: return QStringLiteral("Neplatný adresát");
    case 26: return QStringLiteral("Není podporováno");
    case 99: return QStringLiteral("Není nastaven žádný e-mailový program");
    default: return QStringLiteral("Obecná chyba zpracování");
    }
}

// --utf8 always comes first; an empty subject or body adds no option. Copy and blind-copy
// recipients each get their own flag.
QStringList MailArguments(const QString& subject, const QString& body, const QStringList& recipients,
                          const QStringList& attachments, int recipientKind)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << CrLfLines(body);
    for (const QString& attachment : attachments)
        arguments << QStringLiteral("--attach") << attachment;
    for (const QString& recipient : recipients) {
        if (recipientKind == kMailCopy)
            arguments << QStringLiteral("--cc") << recipient;
        else if (recipientKind == kMailBlindCopy)
            arguments << QStringLiteral("--bcc") << recipient;
    }
    if (recipientKind != kMailCopy && recipientKind != kMailBlindCopy)
        arguments += recipients; // plain addresses go last
    return arguments;
}

bool SendMailMessage(const QString& subject, const QString& body, const QString& sender, const QString& recipients,
                     const QString& attachments, bool showDialog, int recipientKind)
{
    QStringList files;
    // Missing paths and non-files are dropped silently here; the rest are made absolute.
    for (const QString& attachment : SplitMailList(attachments, QLatin1Char('|'), Qt::CaseSensitive)) {
        const QString resolved = platform::ResolvePath(attachment);
        const QFileInfo info(resolved);
        if (!resolved.isEmpty() && info.isFile())
            files << info.absoluteFilePath();
    }
    // Recipients differing only in case count as duplicates.
    return SendMailToClient(subject, body, sender, SplitMailList(recipients, QLatin1Char(','), Qt::CaseInsensitive),
                            files, showDialog, recipientKind);
}

bool SendMailToClient(const QString& subject, const QString& body, const QString& sender,
                      const QStringList& recipients, const QStringList& attachments, bool showDialog,
                      int recipientKind)
{
    Q_UNUSED(sender);
    Q_UNUSED(showDialog); // the mail program always shows the message
    int code = kMailOk;
    // the mail program gets copies of the files judged here, never names in
    // a folder that others may rename in
    QStringList copies;
    QString unread;
    base::THandOffRefusal refusal;
    // The first attachment that cannot be copied stops the loop and is named in unread.
    for (const QString& attachment : attachments) {
        const QString copy = base::HandOffCopy(attachment, &refusal);
        if (copy.isEmpty()) {
            unread = attachment;
            break;
        }
        copies << copy;
    }
    // A bad recipient is reported before an unreadable attachment, and both before any start.
    if (std::any_of(recipients.cbegin(), recipients.cend(), UnsafeAddress))
        code = kMailBadRecipient;
    else if (!unread.isEmpty())
        code = kMailAttachmentOpenFailure;
    else if (!ui::StartDesktopTool(MailProgram, MailArguments(subject, body, recipients, copies, recipientKind),
                                   [](const ui::TDesktopToolEnd& end) {
                                       if (const int failure = CodeOfEnd(end))
                                           TellMailError(MailErrorText(failure));
                                   }))
        code = kNoMailProgram;
    if (code == kMailOk)
        return true;
    // The refusal's own text is shown whole, not cut to 255 characters.
    if (code == kMailAttachmentOpenFailure && refusal.Refused()) {
        TellMailError(refusal.Text(unread), true); // the file is not to blame
        return false;
    }
    QString error = MailErrorText(code);
    // Names the attachment that could not be copied, in quotes.
    if (code == kMailAttachmentOpenFailure && !unread.isEmpty())
        error += QStringLiteral(" \"") + unread + QLatin1Char('"');
    TellMailError(error);
    return false;
}

} // namespace browse
