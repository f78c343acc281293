/*
 * Tests the progress window TFormInfo and the page surface TPanelCanvasSest. For the window, they
 * check its starting state, its application modality and label text, that only its button sets
 * Cancelled, and that an injected clock limits label redraws of the count to one per
 * LabelIntervalMs. For the surface, they check that painting and key events are passed on to its
 * callbacks with its font and colour applied.
 */
#include "report/view/SestInf.h"
#include "report/view/SestLib.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace report;

namespace {

TEST(ProgressWindowTest, AbortButtonSetsCancelled)
{
    TFormInfo info;
    EXPECT_FALSE(info.Cancelled);
    EXPECT_EQ(info.windowTitle(), "Informace");
    EXPECT_EQ(info.Button1->text(), "Přerušit");
    info.ShowProgress("Tisková úloha");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &info);
    info.SetProgress(12);
    EXPECT_EQ(info.LabelText->text(), "Tisková úloha\n12");
    // Escape is sent on purpose: a dialog that closed or aborted on Esc would fail the two checks
    // that follow.
    QTest::keyClick(&info, Qt::Key_Escape);
    EXPECT_TRUE(info.isVisible()) << "Esc neither closes nor aborts";
    EXPECT_FALSE(info.Cancelled);
    QTest::mouseClick(info.Button1, Qt::LeftButton);
    EXPECT_TRUE(info.Cancelled);
    EXPECT_TRUE(info.isVisible()) << "the operation hides the window, not the button";
}

TEST(ProgressWindowTest, TheCountShowsAtMostEveryIntervalAndCatchesUp)
{
    TFormInfo info;
    qint64 now = 5000;
    // now is captured by reference, so each change to it below moves the window's clock exactly,
    // with no real waiting.
    info.Clock = [&now] { return now; };
    info.ShowProgress("Sestava");
    info.SetProgress(1);
    EXPECT_EQ(info.LabelText->text(), "Sestava\n1");
    // Trace: 1 is shown at 5000. At 5000 + LabelIntervalMs - 1, the 2 is held back. One ms later
    // the 3 appears. The 4, at that same instant, is held back because the interval restarts when
    // 3 was shown.
    now += TFormInfo::LabelIntervalMs - 1;
    info.SetProgress(2);
    EXPECT_EQ(info.LabelText->text(), "Sestava\n1") << "not again within the interval";
    now += 1;
    info.SetProgress(3);
    EXPECT_EQ(info.LabelText->text(), "Sestava\n3");
    info.SetProgress(4);
    EXPECT_EQ(info.LabelText->text(), "Sestava\n3") << "the interval starts again";
}

TEST(PageSurfaceTest, PaintsThroughOnPaintAndTakesArrowKeys)
{
    TPanelCanvasSest surface;
    surface.resize(120, 80);
    QFont f = surface.font();
    f.setPointSize(17);
    surface.setFont(f);
    surface.SetColor(QColor(10, 20, 30));
    int paints = 0;
    QColor brush;
    int pointSize = 0;
    surface.OnPaint = [&](TPanelCanvasSest&, QPainter& p) {
        ++paints;
        brush = p.brush().color();
        pointSize = p.font().pointSize();
    };
    QList<int> keys;
    surface.OnKeyDown = [&](TPanelCanvasSest&, QKeyEvent& e) { keys << e.key(); };
    QString typed;
    surface.OnKeyPress = [&](TPanelCanvasSest&, const QString& text) { typed += text; };
    surface.show();
    surface.setFocus();
    // grab() renders the widget at once, so OnPaint has run before the checks without spinning the
    // event loop.
    surface.grab();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(brush, QColor(10, 20, 30));
    EXPECT_EQ(pointSize, 17);
    QTest::keyClick(&surface, Qt::Key_Down);
    QTest::keyClick(&surface, Qt::Key_Left);
    QTest::keyClick(&surface, Qt::Key_A);
    EXPECT_EQ(keys, QList<int>({Qt::Key_Down, Qt::Key_Left, Qt::Key_A}));
    // Arrow keys reach OnKeyDown but add no text, so only the letter shows up in typed.
    EXPECT_EQ(typed, "a");
}

} // namespace
