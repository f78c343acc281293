/*
 * Tests the quick help window. QuickHelpAddLine collects lines, and QuickHelpShow shows them in a
 * modal window under the given caption. QuickHelpShow returns IdOk on Enter and IdCancel on Esc.
 * Once shown, the window is gone, so the next line added starts a new one.
 */
#include "ui/RaQuickHelp.h"

#include "platform/RUiService.h"
#include "ModalHelper.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using platform::IdCancel;
using platform::IdOk;
using testing_support::OnModal;

namespace {

TEST(QuickHelpTest, NothingCollectedShowsNothing)
{
    // No OnModal callback is registered: with no lines collected, no dialog opens and the result
    // is IdCancel.
    EXPECT_EQ(ui::QuickHelpShow(QStringLiteral("Klávesy")), IdCancel);
}

TEST(QuickHelpTest, ShowsArrowsUnderItsCaptionAndEndsByEnterOrEsc)
{
    for (const auto& [key, result] : {std::pair{Qt::Key_Return, int(IdOk)}, std::pair{Qt::Key_Escape, int(IdCancel)}}) {
        QString text;
        QString caption;
        OnModal([&, key = key](QWidget* dialog) {
            caption = dialog->windowTitle();
            text = dialog->findChild<QPlainTextEdit*>()->toPlainText();
            QTest::keyClick(dialog->findChild<QPlainTextEdit*>(), key);
        });
        // Characters 24 and 25 appear as the arrows ↑ and ↓, the \x01 appears as a space, and each
        // line ends in two spaces.
        ui::QuickHelpAddLine(QStringLiteral("%1%2\x01posun").arg(QChar(24)).arg(QChar(25)));
        ui::QuickHelpAddLine(QStringLiteral("Esc - konec"));
        EXPECT_EQ(ui::QuickHelpShow(QStringLiteral("Klávesy")), result);
        EXPECT_EQ(caption, QStringLiteral("Klávesy"));
        EXPECT_EQ(text, QStringLiteral("↑↓ posun  \nEsc - konec  "));
        EXPECT_EQ(ui::QuickHelpForm(), nullptr) << "the next line starts a new window";
    }
}

TEST(QuickHelpTest, ManyLinesAreLimitedToTheScreenAndScroll)
{
    int height = 0;
    OnModal([&](QWidget* dialog) {
        height = dialog->height();
        QTest::keyClick(dialog->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
    });
    for (int i = 0; i < 200; ++i)
        ui::QuickHelpAddLine(QStringLiteral("řádek %1").arg(i));
    ui::QuickHelpShow(QString());
    EXPECT_GT(height, 100);
    // 200 lines make a window taller than 100 pixels but shorter than the screen's free height, so
    // the rest must scroll.
    EXPECT_LT(height, QGuiApplication::primaryScreen()->availableGeometry().height());
}

TEST(QuickHelpTest, StripTrailingBackslashKeepsRoots)
{
    struct TCase {
        const char* path;
        const char* result;
    } cases[] = {
        {"C:\\", "C:\\"}, {"/", "/"}, {"C:\\MIVOPRAC\\", "C:\\MIVOPRAC"}, {"/home/mivo/", "/home/mivo"},
        {"/home/mivo", "/home/mivo"},
    };
    for (const TCase& c : cases) {
        QString result;
        // A trailing separator is dropped unless the path is a root, so "C:\" and "/" stay as they
        // are.
        ui::StripTrailingBackslash(QString::fromLatin1(c.path), result);
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.path;
    }
}

} // namespace
