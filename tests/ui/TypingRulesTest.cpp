// What every entry control does alike with text that does not come as a
// plain key: input-method text (dead keys, compose), the exit check that a
// click must not bypass, and the caret of the overwrite mode.
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"

#include "FormFixture.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "ui/RaForm.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace ui;

namespace {

// InsertMode is a global that the tests switch between rows; the fixture builds a fresh form per
// test and counts the controls placed on it so that Show can size the form.
struct TypingRulesTest : ::testing::Test {
    testing_support::TScriptedUi ui;
    testing_support::TRestore<bool> insertMode{InsertMode};
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();
    int rows = 0;

    // Every test starts in insert mode, whatever an earlier test left, because the expected texts
    // below depend on the mode.
    TypingRulesTest() { InsertMode = true; }

    template <typename T> T* Place(T* control, const QString& name)
    {
        control->setObjectName(name);
        // Controls are stacked 40 pixels apart: the first at y 10, the second at 50, the third at
        // 90, each 30 high.
        control->setGeometry(10, 10 + 40 * rows++, 200, 30);
        return control;
    }
    TRaEdit* Edit(const QString& name, TTypEdit kind = teString, int width = 10)
    {
        auto* edit = Place(new TRaEdit(form.get()), name);
        edit->SetTypEdit(kind);
        edit->SetMaxLength(width);
        return edit;
    }
    // The form is 60 pixels plus 40 per control high. With two controls that is 140, so the second
    // control, which ends at 80, stays inside.
    void Show() { testing_support::ShowActive(*form, {300, 60 + 40 * rows}); }
    // Text committed by the input method to the focused control, as a dead
    // key or a compose sequence delivers it.
    static void Commit(const QString& text, const QString& preedit = QString())
    {
        // The first argument is the preedit, the pending text that is not yet committed, such as
        // an accent waiting for its letter; no attributes are given.
        QInputMethodEvent e(preedit, {});
        e.setCommitString(text);
        // The event goes to whatever holds input focus, so each test focuses its control before
        // committing.
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &e);
    }
};

} // namespace

// Each row sets up the one field afresh and commits its text. The "full field" row shows insert
// mode on a full field: with width 3, "abc" and the caret at 0, committing "ď" gives "ďab",
// because the c is pushed out. The "length limit" row keeps only the first three of four committed
// letters.
TEST_F(TypingRulesTest, InputMethodTextFollowsTheEntryFieldsRules)
{
    struct Row {
        const char* what;
        TTypEdit kind;
        int width;
        bool insert;
        const char* start;
        int caret;
        const char* committed;
        const char* expected;
    } rows[] = {
        {"digits only", teDigits, 5, true, "1", 1, "ň2", "12"},
        {"full field drops its last character", teString, 3, true, "abc", 0, "ď", "ďab"},
        {"length limit", teString, 3, true, "", 0, "ňťďó", "ňťď"},
        {"overwrite mode", teString, 5, false, "abc", 1, "Ť", "aŤc"},
        {"decimal comma", teExtended, 6, true, "", 0, "1,5", "1.5"},
    };
    TRaEdit* edit = Edit(QStringLiteral("E"));
    Show();
    for (const Row& r : rows) {
        // Mode, kind, width, text and caret are all reset per row, so no row depends on the one
        // before it.
        InsertMode = r.insert;
        edit->SetTypEdit(r.kind);
        edit->SetMaxLength(r.width);
        edit->setText(QString::fromUtf8(r.start));
        edit->setFocus();
        // Without a selection, the commit goes in at the caret instead of replacing selected text.
        edit->deselect();
        edit->setCursorPosition(r.caret);
        Commit(QString::fromUtf8(r.committed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(r.expected)) << r.what;
    }
}

TEST_F(TypingRulesTest, InputMethodPreeditShowsNothingOfItsOwnAndTheKeyCatchSeesCommittedLetters)
{
    TRaEdit* edit = Edit(QStringLiteral("E"));
    QString caught;
    edit->OnKeyCatch = [&](QObject*, TKeyRecord& key, bool&) { caught += QChar(key.Key); };
    Show();
    edit->setFocus();
    // A preedit alone must leave the text empty; only committed text reaches the field.
    Commit(QString(), QStringLiteral("ˇ")); // the dead key waits for its letter
    EXPECT_EQ(edit->text(), QString());
    Commit(QStringLiteral("č"));
    Commit(QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QStringLiteral("ča"));
    // Only "a" reaches the key catch, as the key code 'A'; the committed "č" bypasses it.
    EXPECT_EQ(caught, QStringLiteral("A")) << "a letter with a key code passes the key catch as a typed one";
}

TEST_F(TypingRulesTest, InputMethodTextInAnUpperCaseComboBox)
{
    auto* combo = Place(new TRComboBox(form.get()), QStringLiteral("C"));
    combo->SetCharCase(ecUpperCase);
    combo->SetMaxLength(4);
    Show();
    combo->setFocus();
    // "ab" is typed as real keys and shown upper case; the committed "ňé" then fills the width of
    // 4 as "ABŇÉ".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    Commit(QStringLiteral("ňé"));
    EXPECT_EQ(combo->Text(), QStringLiteral("ABŇÉ"));
    combo->lineEdit()->setCursorPosition(1);
    // With the caret after "A" the field is full, so "Ř" goes in and the last "É" is dropped.
    Commit(QStringLiteral("ř"));
    EXPECT_EQ(combo->Text(), QStringLiteral("AŘBŇ")) << "a full field drops its last character";
}

TEST_F(TypingRulesTest, InputMethodTextKeepsTheMemosLineLength)
{
    auto* memo = Place(new TRMemo(form.get()), QStringLiteral("M"));
    memo->resize(300, 150);
    memo->SetWordWrap(false);
    memo->MaxLinLen = 5;
    memo->MaxLines = 2;
    Show();
    memo->setFocus();
    // The 13 letters fill line one with five ň and line two with five ť; the three ď have no third
    // line to go to and are lost.
    Commit(QStringLiteral("ňňňňňťťťťťďďď"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("ňňňňň\nťťťťť"))
        << "the sixth character starts a new line; no line beyond the limit";
}

TEST_F(TypingRulesTest, AClickCannotBypassARefusedExit)
{
    TRaEdit* a = Edit(QStringLiteral("A"));
    TRaEdit* b = Edit(QStringLiteral("B"));
    auto* combo = Place(new TRComboBox(form.get()), QStringLiteral("C"));
    TRaEdit* d = Edit(QStringLiteral("D"));
    int vetoes = 0;
    const TOnBfExitEvent veto = [&](QObject*, TKeyRecord&, bool& noExit) {
        ++vetoes;
        noExit = true;
    };
    a->OnBeforeExit = veto;
    combo->OnBeforeExit = veto;
    combo->SetText(QStringLiteral("x")); // Enter in an empty combo box opens its list
    Show();

    // In each pair, the first control holds the focus and refuses to be left, and the second is
    // clicked while it does.
    const std::pair<QWidget*, QWidget*> rows[] = {{a, b}, {combo, d}};
    for (const auto& [control, clicked] : rows) {
        vetoes = 0;
        control->setFocus();
        // Enter tries to leave the control, so the veto runs once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(vetoes, 1);
        QTest::mouseClick(clicked, Qt::LeftButton);
        EXPECT_EQ(vetoes, 2) << control->objectName() << ": the click asks OnBeforeExit again";
        // A combo box's focus may sit in a child editor, hence the ancestor check.
        EXPECT_TRUE(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
            << control->objectName() << " keeps the focus";
        // This removes A's veto after the first row, so that moving the focus from A to the combo
        // box on the second row meets no refusal and adds no count.
        a->OnBeforeExit = {};
    }
}

TEST_F(TypingRulesTest, OverwriteModeShowsABlockCaretInEntryFieldsAndComboBoxes)
{
    TRaEdit* edit = Edit(QStringLiteral("E"));
    auto* combo = Place(new TRComboBox(form.get()), QStringLiteral("C"));
    Show();
    // The edit is its own line editor; the combo box paints through its inner line edit, while the
    // focus is given to the combo box itself.
    for (QLineEdit* editor : {static_cast<QLineEdit*>(edit), combo->lineEdit()}) {
        QWidget* control = editor == edit ? static_cast<QWidget*>(edit) : combo;
        // With wide letters and the caret at 1, the block covers the second M.
        editor->setText(QStringLiteral("MMMM"));
        control->setFocus();
        editor->deselect();
        editor->setCursorPosition(1);
        // the pixels that differ between the insert and the overwrite mode
        auto changedPixels = [&] {
            InsertMode = true;
            editor->update();
            const QImage insert = editor->grab().toImage();
            InsertMode = false;
            editor->update();
            const QImage overwrite = editor->grab().toImage();
            int changed = 0;
            for (int y = 0; y < insert.height(); ++y)
                for (int x = 0; x < insert.width(); ++x)
                    if (insert.pixel(x, y) != overwrite.pixel(x, y))
                        ++changed;
            return changed;
        };
        int width = 0, height = 0;
        InsertMode = false;
        // ModeCaretWidth fills the caret height into height. A block wider than 2 pixels shows
        // that overwrite mode does not draw a thin line caret.
        const int blockWidth = ModeCaretWidth(editor->font(), false, width, height);
        ASSERT_GT(blockWidth, 2);
        // More than half of the block's area must change. For example, a block 7 wide and 14 high
        // needs over 49 changed pixels.
        EXPECT_GT(changedPixels(), blockWidth * height / 2)
            << control->objectName() << ": the character at the caret is shown inverted";
        control->clearFocus();
        // Without the focus, both modes paint the same image.
        EXPECT_EQ(changedPixels(), 0) << control->objectName() << ": no caret without the focus";
    }
}
