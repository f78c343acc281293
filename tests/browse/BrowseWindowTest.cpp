// The browse window around the grid: key order and file order, detail
// panels, caption, status panels, buttons and the sums bar.
#include "BrowseFixture.h"

#include "base/RaKey.h"
#include "base/RaSettings.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"

#include <QApplication>
#include <QDir>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TBrowseFixture;

namespace {

void Key(TBrowForm& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&form.Grid(), Qt::Key(key), modifiers);
}

// The fixture with a key over the name.
struct TKeyedBrowse {
    TBrowseFixture f{TBrowseFixture::FourNames()};
    base::TKeyedFile key;
    QString savedSwap = base::EngineSwapDir;

    TKeyedBrowse()
    {
        QDir(f.dir.Path()).mkpath(QStringLiteral("swap"));
        base::EngineSwapDir = f.dir.Path() + QStringLiteral("swap/");
        base::LoadKey(f.file, key, 1, 10, 0, 0);
        f.header->Key = &key;
        f.header->DataFile = nullptr;
        f.header->SOR = true;
    }
    ~TKeyedBrowse()
    {
        base::Delswap(key);
        base::EngineSwapDir = savedSwap;
    }
};

} // namespace

// Four names; in key order CYRIL is row 3. F9 switches to file order, where CYRIL is record 3, so
// the row stays 3, and a second F9 switches back. Return writes the record number, not the
// position in the key. Status panel 2 names the order in use.
TEST(BrowseWindow, KeyOrderChoosesByRecordNumberAndF9SwitchesOrder)
{
    TKeyedBrowse k;
    qint32 recordNo = 0;
    QStringList captions;
    int rowAfterF9 = 0;
    const bool chosen = k.f.Run(recordNo, [&](TBrowForm& form) {
        captions << form.StatusText(2);
        QTest::keyClick(&form.Grid(), Qt::Key_C, Qt::NoModifier); // CYRIL: third in key order
        EXPECT_EQ(form.Grid().Row(), 3);
        Key(form, Qt::Key_F9);
        captions << form.StatusText(2);
        rowAfterF9 = form.Grid().Row();
        Key(form, Qt::Key_F9);
        captions << form.StatusText(2);
        Key(form, Qt::Key_Return);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(recordNo, 3) << "the record number, not the key position";
    EXPECT_EQ(rowAfterF9, 3) << "CYRIL is record 3 in file order too";
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Třídění dle \"Jméno\" vzestupně"),
                                     QStringLiteral("Výpis nesetříděně"),
                                     QStringLiteral("Třídění dle \"Jméno\" vzestupně")}));
    EXPECT_EQ(k.f.record, TBrowseFixture::Record("CYRIL", "Kolin"));
}

// Record 4 is BEDRICH, which is second by name, so the window opens on row 2. Esc leaves recordNo
// as it was.
TEST(BrowseWindow, KeyOrderStartsAtTheCallersRecord)
{
    TKeyedBrowse k;
    qint32 recordNo = 4; // BEDRICH: second in key order
    int row = 0;
    k.f.Run(recordNo, [&](TBrowForm& form) {
        row = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(row, 2);
    EXPECT_EQ(recordNo, 4);
}

// Three panels are registered. Ctrl+Tab steps through 1, 2, 3, then 0 (no panel), then 1 again.
// Panel 1 binds `bound` with length 20, and on close it holds the current row's record, which is
// ADAM at record 2.
TEST(BrowseWindow, CtrlTabCyclesTheDetailPanels)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    QWidget owner;
    std::vector<std::unique_ptr<TRBrowPan>> panels;
    for (int i = 1; i <= 3; ++i) {
        panels.push_back(std::make_unique<TRBrowPan>(&owner));
        panels.back()->setObjectName(QStringLiteral("pan%1").arg(i));
        panels.back()->resize(200, 40);
        f.source.AddDetailPanel(panels.back().get());
    }
    QByteArray bound;
    panels[0]->SetOnIniBDat([&](QObject*, QByteArray*& variable, int& length) {
        variable = &bound;
        length = 20;
    });
    std::vector<int> active;
    QStringList hints;
    qint32 recordNo = 2;
    f.Run(recordNo, [&](TBrowForm& form) {
        for (int i = 0; i < 5; ++i) {
            Key(form, Qt::Key_Tab, Qt::ControlModifier);
            active.push_back(form.Grid().ActiveDetailPanel());
        }
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(active, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_EQ(bound, TBrowseFixture::Record("ADAM", "Praha")) << "the panel's variable follows the row";
    EXPECT_EQ(panels[0]->parentWidget(), &owner) << "panels go back at closing";
}

// Insert marks ADAM (row 1) and moves down, then "C" goes to CYRIL (row 3). In descending order
// ADAM becomes row 4, DAVID heads the list and CYRIL is row 2. Reversing again returns CYRIL to
// row 3 and ADAM to row 1. In file order Ctrl+Shift+F9 changes nothing, so the caption stays
// unsorted.
TEST(BrowseWindow, CtrlShiftF9ReversesTheKeyWithMarksAndRow)
{
    TKeyedBrowse k;
    qint32 recordNo = 0;
    QStringList captions, firstRows;
    std::vector<int> rows;
    std::vector<bool> marksFollow;
    const bool chosen = k.f.Run(recordNo, [&](TBrowForm& form) {
        auto reverse = [&](int marked, int unmarked) {
            Key(form, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
            rows.push_back(form.Grid().Row());
            captions << form.StatusText(2);
            form.Grid().LoadVisibleRows();
            firstRows << CellText(*form.State(), form.Grid().TopRow(), 1, 0).trimmed();
            marksFollow.push_back(RowMarked(*form.State(), marked) && !RowMarked(*form.State(), unmarked));
        };
        Key(form, Qt::Key_Insert); // ADAM, row 1 in key order, marked; the cursor goes to row 2
        QTest::keyClick(&form.Grid(), Qt::Key_C, Qt::NoModifier); // CYRIL, row 3
        reverse(4, 1);
        reverse(1, 4);
        Key(form, Qt::Key_F9); // file order: the key is not reversed there
        Key(form, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
        captions << form.StatusText(2);
        Key(form, Qt::Key_F9);
        Key(form, Qt::Key_Return);
    });
    EXPECT_EQ(rows, (std::vector<int>{2, 3})) << "CYRIL stays current";
    EXPECT_EQ(firstRows, (QStringList{QStringLiteral("DAVID"), QStringLiteral("ADAM")}));
    EXPECT_EQ(marksFollow, (std::vector<bool>{true, true})) << "ADAM's mark follows him";
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Třídění dle \"Jméno\" sestupně"),
                                     QStringLiteral("Třídění dle \"Jméno\" vzestupně"),
                                     QStringLiteral("Výpis nesetříděně")}));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(recordNo, 3);
}

// CYRIL is third both by key and in the file, so both positions read "3/4".
TEST(BrowseWindow, DiagnosticWindowShowsTheKeyFigures)
{
    TKeyedBrowse k;
    k.key.Collate = 1;
    qint32 recordNo = 0;
    QStringList lines;
    k.f.Run(recordNo, [&](TBrowForm& form) {
        QTest::keyClick(&form.Grid(), Qt::Key_C, Qt::NoModifier); // CYRIL: row 3, record 3
        lines = form.Grid().DebugInfoLines();
        Key(form, Qt::Key_Escape);
    });
    // Finds the line that starts with a space and the label, and returns the rest of it. A missing
    // line reads as "(none)", so the EXPECT_NE below checks that the line exists.
    auto line = [&](const QString& label) {
        for (const QString& l : lines)
            if (l.startsWith(QLatin1Char(' ') + label))
                return l.mid(label.size() + 1);
        return QStringLiteral("(none)");
    };
    EXPECT_TRUE(line(QStringLiteral("Jméno datového souboru:  ")).trimmed().endsWith(QStringLiteral("data.dat")));
    EXPECT_TRUE(line(QStringLiteral("Jméno zdroje browse:     ")).contains(QStringLiteral("bsTest")));
    EXPECT_EQ(line(QStringLiteral("Natažené klíče na soubor:      ")), QStringLiteral("1,0,4,4,cs"));
    EXPECT_EQ(line(QStringLiteral("Délka natažených klíčů:        ")),
              QStringLiteral("10+0+") + QString::number(k.key.RecNoWidth));
    EXPECT_EQ(line(QStringLiteral("Číslo pořadí dle setřídění:    ")), QStringLiteral("3/4"));
    EXPECT_EQ(line(QStringLiteral("Číslo fyzické věty v souboru:  ")), QStringLiteral("3/4"));
    EXPECT_EQ(line(QStringLiteral("Adresa filtru klíčů:           ")), QStringLiteral("$00000000"));
    EXPECT_TRUE(line(QStringLiteral("Adresa klíčů pro browse: ")).endsWith(QStringLiteral(" (počet segmentů: 1/254)")));
    EXPECT_NE(line(QStringLiteral("Adresa hlavičky browse:  ")), QStringLiteral("(none)"));
    EXPECT_EQ(line(QStringLiteral("Blokové čtení při vyhledávání: ")), QStringLiteral("Ne"));
    EXPECT_EQ(line(QStringLiteral("Délka datové věty:       ")), QStringLiteral("      20 Bytů"));
}

// The panel is 160 high. The window must grow by at least that much instead of giving grid rows
// away, so all four rows stay visible. The detail area is 164, four more than the panel.
TEST(BrowseWindow, ATallDetailPanelMakesTheWindowGrow)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    QWidget owner;
    TRBrowPan panel(&owner);
    panel.setObjectName(QStringLiteral("tall"));
    panel.resize(200, 160);
    f.source.AddDetailPanel(&panel);
    qint32 recordNo = 1;
    int rowsBefore = 0, rowsAfter = 0, heightBefore = 0, heightAfter = 0, areaAfter = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        rowsBefore = form.Grid().VisibleRowCount();
        heightBefore = form.height();
        Key(form, Qt::Key_Tab, Qt::ControlModifier);
        rowsAfter = form.Grid().VisibleRowCount();
        heightAfter = form.height();
        areaAfter = form.DetailArea()->height();
        Key(form, Qt::Key_Escape);
    });
    ASSERT_EQ(rowsBefore, 4);
    EXPECT_EQ(rowsAfter, 4) << "every row stays in sight under a panel taller than the grid";
    EXPECT_EQ(areaAfter, 164);
    EXPECT_GE(heightAfter, heightBefore + 160);
}

// The zero timer fires inside the modal loop that click() starts, so it can work on the open
// dialog. Apply sets 14 on the grid at once. Then 30 is accepted, but the grid and the size box
// stop at 20.
TEST(BrowseWindow, FontDialogAppliesAtOnceAndOnOk)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    qint32 recordNo = 1;
    int sizeOnApply = 0, sizeOnOk = 0, sizeShown = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        auto* button = form.findChild<ui::TRSpeedButton*>(QStringLiteral("FontDialButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Nastavení písma"));
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QFont font = dialog->currentFont();
            font.setPointSize(14);
            dialog->setCurrentFont(font);
            auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("ApplyButton"));
            ASSERT_NE(apply, nullptr);
            apply->click();
            sizeOnApply = form.Grid().font().pointSize();
            font.setPointSize(30);
            dialog->setCurrentFont(font);
            dialog->accept();
        });
        button->click();
        sizeOnOk = form.Grid().font().pointSize();
        sizeShown = form.findChild<ui::TRComboBox*>(QStringLiteral("FontSize"))->currentText().toInt();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(sizeOnApply, 14) << "Apply puts the font on the grid while the dialog is open";
    EXPECT_EQ(sizeOnOk, 20) << "the grid's sizes end at 20";
    EXPECT_EQ(sizeShown, 20);
}

// With 1200 records the counts have four digits, and the first status panel is as wide as
// "99999999/" in the bar's font plus 8. The last speed button is the XLSX export, and clicking it
// shows exactly one message box.
TEST(BrowseWindow, CaptionStatusAndButtons)
{
    QList<QByteArray> many;
    for (int i = 0; i < 1200; ++i)
        many << TBrowseFixture::Record(QByteArray::number(i).constData(), "x");
    TBrowseFixture f(many);
    qint32 recordNo = 1;
    QString caption;
    int firstPanel = 0, expected = 0;
    bool rowButtonShown = true;
    f.Run(recordNo, [&](TBrowForm& form) {
        caption = form.windowTitle();
        form.SetStatusWidths();
        expected = QFontMetrics(form.findChild<ui::TRStatusBar*>()->font())
                       .horizontalAdvance(QStringLiteral("99999999/"))
                   + 8;
        firstPanel = form.findChild<ui::TRStatusBar*>()->Panel(0).Width;
        rowButtonShown = !form.findChild<ui::TRSpeedButton*>()->isHidden();
        form.findChildren<ui::TRSpeedButton*>().back()->click(); // the XLSX button
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(caption, QStringLiteral("Test"));
    EXPECT_EQ(firstPanel, expected) << "four digits: eight 9s and a slash, + 8";
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes[0].text.contains(QStringLiteral("Export dat do XLSX souboru pro Microsoft Excel")));
    Q_UNUSED(rowButtonShown);
}

// BrowseShow is called directly with an empty title. The OnFbrow hook reads the caption from the
// source's current window and closes it with Esc.
TEST(BrowseWindow, NoTitleGivesTheDefaultCaption)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    qint32 recordNo = 1;
    QString caption;
    f.source.OnFbrow = [&](QObject*) {
        caption = f.source.CurrentWindow()->windowTitle();
        QTest::keyClick(&f.source.CurrentWindow()->Grid(), Qt::Key_Escape);
    };
    BrowseShow(f.source, true, QString(), *f.header, f.columns, 2, &f.record, recordNo);
    EXPECT_EQ(caption, QStringLiteral("Přehledné listování"));
}

// With a column count of 1 the grid always selects whole rows, and the button that switches the
// row cursor is hidden.
TEST(BrowseWindow, SingleColumnAlwaysShowsTheRowCursor)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    qint32 recordNo = 1;
    bool rowSelect = false;
    bool buttonHidden = false;
    f.source.OnFbrow = [&](QObject*) {
        TBrowForm* form = f.source.CurrentWindow();
        rowSelect = form->Grid().Options() & goRowSelect;
        for (auto* b : form->findChildren<ui::TRSpeedButton*>())
            if (b->toolTip() == QStringLiteral("Ukazovátko na celý řádek"))
                buttonHidden = b->isHidden();
        QTest::keyClick(&form->Grid(), Qt::Key_Escape);
    };
    BrowseShow(f.source, true, QStringLiteral("Tiskárny"), *f.header, f.columns, 1, &f.record, recordNo);
    EXPECT_TRUE(rowSelect);
    EXPECT_TRUE(buttonHidden);
}

// MarksChangedProc writes the mark count into row 0 of column 1, and leaves it empty when nothing
// is marked. The sums bar appears only once row 0 holds text, which here happens after Insert.
TEST(BrowseWindow, SumsBarShowsWhenRowZeroHoldsTexts)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    f.header->Procs.MarksChangedProc = [&](TBrowseWork& state, qint32, int) {
        auto* form = static_cast<TBrowForm*>(state.Form);
        form->Grid().SetCells(1, 0, state.MarkCount > 0 ? QString::number(state.MarkCount) : QString());
    };
    qint32 recordNo = 1;
    bool before = true, after = false;
    f.Run(recordNo, [&](TBrowForm& form) {
        before = form.SumsBar()->isVisible();
        Key(form, Qt::Key_Insert);
        after = form.SumsBar()->isVisible();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

// RecordTextProc replaces the text of any record starting with "--" with "Pobočka " and its
// trimmed town. With "lsp=15" that row shows the label, and Down and Up step over it: from 1 to 3,
// then back to 1.
TEST(BrowseWindow, LabelRowsAreShownWholeAndSkipped)
{
    TBrowseFixture f({TBrowseFixture::Record("ADAM", "Praha"), TBrowseFixture::Record("--", "Brno"),
                      TBrowseFixture::Record("EVA", "Kolin")},
                     QStringLiteral("ozn=true lsp=15"));
    f.header->Procs.RecordTextProc = [](const QByteArray& record, QString& text) {
        if (record.startsWith("--"))
            text = QStringLiteral("Pobočka ") + QString::fromLatin1(record.mid(10, 8)).trimmed();
    };
    qint32 recordNo = 1;
    int rowAfterDown = 0, rowAfterUp = 0;
    QString label;
    f.Run(recordNo, [&](TBrowForm& form) {
        form.Grid().LoadVisibleRows();
        label = CellText(*form.State(), form.Grid().TopRow(), 2, 0).trimmed();
        Key(form, Qt::Key_Down);
        rowAfterDown = form.Grid().Row();
        Key(form, Qt::Key_Up);
        rowAfterUp = form.Grid().Row();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(label, QStringLiteral("Pobočka Brno"));
    EXPECT_EQ(rowAfterDown, 3);
    EXPECT_EQ(rowAfterUp, 1);
}

// Shift+Insert opens the editor at column 0, row 1. Return moves right to column 1. After
// Ctrl+Shift+Return the next Return moves down instead, giving (1, 2). Column 2 has "up=true", and
// the typed "olomouc" is stored as "OLOMOUC ", upper case and padded to eight bytes.
TEST(BrowseWindow, EnterInEditModeMovesRightOrDown)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    BrowseColumnDefine(f.columns, 1, QStringLiteral("ed=true"), 1);
    BrowseColumnDefine(f.columns, 2, QStringLiteral("ed=true up=true"), 11);
    qint32 recordNo = 1;
    std::vector<std::pair<int, int>> cells;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_Insert, Qt::ShiftModifier);
        cells.push_back({form.Grid().Col(), form.Grid().Row()});
        QTest::keyClick(form.Editor(), Qt::Key_Return);
        cells.push_back({form.Grid().Col(), form.Grid().Row()});
        QTest::keyClick(form.Editor(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        form.Editor()->setText(QStringLiteral("olomouc"));
        QTest::keyClick(form.Editor(), Qt::Key_Return);
        cells.push_back({form.Grid().Col(), form.Grid().Row()});
        QTest::keyClick(form.Editor(), Qt::Key_Escape);
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {1, 2}}));
    EXPECT_EQ(f.dir.Read(QStringLiteral("data.dat")).mid(10, 8), QByteArray("OLOMOUC "));
}

// A second handle on the same file appends record 5. Ctrl+R has to add exactly one row.
TEST(BrowseWindow, RefreshPicksUpRecordsAppendedByOthers)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    qint32 recordNo = 1;
    int before = 0, after = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        before = form.Grid().RowCount();
        base::TDataFile other;
        quint32 count = 0;
        base::OpenDataFile(other, f.dir.File(QStringLiteral("data.dat")), 20, count);
        base::WriteRecord(other, 5, TBrowseFixture::Record("EMIL", "Zlin").constData());
        other.Close();
        Key(form, Qt::Key_R, Qt::ControlModifier);
        after = form.Grid().RowCount();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(after, before + 1);
}

// A Ctrl+click marks row 3 without choosing it. A double click then chooses it, so recordNo
// becomes 3 and the window closes.
TEST(BrowseWindow, CtrlClickMarksAndDoubleClickChooses)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    qint32 recordNo = 1;
    int marks = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        const QPoint row3 = form.Grid().CellRect(1, 3).center();
        QTest::mouseClick(form.Grid().viewport(), Qt::LeftButton, Qt::ControlModifier, row3);
        marks = form.State()->MarkCount;
        QTest::mouseDClick(form.Grid().viewport(), Qt::LeftButton, Qt::NoModifier, row3);
    });
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(recordNo, 3);
}

// The queued answer gives "tab" to the Ctrl+F prompt. The whole-table search finds "Tabor" in
// column 2 on row 4, and that column becomes the current search column.
TEST(BrowseWindow, WholeTableSearchFindsTheTextInAnotherColumn)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    f.ui.promptAnswers.push_back({platform::IdOk, QStringLiteral("tab")});
    qint32 recordNo = 1;
    int row = 0, searchColumn = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_F, Qt::ControlModifier);
        row = form.Grid().Row();
        searchColumn = form.State()->CurrentColumn;
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(row, 4) << "Tabor";
    EXPECT_EQ(searchColumn, 2);
    ASSERT_FALSE(f.ui.promptsShown.isEmpty());
    EXPECT_TRUE(f.ui.promptsShown.first().startsWith(QStringLiteral("Vyhledání:")));
}

// AARON, appended as record 5, must join the key on Ctrl+R. "AA" then finds it at row 1, and
// Return gives its record number, 5.
TEST(BrowseWindow, RefreshBringsTheKeyUpToDate)
{
    TKeyedBrowse k;
    qint32 recordNo = 0;
    int before = 0, after = 0, rowOfAaron = 0;
    k.f.Run(recordNo, [&](TBrowForm& form) {
        before = form.Grid().RowCount();
        base::TDataFile other;
        quint32 count = 0;
        base::OpenDataFile(other, k.f.dir.File(QStringLiteral("data.dat")), 20, count);
        base::WriteRecord(other, 5, TBrowseFixture::Record("AARON", "Zlin").constData());
        other.Close();
        Key(form, Qt::Key_R, Qt::ControlModifier);
        after = form.Grid().RowCount();
        QTest::keyClick(&form.Grid(), Qt::Key_A, Qt::NoModifier);
        QTest::keyClick(&form.Grid(), Qt::Key_A, Qt::NoModifier);
        rowOfAaron = form.Grid().Row();
        Key(form, Qt::Key_Return);
    });
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(rowOfAaron, 1) << "AARON sorts first";
    EXPECT_EQ(recordNo, 5);
}

// grab() paints the viewport, which calls OnDrawCharColor for the drawn characters.
TEST(BrowseWindow, CharacterColoursComeFromTheSource)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    int calls = 0;
    f.source.OnDrawCharColor = [&](QObject*, QColor&, QColor& fore, int, int, const QString&, int index, bool&,
                                   unsigned) {
        ++calls;
        if (index == 1)
            fore = Qt::green;
    };
    qint32 recordNo = 1;
    f.Run(recordNo, [&](TBrowForm& form) {
        form.Grid().viewport()->grab();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_GT(calls, 0);
}

// The depth counter tells the outer window's hook call from the nested one. The outer call marks a
// row and opens a second browse of the same source. That inner browse moves down once and chooses
// record 2 (ADAM). While it runs the source holds two windows, and the outer marks must be intact
// afterwards.
TEST(BrowseWindow, NestedBrowseOfTheSameSourceRunsInASecondWindow)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    std::unique_ptr<TBrowseHeader> inner;
    QByteArray innerRecord;
    BrowseHeaderInit(inner, &innerRecord, QStringLiteral("vyh=1"), QString(), QString(), nullptr, &f.file, {});
    std::vector<TBrowseColumn> innerColumns;
    BrowseColumnsAlloc(innerColumns, 1);
    BrowseColumnDefine(innerColumns, 1, QStringLiteral("ns=\"Obec\" ln=8"), 11);
    int depth = 0;
    qint32 innerNo = 1;
    bool innerChosen = false;
    int windowsInside = 0, outerMarks = -1;
    TBrowForm* outerForm = nullptr;
    TBrowForm* innerForm = nullptr;
    f.source.OnFbrow = [&](QObject*) {
        TBrowForm* form = f.source.CurrentWindow();
        if (++depth == 1) {
            outerForm = form;
            QTest::keyClick(&form->Grid(), Qt::Key_Insert);
            innerChosen = BrowseShow(f.source, true, QStringLiteral("Obce"), *inner, innerColumns, 1, &innerRecord,
                                     innerNo);
            outerMarks = form->State()->MarkCount;
            QTest::keyClick(&form->Grid(), Qt::Key_Escape);
        } else {
            innerForm = form;
            windowsInside = int(f.source.Windows().size());
            QTest::keyClick(&form->Grid(), Qt::Key_Down);
            QTest::keyClick(&form->Grid(), Qt::Key_Return);
        }
    };
    qint32 recordNo = 1;
    BrowseShow(f.source, true, QStringLiteral("Test"), *f.header, f.columns, 2, &f.record, recordNo);
    EXPECT_TRUE(innerChosen);
    EXPECT_EQ(innerNo, 2);
    EXPECT_EQ(innerRecord, TBrowseFixture::Record("ADAM", "Praha"));
    EXPECT_EQ(windowsInside, 2);
    EXPECT_NE(innerForm, outerForm);
    EXPECT_EQ(outerMarks, 1) << "the outer browse keeps its marks";
    EXPECT_EQ(f.source.Windows().size(), 1u) << "the nested window is freed";
}

// Another handle appends ABEL. The wait ends as soon as the timer refresh changes the row count
// (30000 ms at most), and the short wait after it lets the window resize. RowCount() - 1 counts
// data rows: four before, five after. ABEL becomes first by key, and the window grows by at least
// one row step (row height plus grid line width).
TEST(BrowseWindow, TimedRefreshOfAChangedKeyFitsTheWindowToTheNewRows)
{
    TKeyedBrowse k;
    k.f.source.AutoRefreshTime = 20;
    qint32 recordNo = 1;
    int rowsBefore = 0, rowsAfter = 0, heightBefore = 0, heightAfter = 0, visibleAfter = 0, step = 0;
    QString firstAfter;
    k.f.Run(recordNo, [&](TBrowForm& form) {
        rowsBefore = form.Grid().RowCount() - 1;
        heightBefore = form.height();
        step = form.Grid().DefaultRowHeight() + form.Grid().GridLineWidth();
        base::TDataFile other;
        quint32 count = 0;
        base::OpenDataFile(other, k.f.dir.File(QStringLiteral("data.dat")), 20, count);
        base::WriteRecord(other, 5, TBrowseFixture::Record("ABEL", "Zlin").constData());
        other.Close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Grid().RowCount() - 1 != rowsBefore; }, 30000));
        QTest::qWait(50);
        rowsAfter = form.Grid().RowCount() - 1;
        heightAfter = form.height();
        visibleAfter = form.Grid().VisibleRowCount();
        form.Grid().LoadVisibleRows();
        firstAfter = CellText(*form.State(), form.Grid().TopRow(), 1, 0).trimmed();
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(rowsBefore, 4);
    EXPECT_EQ(rowsAfter, 5);
    EXPECT_EQ(firstAfter, QStringLiteral("ABEL")) << "the new record takes its place in key order";
    EXPECT_GE(heightAfter - heightBefore, step) << "the window grows by the new row";
    EXPECT_GE(visibleAfter, 5) << "every row in sight";
}

// While the key's NoRefresh is set, the timer may reload only when the source forces it. So the
// row count stays 4 without force and becomes 5 with it, and NoRefresh keeps its value either way.
TEST(BrowseWindow, TimedRefreshOfASuspendedKeyOnlyWhenTheSourceForcesIt)
{
    for (const bool force : {false, true}) {
        TKeyedBrowse k;
        k.f.source.AutoRefreshTime = 20;
        k.f.source.ForceAutoRefresh = force;
        k.key.NoRefresh = 1; // the key's own refreshing is held off
        qint32 recordNo = 1;
        int rowsAfter = 0;
        k.f.Run(recordNo, [&](TBrowForm& form) {
            base::TDataFile other;
            quint32 count = 0;
            base::OpenDataFile(other, k.f.dir.File(QStringLiteral("data.dat")), 20, count);
            base::WriteRecord(other, 5, TBrowseFixture::Record("EMIL", "Zlin").constData());
            other.Close();
            // the forced refresh comes however slow the machine; without it the
            // timer runs a few times and nothing comes
            if (force) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return form.Grid().RowCount() - 1 != 4; }, 30000));
            } else {
                QTest::qWait(300);
            }
            QTest::qWait(50);
            rowsAfter = form.Grid().RowCount() - 1;
            Key(form, Qt::Key_Escape);
        });
        EXPECT_EQ(rowsAfter, force ? 5 : 4) << force;
        EXPECT_EQ(k.key.NoRefresh, 1) << "the suspension stays";
    }
}
