/*
 * Checks browse::SendMailMessage, which hands a message to the desktop's xdg-email program, and
 * its helpers SplitMailList and MailErrorText. Each case builds a TExportFixture, which records
 * the arguments every tool is called with, lets a case set a tool's exit code and collects the
 * message boxes in ui.boxes. A case calls SendMailMessage, then waits with ToolsEnded before it
 * reads arguments or boxes, because a failure of the mail program is only reported once that
 * program has ended.
 */
#include "browse/HSendMail.h"

#include "ExportFixture.h"

#include <gtest/gtest.h>

using testing_support::TExportFixture;

namespace {

// The name under which the fixture records the mail program's calls and arguments.
const QString MailTool = QStringLiteral("xdg-email");

// The attachment list is split on '|' with blanks trimmed, so the first path keeps its inner
// space, and the path of a file that does not exist is dropped without a box.
TEST(MailTest, OnlyAttachmentsThatExistGoAndAPathWithABlankStaysWhole)
{
    TExportFixture f;
    const QString first = f.dir.Write(QStringLiteral("Výpis ceníku.pdf"), "x");
    const QString missing = f.dir.File(QStringLiteral("chybi.pdf"));
    EXPECT_TRUE(browse::SendMailMessage(QStringLiteral("Předmět"), QString(), QString(), QString(),
                                        QStringLiteral(" ") + first + QStringLiteral(" | ") + missing, true,
                                        browse::kMailTo));
    ASSERT_TRUE(f.ToolsEnded());
    const QStringList arguments = f.Arguments(MailTool);
    // Four option words and one attachment: the missing file adds nothing.
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_EQ(arguments.mid(0, 4), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                                QStringLiteral("Předmět"), QStringLiteral("--attach")}));
    // The program is handed a copy of the file, never the path that was passed in.
    EXPECT_TRUE(f.IsCopyOf(arguments.at(4), first)) << "a copy of the file judged: " << arguments.at(4).toStdString();
    EXPECT_TRUE(f.ui.boxes.empty());
}

TEST(MailTest, RecipientsGoByTheirKindAndEachOnce)
{
    struct {
        const char* why;
        // The kind picks how each recipient is passed: bare after the options, or each behind its
        // own --cc or --bcc.
        int kind;
        QStringList expected;
    } cases[] = {
        {"kind 1: plain addresses, after the options", browse::kMailTo,
         {QStringLiteral("--utf8"), QStringLiteral("--body"), QStringLiteral("a\r\nb\r\nc"),
          QStringLiteral("a@firma.cz"), QStringLiteral("b@firma.cz")}},
        {"kind 2: copies", browse::kMailCopy,
         {QStringLiteral("--utf8"), QStringLiteral("--body"), QStringLiteral("a\r\nb\r\nc"), QStringLiteral("--cc"),
          QStringLiteral("a@firma.cz"), QStringLiteral("--cc"), QStringLiteral("b@firma.cz")}},
        {"kind 3: blind copies", browse::kMailBlindCopy,
         {QStringLiteral("--utf8"), QStringLiteral("--body"), QStringLiteral("a\r\nb\r\nc"), QStringLiteral("--bcc"),
          QStringLiteral("a@firma.cz"), QStringLiteral("--bcc"), QStringLiteral("b@firma.cz")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TExportFixture f;
        EXPECT_TRUE(browse::SendMailMessage(QString(), QStringLiteral("a\rb\nc"), QString(),
                                            QStringLiteral("b@firma.cz, a@firma.cz,B@FIRMA.CZ"), QString(), true,
                                            c.kind));
        ASSERT_TRUE(f.ToolsEnded());
        EXPECT_EQ(f.Arguments(MailTool), c.expected);
    }
}

// Each exit code of xdg-email gives its own text after a common first line; when no xdg-email can
// be found nothing starts, the call returns false and the text is the same as for exit code 3.
TEST(MailTest, FailuresOfTheMailProgramAreToldInCzech)
{
    struct {
        const char* why;
        int exitCode; // -1: no mail program on the path
        const char* text;
    } cases[] = {
        {"3: no mail program", 3, "Není nastaven žádný e-mailový program"},
        {"2: an attachment gone", 2, "Příloha nebyla nalezena"},
        {"5: an attachment that cannot be read", 5, "Přílohu nelze otevřít"},
        {"4: the action failed", 4, "Nespecifikovaná chyba"},
        {"no xdg-email at all", -1, "Není nastaven žádný e-mailový program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TExportFixture f;
        if (c.exitCode < 0) {
            // The tool is removed and PATH points at the fixture's bin folder only, so xdg-email
            // cannot be found.
            f.RemoveTool(MailTool);
            qputenv("PATH", f.dir.File(QStringLiteral("bin")).toUtf8());
        } else
            f.ExitWith(MailTool, c.exitCode);
        // a mail program that runs took the message; its failure comes when it ends
        EXPECT_EQ(browse::SendMailMessage(QStringLiteral("S"), QString(), QString(), QString(), QString(), true,
                                          browse::kMailTo),
                  c.exitCode >= 0);
        ASSERT_TRUE(f.ToolsEnded());
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_EQ(f.ui.boxes.front().text,
                  QString("Nastala chyba při přípravě nebo odesílání e-mailu\n") + c.text);
    }
}

// A recipient beginning with "--" would be read by xdg-email as an option, so the whole call is
// refused before any program starts and one box ends with "Neplatný adresát".
TEST(MailTest, AnAddressThatWouldBeReadAsAnOptionIsRefusedBeforeAnythingRuns)
{
    TExportFixture f;
    EXPECT_FALSE(browse::SendMailMessage(QStringLiteral("S"), QString(), QString(),
                                         QStringLiteral("a@firma.cz,--attach=/etc/shadow"), QString(), true,
                                         browse::kMailTo));
    ASSERT_TRUE(f.ToolsEnded());
    EXPECT_EQ(f.Calls(MailTool), 0);
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes.front().text.endsWith(QStringLiteral("Neplatný adresát")));
}

TEST(MailTest, ListsAndErrorTexts)
{
    // An empty list gives no entries.
    EXPECT_EQ(browse::SplitMailList(QString(), QLatin1Char('|'), Qt::CaseSensitive), QStringList());
    EXPECT_EQ(browse::SplitMailList(QStringLiteral("/a b/c.pdf"), QLatin1Char('|'), Qt::CaseSensitive),
              QStringList{QStringLiteral("/a b/c.pdf")});
    // Comparison is case sensitive here: "/B.pdf" and "/b.pdf" both stay, the blank entry goes and
    // the second "/B.pdf" is dropped as a repeat.
    EXPECT_EQ(browse::SplitMailList(QStringLiteral("/B.pdf|/b.pdf| |/B.pdf"), QLatin1Char('|'), Qt::CaseSensitive),
              (QStringList{QStringLiteral("/B.pdf"), QStringLiteral("/b.pdf")}))
        << "file names differ by case on Linux";
    // Code 0 is success and has no text.
    EXPECT_EQ(browse::MailErrorText(0), QString());
    EXPECT_EQ(browse::MailErrorText(1), QStringLiteral("Operace byla přerušena"));
    EXPECT_EQ(browse::MailErrorText(7), QStringLiteral("Obecná chyba zpracování"));
    EXPECT_EQ(browse::MailErrorText(26), QStringLiteral("Není podporováno"));
}

} // namespace
