/*
 * Checks the code-page conversion names and the prompt that asks which conversion to use. The name
 * table is compared entry by entry. The prompt is then run through the real letter prompt, with
 * keys typed once its modal window shows. The scripted UI counts open help panels, so each prompt
 * test also checks that the panel listing the choices is closed again after the prompt returns, is
 * cancelled or throws. One test swaps the prompt hook for one that throws, so it can see the
 * question text the hook is given.
 */
#include "browse/RaCodePageNames.h"

#include "base/RaCommon.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "ui/ModalHelper.h"
#include "ui/RaCombo.h"
#include "ui/RaPrompt.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using testing_support::OnModal;

namespace {

TEST(CodePagePromptTest, NamesOfTheConversions)
{
    // Indexed by conversion value 0 to 9; a value outside that range, such as 12 below, falls back
    // to the first name.
    const char* names[] = {
        "bez konverze v CP 1250",
        "odstranění diakritiky Kamenických",
        "odstranění diakritiky Latin2",
        "Kamenických -> Latin2",
        "Latin2 -> Kamenických",
        "Kamenických -> Windows CP 1250",
        "Latin2 -> Windows CP 1250",
        "Windows CP 1250 -> Kamenických",
        "Windows CP 1250 -> Latin2",
        "odstranění diakritiky Windows CP 1250",
    };
    for (int value = 0; value < 10; ++value)
        EXPECT_EQ(browse::CodePageConversionName(value), QString::fromUtf8(names[value])) << value;
    EXPECT_EQ(browse::CodePageConversionName(12), QStringLiteral("bez konverze v CP 1250"));
}

// What one prompt run yielded: the returned conversion, plus the question and starting answer read
// from the form while it was modal.
struct TPromptRun {
    int result = -1;
    QString question;
    QString startAnswer;
};

// Runs the prompt with the real letter prompt, typing keys once it shows.
TPromptRun RunPrompt(int current, const QString& subject, const std::vector<Qt::Key>& keys,
                     testing_support::TScriptedUi& ui, int& openPanelsDuringPrompt)
{
    TPromptRun run;
    ui::TAskForm& form = ui::AskForm();
    // The callback fires when the modal prompt appears, so the texts and the panel count are read
    // while the panel is still open, before the typed keys end the prompt.
    OnModal([&](QWidget*) {
        run.question = form.OznText->text();
        run.startAnswer = form.AskText->Text();
        openPanelsDuringPrompt = ui.openPanels;
        for (Qt::Key key : keys)
            QTest::keyClick(form.AskText, key);
    });
    run.result = browse::AskCodePageConversion(quint8(current), subject);
    return run;
}

TEST(CodePagePromptTest, TheChosenConversionIsTakenAndThePanelListsTheChoices)
{
    testing_support::TScriptedUi ui;
    int openDuring = 0;
    // Starting at 0 and typing 8 returns 8; the panel lists only the offered values 0, 7, 8 and 9,
    // in two parts joined by '|'.
    const TPromptRun run = RunPrompt(0, QStringLiteral("export do DBF"), {Qt::Key_8}, ui, openDuring);
    EXPECT_EQ(run.result, 8);
    EXPECT_FALSE(base::PromptCancelled);
    EXPECT_TRUE(run.question.startsWith(QStringLiteral("Zadejte typ konverze pro export do DBF "))) << run.question;
    EXPECT_EQ(run.startAnswer, QStringLiteral("0"));
    ASSERT_EQ(ui.panelsShown.size(), 1);
    EXPECT_EQ(ui.panelsShown.front(),
              base::TypographyDashes(QStringLiteral("0 - bez konverze v CP 1250\r7 - Windows CP 1250 -> Kamenických"))
                      
                  + "|"
                  + base::TypographyDashes(
                        QStringLiteral("8 - Windows CP 1250 -> Latin2\r9 - odstranění diakritiky Windows CP 1250"))
                        );
    EXPECT_EQ(openDuring, 1);
    EXPECT_EQ(ui.openPanels, 0);
}

TEST(CodePagePromptTest, EnterKeepsTheOfferedValue)
{
    testing_support::TScriptedUi ui;
    int openDuring = 0;
    EXPECT_EQ(RunPrompt(8, QStringLiteral("export"), {Qt::Key_Return}, ui, openDuring).result, 8);
    EXPECT_EQ(ui.openPanels, 0);
}

TEST(CodePagePromptTest, ACancelledPromptKeepsAValueThatIsNotOffered)
{
    testing_support::TScriptedUi ui;
    int openDuring = 0;
    // 5 is not among the offered values, yet Escape leaves it as the result and sets the cancel
    // flag.
    const TPromptRun run = RunPrompt(5, QStringLiteral("export"), {Qt::Key_Escape}, ui, openDuring);
    EXPECT_EQ(run.startAnswer, QStringLiteral("5"));
    EXPECT_EQ(run.result, 5);
    EXPECT_TRUE(base::PromptCancelled);
    EXPECT_EQ(ui.openPanels, 0);
}

TEST(CodePagePromptTest, ThePanelClosesWhenThePromptRaises)
{
    testing_support::TScriptedUi ui;
    // Holds the prompt hook so it is put back when the test ends.
    testing_support::TRestore<decltype(browse::CodePageChoicePrompt)> prompt(browse::CodePageChoicePrompt);
    QString asked;
    browse::CodePageChoicePrompt = [&](const QString& question, const QString&, QChar&) -> int {
        asked = question;
        throw std::runtime_error("prompt failed");
    };
    // A 100-character subject is cut to 82 before the question is built, and the open panel must
    // still be closed although the prompt throws.
    EXPECT_THROW(browse::AskCodePageConversion(12, QString(100, QLatin1Char('x'))), std::runtime_error);
    EXPECT_EQ(ui.openPanels, 0);
    EXPECT_EQ(asked, QStringLiteral("Zadejte typ konverze pro ") + QString(82, QLatin1Char('x')) + QLatin1Char(' '))
        << "the subject is cut to 82 characters";
}

} // namespace
