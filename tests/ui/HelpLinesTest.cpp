/*
 * Checks the status-bar help lines. Keys of up to three characters are looked up in a keyed file
 * of fixed records, and longer keys are shown as the help text itself. The fixture writes a
 * two-record file into a temporary directory and opens it keyed. It then builds a form with two
 * fields inside a panel, one field whose key is a sentence, and a status bar. AssignHelpContext
 * must run before the form is shown, so that every field, including those in the panel, carries
 * the file, the key and the bar as its HelpContext.
 */
#include "ui/RaHelpLines.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaKey.h"
#include "base/RaShared.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"
#include "support/Restore.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A field that shows its help line when it gets the focus.
class THelpEdit : public QLineEdit, public ui::THelpControl
{
public:
    THelpEdit(QWidget* parent, const QString& helpKey) : QLineEdit(parent) { HelpKey = helpKey; }

protected:
    // The base handler runs first and then the line is shown. setFocus on a field that already has
    // the focus sends no event, so the tests move the focus elsewhere first.
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        ui::ShowFocusHelpLine(*this, this);
    }
};

// Builds one 85-byte record: the key padded with blanks to 3 bytes, the text in CP1250 padded to
// 80 bytes, then CR LF. "A" becomes "A" plus two blanks, and a key longer than 3 bytes is not cut.
QByteArray HelpRecord(const QByteArray& key, const QString& text)
{
    return key.leftJustified(3, ' ') + base::ToCp1250(text).leftJustified(80, ' ') + "\r\n";
}

const QString TextO11 = QStringLiteral("Číslo oznámení - zadejte pořadové číslo");
const QString TextA = QStringLiteral("Adresa pozůstalých");

class HelpLinesTest : public ::testing::Test
{
protected:
    // Both saved globals are initialised before the constructor body runs, so they capture the
    // values from before InstallHelpLines.
    HelpLinesTest() : m_skip(ui::HelpLineSkipCount), m_hook(ui::ControlHelpHook)
    {
        ui::InstallHelpLines();
        // two records, out of key order
        dir.Write(QStringLiteral("MVQuelo.hlw"), HelpRecord("O11", TextO11) + HelpRecord("A", TextA));
        base::OpenKeyedFile85(file, key, dir.File(QStringLiteral("MVQuelo.hlw")));

        auto* layout = new QVBoxLayout(&form);
        panel = new ui::TRPanel(&form);
        auto* inner = new QVBoxLayout(panel);
        o11 = new THelpEdit(panel, QStringLiteral("O11"));
        a = new THelpEdit(panel, QStringLiteral("A"));
        sentence = new THelpEdit(&form, QStringLiteral("Dlouhá nápověda - přímo v textu"));
        inner->addWidget(o11);
        inner->addWidget(a);
        layout->addWidget(panel);
        layout->addWidget(sentence);
        bar = new ui::TRStatusBar(&form);
        layout->addWidget(bar);
    }
    ~HelpLinesTest() override
    {
        base::Delswap(key);
        file.Close();
    }

    void ShowAssigned()
    {
        // Assigning before the form is shown means the first focus-in already finds the context.
        ui::AssignHelpContext(&form, &file, &key, bar);
        Show();
    }
    void Show()
    {
        form.show();
        form.activateWindow();
        // Focus events need an active window, so the test stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    testing_support::TTempDir dir;
    base::TDataFile file;
    base::TKeyedFile key;
    ui::TRForm form;
    ui::TRPanel* panel = nullptr;
    THelpEdit* o11 = nullptr;
    THelpEdit* a = nullptr;
    THelpEdit* sentence = nullptr;
    ui::TRStatusBar* bar = nullptr;

private:
    testing_support::TRestore<qint32> m_skip;
    testing_support::TRestore<decltype(ui::ControlHelpHook)> m_hook;
};

TEST_F(HelpLinesTest, ShortKeysAreLookedUpAndLongKeysAreTheText)
{
    ShowAssigned();
    const ui::THelpContext& context = o11->HelpContext;
    struct TCase {
        QString key;
        QString text;
    } cases[] = {
        {QStringLiteral("O11"), TextO11.leftJustified(80)},
        {QStringLiteral("A"), TextA.leftJustified(80)},  // looked up as "A" and two blanks
        {QStringLiteral("O1"), QString()},               // no prefix match
        {QStringLiteral("ZZZ"), QString()},
        {QStringLiteral("Celá věta"), QStringLiteral("Celá věta")},
    };
    // Found texts come back padded to the 80-byte record width, and HelpLineText keeps the plain
    // hyphen, unlike the text the bar gets below.
    for (const TCase& c : cases)
        EXPECT_EQ(ui::HelpLineText(c.key, context), c.text) << c.key;
}

TEST_F(HelpLinesTest, AFileOpenForReadingOnlyAnswersToo)
{
    // the program opens the shipped file for reading: the lines must show all the same
    base::Delswap(key);
    file.Close();
    // Reopening with shared read access shows that lookups work on a file opened only for reading.
    base::OpenKeyedFile85(file, key, dir.File(QStringLiteral("MVQuelo.hlw")), base::FileModeSharedRead);
    ASSERT_EQ(file.Handle().Access(), platform::TAccess::Read);
    ShowAssigned();
    EXPECT_EQ(ui::HelpLineText(QStringLiteral("O11"), o11->HelpContext), TextO11.leftJustified(80));
    // Focusing a first makes the following setFocus on o11 send a fresh focus-in.
    a->setFocus();
    o11->setFocus();
    EXPECT_EQ(bar->HelpText(), base::TypographyDashes(TextO11).leftJustified(80));
}

TEST_F(HelpLinesTest, TheFocusedFieldShowsItsLineInTheStatusBar)
{
    ShowAssigned();
    EXPECT_EQ(o11->HelpContext.HelpTarget, bar) << "controls inside a panel get the context too";
    EXPECT_EQ(panel->HelpContext.HelpTarget, bar);

    a->setFocus();
    EXPECT_EQ(bar->HelpText(), TextA.leftJustified(80));
    o11->setFocus();
    EXPECT_EQ(bar->HelpText(), base::TypographyDashes(TextO11).leftJustified(80));
    sentence->setFocus();
    EXPECT_EQ(bar->HelpText(), QStringLiteral("Dlouhá nápověda – přímo v textu")) << "with the en dash";

    // a closed file leaves short keys empty, long ones still show
    file.Close();
    a->setFocus();
    EXPECT_EQ(bar->HelpText(), QString());
    sentence->setFocus();
    EXPECT_EQ(bar->HelpText(), QStringLiteral("Dlouhá nápověda – přímo v textu"));

    // In simple-panel mode the line goes to SimpleText, and OnShowHelp can change it before it is
    // shown; here it appends an exclamation mark.
    bar->SetSimplePanel(true);
    sentence->OnShowHelp = [](QObject*, QString& help) { help += QStringLiteral("!"); };
    form.ShowControlHelp(sentence); // as on the form's activation
    EXPECT_EQ(bar->SimpleText(), QStringLiteral("Dlouhá nápověda – přímo v textu!"));
}

TEST_F(HelpLinesTest, TwoMouseMovesAfterAFocusChangeAreSkipped)
{
    ShowAssigned();
    o11->setFocus();
    const QString focused = bar->HelpText();
    // The first two hover calls after a focus change are ignored, so the bar keeps the focused
    // field's line until the third call.
    ui::ShowHoverHelpLine(*a, a);
    ui::ShowHoverHelpLine(*sentence, sentence);
    EXPECT_EQ(bar->HelpText(), focused);
    ui::ShowHoverHelpLine(*a, a);
    EXPECT_EQ(bar->HelpText(), TextA.leftJustified(80));
}

TEST_F(HelpLinesTest, AFormAssignedBeforeTheFileWasLoadedShowsNothing)
{
    base::TKeyedFile notLoaded;
    // An unloaded keyed file leaves the context unset, so even the sentence key shows nothing.
    ui::AssignHelpContext(&form, &file, &notLoaded, bar);
    Show();
    sentence->setFocus();
    o11->setFocus();
    EXPECT_EQ(bar->HelpText(), QString());
    EXPECT_EQ(o11->HelpContext.HelpTarget, nullptr);
}

} // namespace
