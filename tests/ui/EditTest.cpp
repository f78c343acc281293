/*
 * Tests TRaEdit entry fields on a form. It covers focus moves by Enter, DirEnter and StopDown, the
 * outcomes of OnBeforeExit, insert and overwrite typing, and binding to byte records for dates,
 * times and numbers with checks on leaving. It also covers Ctrl+R, F8, paste cleaning on every
 * input path, refusal of characters that code page 1250 cannot hold, and barcode reading. The
 * fixture stacks fields 30 px apart in creation order and sizes the form to fit. It also forces
 * the shared InsertMode on, and QScopedValueRollback restores it when the test ends. Messages land
 * in the scripted UI's boxes.
 */
#include "ui/RaEdit.h"

#include "FormFixture.h"
#include "base/RaCommon.h"
#include "support/ScriptedUi.h"
#include "ui/RaForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ui;

namespace {

struct EditTest : ::testing::Test {
    testing_support::TScriptedUi ui;
    std::unique_ptr<TRForm> form = std::make_unique<TRForm>();
    // InsertMode is shared by every field, so a test that toggles it must not leak the change into
    // the next test.
    QScopedValueRollback<bool> insertMode{InsertMode, true};
    // Gives each field its row and the form its height: with three fields, the last sits at y 70
    // and the form is 130 high.
    int fields = 0;

    // A field under the ones before it.
    TRaEdit* Add(const QString& name, TTypEdit kind = teString, int width = 10)
    {
        auto* edit = new TRaEdit(form.get(), name);
        edit->SetTypEdit(kind);
        // Only strings, or an explicit width, set the length, so other kinds keep the width they
        // already have.
        if (kind == teString || width != 10)
            edit->SetMaxLength(width);
        edit->setGeometry(10, 10 + 30 * fields++, 150, 24);
        return edit;
    }
    void Show() { testing_support::ShowActive(*form, {300, 40 + 30 * fields}); }
    static QString Focused() { return testing_support::FocusedName(); }
    // Focuses the field with the caret at a column and nothing selected.
    static void Enter(TRaEdit* edit, int caret = 0)
    {
        edit->SetFocus();
        // Deselecting keeps the next typed key from replacing a selection that focusing may have
        // made.
        edit->deselect();
        edit->setCursorPosition(caret);
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // A point of the field where a click or a drop lands at the column.
    static QPoint PointAtColumn(TRaEdit* edit, int column)
    {
        // Scans left to right and returns the first x whose caret position is the column, on the
        // field's middle line.
        for (int x = 0; x < edit->width(); ++x)
            if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == column)
                return QPoint(x, edit->height() / 2);
        ADD_FAILURE() << "no point at column " << column;
        return {};
    }
    // Replaces the whole text as an operator would.
    static void Retype(TRaEdit* edit, const QString& text)
    {
        // Selecting everything first makes the typed text replace the whole content.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

} // namespace

TEST_F(EditTest, EnterFollowsDirEnterPastADisabledFieldAndStopDownKeepsTheKey)
{
    TRaEdit* a = Add(QStringLiteral("A"));
    TRaEdit* b = Add(QStringLiteral("B"));
    TRaEdit* c = Add(QStringLiteral("C"));
    TRaEdit* d = Add(QStringLiteral("D"));
    // The list is tried in order. B is disabled, so Enter from A lands on C.
    a->DirEnter = QStringLiteral("B,C");
    b->setEnabled(false);
    d->StopDown = true;
    int formKeys = 0;
    // Counts keys that reach the form, to show that handled keys stop at the field.
    form->OnKeyDown = [&](TKeyRecord&) { ++formKeys; };
    Show();

    Enter(a);
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), QStringLiteral("C")) << "B is disabled";
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), QStringLiteral("D")) << "no list: the next field";
    Press(Qt::Key_Return);
    EXPECT_EQ(Focused(), QStringLiteral("D")) << "StopDown without a list";
    EXPECT_EQ(formKeys, 0) << "handled keys are swallowed";
    Q_UNUSED(c);
}

TEST_F(EditTest, OnBeforeExitOutcomes)
{
    struct Row {
        const char* what;
        std::function<void(TKeyRecord&, bool&)> handler;
        const char* focus;
        int keyCatches;
    } rows[] = {
        {"untouched", [](TKeyRecord&, bool&) {}, "C", 2},
        {"key consumed", [](TKeyRecord& key, bool&) { key.Key = 0; }, "B", 2},
        {"no exit", [](TKeyRecord&, bool& noExit) { noExit = true; }, "B", 1},
        {"Enter becomes Up", [](TKeyRecord& key, bool&) { key.Key = VK_UP; }, "A", 2},
    };
    Add(QStringLiteral("A"));
    TRaEdit* b = Add(QStringLiteral("B"));
    Add(QStringLiteral("C"));
    Show();
    // Each row replaces B's handlers and presses Enter once from B. An untouched key moves to C
    // and is caught twice, before and after OnBeforeExit. Setting noExit stops it after one catch.
    for (const Row& r : rows) {
        int catches = 0;
        // Reset per row. Captured by reference, which is valid because Press completes within the
        // iteration.
        b->OnKeyCatch = [&](QObject*, TKeyRecord&, bool&) { ++catches; };
        b->OnBeforeExit = [&](QObject*, TKeyRecord& key, bool& noExit) { r.handler(key, noExit); };
        Enter(b);
        Press(Qt::Key_Return);
        EXPECT_EQ(Focused(), QString::fromLatin1(r.focus)) << r.what;
        EXPECT_EQ(catches, r.keyCatches) << r.what << ": the key is looked at again after OnBeforeExit";
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(EditTest, InsertAndOverwrite)
{
    struct Row {
        bool insert;
        int width;
        int caret;
        const char* expected;
    } rows[] = {
        {false, 10, 0, "xbc"}, // overwrite replaces the character at the caret
        {false, 10, 3, "abcx"},
        {true, 10, 0, "xabc"},
        {true, 3, 0, "xab"}, // a full field drops its last character
        {true, 3, 3, "abc"}, // nothing goes in at the end of a full field
    };
    TRaEdit* edit = Add(QStringLiteral("E"));
    Show();
    for (const Row& r : rows) {
        InsertMode = r.insert;
        // The width is set before the text, so "abc" fits every row's width.
        edit->SetMaxLength(r.width);
        edit->SetText(QStringLiteral("abc"));
        Enter(edit, r.caret);
        QTest::keyClick(edit, Qt::Key_X);
        EXPECT_EQ(edit->Text(), QString::fromLatin1(r.expected)) << r.insert << " " << r.width << " " << r.caret;
    }
    InsertMode = true;
    // The caret widens once overwrite is on, which is the visible sign of the mode.
    Press(Qt::Key_Insert);
    EXPECT_FALSE(InsertMode) << "Insert toggles the shared mode";
    EXPECT_GT(edit->CaretWidth(), 1) << "a block caret in overwrite mode";
}

TEST_F(EditTest, BoundDateOfSixCharactersIsStoredCompactAndShownWithDots)
{
    QByteArray record("AB010124XY");
    TRaEdit* date = Add(QStringLiteral("Datum"), teDatum);
    Add(QStringLiteral("Dalsi"));
    // Binds bytes 2 to 7 of the record, leaving AB and XY untouched. The shown length grows to 8
    // for the two dots.
    date->BindVariable(record, 2, 6);
    EXPECT_EQ(date->MaxLength(), 8);
    EXPECT_EQ(date->Text(), QStringLiteral("01.01.24"));
    Show();

    Enter(date);
    Retype(date, QStringLiteral("15.03.24"));
    Press(Qt::Key_Return);
    EXPECT_EQ(record, QByteArray("AB150324XY"));
    EXPECT_EQ(Focused(), QStringLiteral("Dalsi"));

    // A blank record shows eight blanks, and Enter accepts it without rewriting anything.
    record = "AB      XY";
    date->LoadFromVariable();
    EXPECT_EQ(date->Text(), QStringLiteral("        ")) << "blanks in place of the dots";
    Enter(date);
    Press(Qt::Key_Return);
    EXPECT_EQ(record, QByteArray("AB      XY")) << "a blank date is valid";

    char time[4] = {'0', '9', '3', '0'};
    TRaEdit* cas = Add(QStringLiteral("Cas"), teCas);
    // Four time bytes are shown as 09:30 with a length of 5, and stored back without the colon.
    cas->BindVariable(time, 4);
    EXPECT_EQ(cas->Text(), QStringLiteral("09:30"));
    EXPECT_EQ(cas->MaxLength(), 5);
    // Added after Show, so it must be shown explicitly.
    cas->show();
    Enter(cas);
    Retype(cas, QStringLiteral("17:45"));
    Press(Qt::Key_Return);
    EXPECT_EQ(QByteArray(time, 4), QByteArray("1745"));
    EXPECT_TRUE(ui.boxes.empty());
}

// A refused text keeps the focus with one message, and never reaches the
// record: the record keeps its last accepted value.
TEST_F(EditTest, InvalidWholeNumberKeepsTheFocusAndTheRecord)
{
    // 70000 exceeds the teWord range 0-65535, and "1x" is no number. Both must be refused.
    struct Row {
        TTypEdit kind;
        const char* typed;
        const char* message;
    } rows[] = {
        {teWord, "70000", "Číslo smí být v rozsahu: 0-65535"},
        {teInteger, "1x", "Máte špatně napsané číslo!"},
    };
    TRaEdit* number = Add(QStringLiteral("Cislo"));
    TRaEdit* next = Add(QStringLiteral("Dalsi"));
    Show();
    for (const Row& r : rows) {
        // Cleared per row, because the box counts below are absolute.
        ui.boxes.clear();
        // A fresh five-byte record per row holds "  123", right-aligned.
        char record[5] = {' ', ' ', '1', '2', '3'};
        number->SetTypEdit(r.kind);
        number->BindVariable(record, 5);
        Enter(number);
        Retype(number, QString::fromLatin1(r.typed));
        Press(Qt::Key_Return);
        EXPECT_EQ(Focused(), QStringLiteral("Cislo")) << r.typed;
        ASSERT_EQ(ui.boxes.size(), 1u) << r.typed;
        EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
        EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8(r.message));
        EXPECT_EQ(QByteArray(record, 5), QByteArray("  123")) << "the raw text stays out of the record";

        next->setFocus(); // leaving by any means checks as well
        EXPECT_EQ(Focused(), QStringLiteral("Cislo")) << r.typed;
        EXPECT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(QByteArray(record, 5), QByteArray("  123"));

        Retype(number, QStringLiteral("456"));
        // 456 is accepted and stored right-aligned as "  456".
        Press(Qt::Key_Return);
        EXPECT_EQ(QByteArray(record, 5), QByteArray("  456"));
        EXPECT_EQ(Focused(), QStringLiteral("Dalsi"));
        // The record is local to this iteration, so the field is unbound before the array goes out
        // of scope.
        number->Unbind();
    }
}

TEST_F(EditTest, CtrlRBringsBackTheEntryTextAlsoInTheRecord)
{
    // The entry text is "Alfa" padded to the six bound bytes, which is what Ctrl+R brings back.
    char record[6] = {'A', 'l', 'f', 'a', ' ', ' '};
    TRaEdit* edit = Add(QStringLiteral("Jmeno"));
    edit->BindVariable(record, 6);
    Show();
    Enter(edit);
    Retype(edit, QStringLiteral("Beta"));
    edit->SetText(QStringLiteral("Gama")); // code writes the record at once
    EXPECT_EQ(QByteArray(record, 6), QByteArray("Gama  "));
    Press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("Alfa  "));
    EXPECT_EQ(QByteArray(record, 6), QByteArray("Alfa  "));
}

TEST_F(EditTest, F8FillsTodayAndMovesOn)
{
    TRaEdit* date = Add(QStringLiteral("Datum"), teDatum);
    Add(QStringLiteral("Dalsi"));
    Show();
    Enter(date);
    Press(Qt::Key_F8);
    // F8 in a date field fills in base::TodayText and then moves to the next field.
    EXPECT_EQ(date->Text(), base::TodayText());
    EXPECT_EQ(Focused(), QStringLiteral("Dalsi"));
}

TEST_F(EditTest, PasteLandsAtTheCaretColumnCleanedOnEveryRoad)
{
    struct Road {
        const char* name;
        std::function<void(TRaEdit*)> paste;
    } roads[] = {
        {"Ctrl+V", [](TRaEdit* e) { QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](TRaEdit* e) {
             // StopKey is turned off only around this key and restored right after, so later roads
             // see it on.
             e->StopKey = false;
             QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
             e->StopKey = true;
         }},
        {"context menu", [](TRaEdit* e) {
             std::unique_ptr<QMenu> menu(e->CreateContextMenu());
             auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
             ASSERT_NE(paste, nullptr);
             paste->trigger();
         }},
        {"drop", [](TRaEdit* e) {
             QMimeData data;
             data.setText(QGuiApplication::clipboard()->text());
             const QPoint at = PointAtColumn(e, 5);
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(e, &enter);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(e, &drop);
         }},
        {"middle click", [](TRaEdit* e) {
             // The middle click pastes from the selection clipboard, so the same text is copied
             // there first.
             QGuiApplication::clipboard()->setText(QGuiApplication::clipboard()->text(), QClipboard::Selection);
             QTest::mouseClick(e, Qt::MiddleButton, Qt::NoModifier, PointAtColumn(e, 5));
         }},
    };
    TRaEdit* edit = Add(QStringLiteral("Poznamka"), teString, 20);
    Show();
    for (const Road& road : roads) {
        // Platforms without a selection clipboard skip only this road.
        if (QByteArray(road.name) == "middle click" && !QGuiApplication::clipboard()->supportsSelection())
            continue; // no selection clipboard on this platform
        // The tab and no-break space must come out as spaces, and „ and “ as plain quotes,
        // whatever road the paste takes.
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\u00A0\u201Ez\u201C"));
        // Reset per road, so each paste starts from "ab" plus blanks with the caret at column 5.
        edit->SetText(QStringLiteral("ab        "));
        Enter(edit, 5);
        road.paste(edit);
        EXPECT_EQ(edit->Text(), QStringLiteral("ab   x y \"z\"")) << road.name;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(EditTest, CharactersCodePage1250CannotHoldAreRefused)
{
    TRaEdit* edit = Add(QStringLiteral("Nazev"));
    Show();
    edit->SetText(QStringLiteral("ab"));
    Enter(edit, 2);
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("Ω"), Qt::NoModifier);
    // A paste holding one refused character is refused whole: even 'c' does not go in, and the
    // text stays "ab".
    edit->PasteText(QStringLiteral("cΩ"));
    EXPECT_EQ(edit->Text(), QStringLiteral("ab"));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Znak „Ω“ nelze uložit v kódové stránce 1250!"));
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("ř"), Qt::NoModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("abř"));
}

TEST_F(EditTest, BarcodeReaderDeliversDigitsWithoutTouchingTheText)
{
    TRaEdit* edit = Add(QStringLiteral("Kod"));
    QStringList codes;
    edit->OnCtecka = [&](QObject*, const QString& code) { codes << code; };
    Show();
    Enter(edit);
    const auto type = [edit](const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    };
    // Ctrl+B starts a reading and Ctrl+C ends it. The typed characters go to OnCtecka, where the
    // test expects "1234" padded with blanks, and the field's text stays empty.
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    type(QStringLiteral("+ěšč"));
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(codes, QStringList{QStringLiteral("1234         ")});
    EXPECT_TRUE(edit->Text().isEmpty());

    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    type(QStringLiteral("12"));
    // Esc cancels the reading, so the later Ctrl+C delivers no second code.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->ReadingBarcode()) << "Esc ends the reading";
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(codes.size(), 1);
}
