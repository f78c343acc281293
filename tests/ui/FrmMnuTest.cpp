// The menu window: the background, the logos, the labels and the first build.
#include "MenuFixture.h"
#include "ModalHelper.h"

#include "support/LeaseHolder.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/RaButtons.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaMenuKeys.h"
#include "ui/RaMsgForms.h"
#include "ui/RaPanels.h"
#include "ui/RaTextExtent.h"
#include "ui/RaWMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace ui;
using testing_support::FindItem;

namespace {

// A picture whose every row has a colour of its own.
QImage Striped(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(y, 255 - y, x));
    return picture;
}

// A menu window on the menu file "m.mnu" of a temporary folder; its bar
// opens by itself only after commands.
struct TMenuWindow {
    explicit TMenuWindow(const char* menuFile)
    {
        dir.WriteClosed(QStringLiteral("m.mnu"), menuFile);
        form.RaMenc->FileMnu = QStringLiteral("m.mnu");
        form.RaMenc->AdrMen = dir.Path();
        form.RaMenc->AutoOpenBar = false;
        form.RaMenc->OnExitMenu = [this](QObject*, TTypExitMenu how) {
            exits << how;
            return false;
        };
    }
    // Shown and active, the menu built at the first activation.
    bool ShowAndLoad()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form) && QTest::qWaitFor([&] { return form.RaMenc->Loaded(); }, 30000);
    }
    // The window manager: while it holds back, no request activates the window.
    void HoldBackActivation(bool hold) { form.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, hold); }
    // The caption of the item active in the open drop-down; empty when none is open.
    QString InDropDown()
    {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const TMenuNode* item = popup ? form.RaMenc->NodeOf(popup->activeAction()) : nullptr;
        return item ? testing_support::PlainCaption(*item) : QString();
    }

    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;
    TFrmMnu form;
    // how the menu was left (the program ends on none of them here)
    QList<TTypExitMenu> exits;
};

// Two menus, the first with hints for itself and its items.
constexpr const char* TwoMenusWithHints = "@0 &Soubor\r\n.HLP Prace se soubory\r\na: Jedna\r\n.HLP Prvni prikaz\r\n"
                                          ".INT 1\r\nb: Dva\r\n.HLP Druhy prikaz\r\n.INT 2\r\n@0 &Dalsi\r\n"
                                          "c: Tri\r\n.INT 3\r\n";

// A command's window, shown modal and cancelled by Esc.
void RunCommandWindowClosedByEsc()
{
    TRForm window;
    auto* storno = new TRBitBtn(&window);
    storno->setText(QStringLiteral("Storno"));
    storno->OnClick = [&window](QObject*) { window.reject(); };
    SetDialogKeys(&window, nullptr, storno);
    testing_support::OnModal([](QWidget* dialog) { QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Escape); });
    window.RunModal();
}

// Runs the program's own event loop with the steps as its first turn; the
// steps end by closing the window, on a later turn. True when the loop ran
// on until that close ended it.
bool RunProgramLoop(TFrmMnu& form, const std::function<void()>& steps)
{
    bool ranOn = false;
    QTimer::singleShot(0, &form, [&] {
        steps();
        QTimer::singleShot(0, &form, [&] {
            ranOn = true;
            form.close();
        });
    });
    // guards against a hang only
    QTimer::singleShot(120000, &form, [] {
        ADD_FAILURE() << "closing the menu window did not end the program";
        QCoreApplication::exit(1);
    });
    return QCoreApplication::exec() == 0 && ranOn;
}

} // namespace

TEST(FrmMnuTest, BackgroundTiling)
{
    struct Row {
        int height;
        int expected;
        const char* why;
    } rows[] = {
        {30, 150, "five copies"},
        {75, 150, "two copies"},
        {80, 80, "150 div 80 is one: kept"},
        {151, 151, "taller than the band"},
        {1, 150, "one row 150 times"},
        {0, 0, "an empty picture stays empty"},
    };
    for (const Row& r : rows) {
        const QImage picture = r.height > 0 ? Striped(7, r.height) : QImage();
        const QImage tiled = TileBackground(picture);
        EXPECT_EQ(tiled.height(), r.expected) << r.why;
        if (r.height > 0) {
            EXPECT_EQ(tiled.width(), 7) << r.why;
        }
    }
    const QImage tiled = TileBackground(Striped(7, 30));
    for (int y : {0, 29, 30, 61, 149})
        EXPECT_EQ(tiled.pixel(3, y), Striped(7, 30).pixel(3, y % 30)) << "row " << y;
}

// The stretched picture fills the widget at every size it is given, and a
// new picture replaces the one drawn before.
TEST(FrmMnuTest, TheStretchedPictureFillsItsWidgetAtEachSize)
{
    QImage quarters(2, 2, QImage::Format_RGB32);
    quarters.setPixel(0, 0, qRgb(255, 0, 0));
    quarters.setPixel(1, 0, qRgb(0, 255, 0));
    quarters.setPixel(0, 1, qRgb(0, 0, 255));
    quarters.setPixel(1, 1, qRgb(255, 255, 0));
    TStretchImage image;
    image.SetPicture(quarters);
    for (const QSize size : {QSize(100, 60), QSize(300, 200), QSize(40, 40)}) {
        image.resize(size);
        const QImage shown = image.grab().toImage();
        ASSERT_EQ(shown.size(), size);
        const int w = size.width(), h = size.height();
        EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 0, 0)) << w;
        EXPECT_EQ(shown.pixel(w - 3, 2), qRgb(0, 255, 0)) << w;
        EXPECT_EQ(shown.pixel(2, h - 3), qRgb(0, 0, 255)) << w;
        EXPECT_EQ(shown.pixel(w - 3, h - 3), qRgb(255, 255, 0)) << w;
    }
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    image.SetPicture(white);
    EXPECT_EQ(image.grab().toImage().pixel(20, 20), qRgb(255, 255, 255));
}

// An 8 x 8 green PNG in the folder; empty when it cannot be written.
static QString GreenPictureFile(const testing_support::TTempDir& dir)
{
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    const QString path = dir.Path() + QStringLiteral("green.png");
    return green.save(path) ? path : QString();
}

// A picture read in the background is painted once it is there; a missing
// file gives what the finishing step makes of nothing.
TEST(FrmMnuTest, APictureReadInTheBackgroundIsPaintedWhenRead)
{
    testing_support::TTempDir dir;
    const QString path = GreenPictureFile(dir);
    ASSERT_FALSE(path.isEmpty());
    TStretchImage image;
    image.resize(50, 50);
    image.LoadPicture(path, [](const QImage& read) { return read; });
    image.show();
    QTRY_COMPARE_WITH_TIMEOUT(image.grab().toImage().pixel(25, 25), qRgb(0, 200, 0), 5000);
    EXPECT_EQ(image.Picture().size(), QSize(8, 8));

    TStretchImage missing;
    missing.LoadPicture(dir.Path() + QStringLiteral("none.png"), [](const QImage& read) {
        return read.isNull() ? QImage(3, 4, QImage::Format_RGB32) : read;
    });
    EXPECT_EQ(missing.Picture().size(), QSize(3, 4));
}

// The window's background is read while the program starts, beside it: the
// window shows at once and the picture is painted as soon as it is read.
TEST(FrmMnuTest, TheBackgroundIsReadWhileTheWindowIsMade)
{
    TFrmMnu form;
    form.DoCreate();
    form.resize(300, 200);
    form.show();
    const auto painted = [&form] { // the drawn stand-in is dark blue
        const QRgb pixel = form.MivoBack->grab().toImage().pixel(5, 5);
        return qBlue(pixel) > qRed(pixel) + 40;
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 10000);
    EXPECT_EQ(form.MivoBack->Picture().height(), 150);
}

TEST(FrmMnuTest, CreationOfTheWindow)
{
    testing_support::TTempDir dir;
    const auto savedLoader = MetafilePictureLoader;
    {
        TFrmMnu form;
        form.DoCreate();
        EXPECT_TRUE(form.property("mainForm").toBool());
        EXPECT_EQ(ApplicationMainForm(), &form);
        EXPECT_EQ(form.MivoBack->Picture().height(), 150) << "the 30-row background is tiled";
        EXPECT_TRUE(form.LogoImage2->isHidden()) << "no \"logoscnd.wmf\" in the current folder";
        EXPECT_FALSE(form.MivoLabel2->text().isEmpty());
        EXPECT_EQ(form.MivoLabel1->text().size(), 1);
        EXPECT_FALSE(form.RaMenc->isNativeMenuBar());
        EXPECT_TRUE(form.RaMenc->OwnerDrawn);
        EXPECT_TRUE(form.HlpStatusBar->SimplePanel());
    }
    dir.Write(QStringLiteral("LogoScnd.WMF"), "metafile");
    QString asked;
    MetafilePictureLoader = [&](const QString& fileName) {
        asked = fileName;
        return Striped(20, 10);
    };
    {
        TFrmMnu form;
        form.DoCreate();
        EXPECT_FALSE(form.LogoImage2->isHidden()) << "the second logo is found whatever the case of its name";
        EXPECT_TRUE(asked.endsWith(QStringLiteral("LogoScnd.WMF"))) << asked;
    }
    MetafilePictureLoader = [](const QString&) { return QImage(); };
    {
        TFrmMnu form;
        form.DoCreate();
        EXPECT_TRUE(form.LogoImage2->isHidden()) << "a picture that cannot be read shows nothing";
    }
    MetafilePictureLoader = savedLoader;
}

TEST(FrmMnuTest, LabelsStayWhileTheMenuIsRebuilt)
{
    testing_support::TTempDir dir;
    TFrmMnu form;
    form.setWindowState(Qt::WindowNoState);
    form.resize(600, 400);
    form.show();
    const auto placed = [&form] {
        const int line = TextHeightS(form.MivoLabel2->font(), QStringLiteral("A"));
        const int statusTop = form.HlpStatusBar->geometry().top() - form.ClientArea()->geometry().top();
        return form.MivoLabel2->geometry().right() + 1 == form.ClientArea()->width() - 20
               && form.MivoLabel2->y() == statusTop - 4 * line - 20 && form.MivoLabel1->y() == form.MivoLabel2->y()
               && form.MivoLabel1->x() < form.MivoLabel2->x();
    };
    EXPECT_TRUE(placed());
    EXPECT_EQ(form.MivoBack->geometry(), form.ClientArea()->rect());

    form.SetRebuilding(true);
    const QRect label = form.MivoLabel2->geometry();
    const QRect back = form.MivoBack->geometry();
    form.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(form.MivoLabel2->geometry(), label) << "the labels keep their places";
    EXPECT_EQ(form.MivoBack->geometry(), back);
    form.SetRebuilding(false);
    EXPECT_TRUE(placed()) << "the end of the rebuild places them";
    EXPECT_EQ(form.MivoBack->geometry(), form.ClientArea()->rect());
}

// The menu bar gets its items after the window is shown and takes rows
// from the client area: the maker's label stays whole above the status bar.
TEST(FrmMnuTest, TheMakerLabelStaysAboveTheStatusBarWhenTheMenuBarGrows)
{
    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;
    dir.WriteClosed(QStringLiteral("m.mnu"), "@0 &Soubor\r\na: Jedna\r\n.INT 1\r\n");
    TFrmMnu form;
    form.RaMenc->FileMnu = QStringLiteral("m.mnu");
    form.RaMenc->AdrMen = dir.Path();
    form.RaMenc->AutoOpenBar = false;
    form.setWindowState(Qt::WindowNoState);
    form.resize(600, 400);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const int clientTop = form.ClientArea()->geometry().top();
    form.RaMenc->LoadFirstMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ClientArea()->geometry().top() > clientTop; }, 30000))
        << "the bar took rows";
    const QRect label = form.MivoLabel2->geometry().translated(form.ClientArea()->pos());
    const int statusTop = form.HlpStatusBar->geometry().top();
    EXPECT_LT(label.bottom(), statusTop) << "the last line is not under the status bar";
    EXPECT_EQ(label.top(), statusTop - 4 * TextHeightS(form.MivoLabel2->font(), QStringLiteral("A")) - 20);
    EXPECT_EQ(form.MivoBack->geometry(), form.ClientArea()->rect());
}

TEST(FrmMnuTest, TheFirstActivationBuildsTheMenuAndOpensTheBar)
{
    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;
    dir.WriteClosed(QStringLiteral("mvquelo.mnu"), ".HD Hlavni\r\n@0 &Soubor\r\n.HLP Prace se soubory\r\na: Jedna\r\n.INT 1\r\n");
    TFrmMnu form;
    form.RaMenc->FileMnu = QStringLiteral("mvquelo.mnu");
    form.RaMenc->AdrMen = dir.Path();
    QStringList highlighted;
    QStringList hints;
    QObject::connect(form.RaMenc, &QMenuBar::hovered, [&](QAction* action) {
        highlighted << action->text();
        hints << form.HlpStatusBar->SimpleText();
    });
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // the offscreen platform lets the drop-down take the activation away
    // later, so the opening is seen as it happens
    EXPECT_TRUE(QTest::qWaitFor([&] { return !highlighted.isEmpty(); }, 30000));
    EXPECT_TRUE(form.RaMenc->Loaded());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Hlavni"));
    EXPECT_EQ(form.RaMenc->StatusBar(), form.HlpStatusBar);
    EXPECT_EQ(highlighted.value(0), QStringLiteral("&Soubor")) << "the bar opens at the first menu";
    EXPECT_EQ(hints.value(0), QStringLiteral(" Prace se soubory"));
    EXPECT_EQ(form.RaMenc->actions().size(), 2);

    // a later activation builds nothing again
    form.FormActivate();
    EXPECT_EQ(form.RaMenc->actions().size(), 2);
    form.RaMenc->Navigator().CloseMenus();
}

// The program ends with its menu window and only with it: the window hides
// while a command runs, and the command's own window closing by Esc (the
// last window shown then) leaves the program running with the menu window
// back, shown and active, also when the command itself hid the menu window.
// Closing the menu window then ends the program's event loop.
TEST(FrmMnuTest, OnlyClosingTheMenuWindowEndsTheProgram)
{
    TMenuWindow window("@0 &Soubor\r\na: Skryt\r\n.INTMT OKNO\r\nb: Dotaz\r\n.INT OKNO\r\n"
                       "c: Schovat\r\n.INTMF SCHOVAT\r\n");
    TFrmMnu& form = window.form;
    QStringList seen;
    form.RaMenc->OnCallInt = [&](QObject*, const QString& command) {
        if (command == QLatin1String("SCHOVAT"))
            form.hide();
        seen << command + (form.isVisible() ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
        RunCommandWindowClosedByEsc();
        return true;
    };
    ASSERT_TRUE(window.ShowAndLoad());

    const bool ranOn = RunProgramLoop(form, [&] {
        for (const char* caption : {"A: Skryt", "B: Dotaz", "C: Schovat"}) {
            const qsizetype before = seen.size();
            form.RaMenc->Navigator().ReopenAtItem(FindItem(form.RaMenc->Root(), QString::fromLatin1(caption)));
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() > before && !form.RaMenc->Busy; }, 30000)) << caption;
            form.RaMenc->Navigator().CloseMenus();
            EXPECT_TRUE(form.isVisible()) << caption;
            EXPECT_FALSE(form.isMinimized()) << caption;
            QApplication::setActiveWindow(&form); // the offscreen platform gave it to the drop-down
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form)) << caption;
        }
    });
    EXPECT_TRUE(ranOn) << "the program ended when a command's window closed";
    EXPECT_EQ(seen, (QStringList{QStringLiteral("OKNO hidden"), QStringLiteral("OKNO hidden"),
                                 QStringLiteral("SCHOVAT hidden")}));
    EXPECT_FALSE(form.isVisible());
}

// Under a window manager the menu window is active again only a while after
// a command's window closed, later than the command's end: the menu opens
// again then, at the chosen item with its hint, and Esc closes the
// drop-down, not the program. The opening is owed once: after the operator
// left the menu, a later activation opens nothing.
TEST(FrmMnuTest, TheMenuOpensAgainWhenTheWindowManagerActivatesTheWindowLate)
{
    TMenuWindow window(TwoMenusWithHints);
    TFrmMnu& form = window.form;
    const QList<TTypExitMenu>& exits = window.exits;
    int commands = 0;
    form.RaMenc->OnCallInt = [&](QObject*, const QString&) {
        ++commands;
        RunCommandWindowClosedByEsc();
        window.HoldBackActivation(true);
        QApplication::setActiveWindow(nullptr);
        return true;
    };
    ASSERT_TRUE(window.ShowAndLoad());

    form.RaMenc->Navigator().ReopenAtItem(FindItem(form.RaMenc->Root(), QStringLiteral("B: Dva")));
    ASSERT_EQ(window.InDropDown(), QStringLiteral("B: Dva"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands == 1 && !form.RaMenc->Busy; }, 30000));
    // what the command left to do is done; the window is still inactive
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_FALSE(form.isActiveWindow());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(form.RaMenc->Navigator().ReopenPending());

    // the window manager maps the window again and activates it
    window.HoldBackActivation(false);
    form.hide();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 30000))
        << "the menu opens once the window is active";
    EXPECT_EQ(window.InDropDown(), QStringLiteral("B: Dva"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.HlpStatusBar->SimpleText() == QStringLiteral(" Druhy prikaz"); }, 30000))
        << form.HlpStatusBar->SimpleText().toStdString();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form.HlpStatusBar->SimpleText(), QStringLiteral(" Druhy prikaz")) << "the hint stays";

    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Esc closes the drop-down";
    EXPECT_EQ(form.RaMenc->NodeOf(form.RaMenc->activeAction()), FindItem(form.RaMenc->Root(), QStringLiteral("Soubor")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(exits.isEmpty()) << "and does not end the program";
    EXPECT_TRUE(form.isVisible());

    // the operator leaves the bar; the window loses and gets the activation again
    form.RaMenc->Navigator().CloseMenus();
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no opening is owed any more";
    EXPECT_FALSE(form.RaMenc->Navigator().ReopenPending());
}

// Alt+letter typed while a drop-down is open goes to the menu it names, and
// the letter that follows chooses there; nothing is left for a later Esc to
// end the program with.
TEST(FrmMnuTest, AltWithALetterInAnOpenDropDownOpensThatMenu)
{
    TMenuWindow window("@0 &Soubor\r\n.HLP Prace se soubory\r\na: Jedna\r\n.INT 1\r\n"
                       "b: Dva\r\n.INT 2\r\n@0 &Dalsi\r\nc: Tri\r\n.INT 3\r\nd: Ctyri\r\n.INT 4\r\n");
    TFrmMnu& form = window.form;
    const QList<TTypExitMenu>& exits = window.exits;
    QStringList commands;
    form.RaMenc->OnCallInt = [&](QObject*, const QString& word) {
        commands << word;
        RunCommandWindowClosedByEsc();
        return true;
    };
    ASSERT_TRUE(window.ShowAndLoad());
    const auto dropDownOf = [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const TMenuNode* top = popup ? form.RaMenc->NodeOf(popup->menuAction()) : nullptr;
        return top ? testing_support::PlainCaption(*top) : QString();
    };
    const auto altWith = [&](Qt::Key letter) {
        QTest::keyPress(QApplication::activePopupWidget(), Qt::Key_Alt, Qt::AltModifier);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "Alt keeps the drop-down open";
        QTest::keyClick(QApplication::activePopupWidget(), letter, Qt::AltModifier);
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyRelease(popup, Qt::Key_Alt);
    };

    struct TCase {
        const char* openAt;
        Qt::Key altLetter;
        const char* menu;
        Qt::Key choice;
        const char* command;
    };
    const TCase cases[] = {
        {"A: Jedna", Qt::Key_D, "Dalsi", Qt::Key_D, "4"},  // another menu
        {"C: Tri", Qt::Key_S, "Soubor", Qt::Key_B, "2"},   // back again
        {"A: Jedna", Qt::Key_S, "Soubor", Qt::Key_B, "2"}, // its own menu
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.openAt);
        form.RaMenc->Navigator().ReopenAtItem(FindItem(form.RaMenc->Root(), QString::fromLatin1(c.openAt)));
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        altWith(c.altLetter);
        ASSERT_EQ(dropDownOf(), QString::fromLatin1(c.menu));
        const qsizetype before = commands.size();
        QTest::keyClick(QApplication::activePopupWidget(), c.choice);
        ASSERT_TRUE(QTest::qWaitFor([&] { return commands.size() > before && !form.RaMenc->Busy; }, 30000));
        EXPECT_EQ(commands.last(), QString::fromLatin1(c.command));
        EXPECT_TRUE(exits.isEmpty());
        EXPECT_TRUE(form.isVisible());
    }
}

// Keys typed ahead while a command's window closes reach the main window
// before its menu is open again: while the command is still ending (the
// window manager activates the window at once) and after its end, when the
// window manager activates the window late and the keys come before the
// menu opens. None of them ends the program, although Esc is the end
// item's key; after the end they go to the menu, which opens for them: Esc
// then closes the drop-down and Esc again leaves the bar.
TEST(FrmMnuTest, EscTypedAheadWhileTheMenuOpensAgainNeverEndsTheProgram)
{
    TMenuWindow window(TwoMenusWithHints);
    TFrmMnu& form = window.form;
    const QList<TTypExitMenu>& exits = window.exits;
    // where the keyboard is, as the window system delivers a key
    const auto typeEsc = [&] {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QTest::keyClick(target, Qt::Key_Escape);
    };
    const auto typeEscEsc = [&] {
        typeEsc();
        typeEsc();
    };
    // while the command ends: the keys come with the window's activation
    bool typeOnActivation = false;
    struct TOnActivation : QObject {
        std::function<void()> act;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::WindowActivate && act)
                std::exchange(act, nullptr)();
            return false;
        }
    } onActivation;
    form.installEventFilter(&onActivation);
    bool lateActivation = false;
    int commands = 0;
    form.RaMenc->OnCallInt = [&](QObject*, const QString&) {
        ++commands;
        RunCommandWindowClosedByEsc();
        if (typeOnActivation) {
            QApplication::setActiveWindow(nullptr);
            onActivation.act = [&] {
                EXPECT_TRUE(form.RaMenc->Busy) << "the command is still ending";
                typeEscEsc();
            };
        }
        if (lateActivation) {
            window.HoldBackActivation(true);
            QApplication::setActiveWindow(nullptr);
        }
        return true;
    };
    ASSERT_TRUE(window.ShowAndLoad());
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const auto choose = [&](const char* caption) {
        const int before = commands;
        form.RaMenc->Navigator().ReopenAtItem(FindItem(form.RaMenc->Root(), QString::fromLatin1(caption)));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return commands > before && !form.RaMenc->Busy; }, 30000);
    };

    const bool ranOn = RunProgramLoop(form, [&] {
        // the keys come while the command ends: they are dropped, and the
        // menu opens again at the chosen item
        QApplication::setActiveWindow(nullptr);
        typeOnActivation = true;
        EXPECT_TRUE(choose("B: Dva"));
        EXPECT_FALSE(onActivation.act) << "the keys were typed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.InDropDown() == QLatin1String("B: Dva"); }, 30000));
        EXPECT_TRUE(exits.isEmpty()) << "Esc while the command ended";
        form.RaMenc->Navigator().CloseMenus();
        QApplication::setActiveWindow(&form);
        settle();

        // the keys come after the late activation, before the menu opens
        typeOnActivation = false;
        lateActivation = true;
        EXPECT_TRUE(choose("A: Jedna"));
        settle();
        EXPECT_TRUE(form.RaMenc->Navigator().ReopenPending());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        window.HoldBackActivation(false);
        QApplication::setActiveWindow(&form);
        typeEsc();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the first Esc closed the drop-down";
        EXPECT_EQ(form.RaMenc->NodeOf(form.RaMenc->activeAction()),
                  FindItem(form.RaMenc->Root(), QStringLiteral("Soubor")))
            << "the menu had opened at the chosen item";
        EXPECT_FALSE(form.RaMenc->Navigator().ReopenPending());
        typeEsc();
        EXPECT_EQ(form.RaMenc->activeAction(), nullptr) << "the second Esc left the bar";
        settle();
        EXPECT_TRUE(exits.isEmpty()) << "Esc after the late activation";

        // with the menu left, Esc is the end item's key again
        typeEsc();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !exits.isEmpty(); }, 30000));
    });
    EXPECT_TRUE(ranOn);
    EXPECT_EQ(exits, QList<TTypExitMenu>{exmKonec});
}

// A box of something that ended meanwhile (an outside program's failure)
// takes the keyboard from the open menu: once it is closed the menu is open
// again at its item, and the Esc keys that follow close the drop-down and
// leave the bar, not the program.
TEST(FrmMnuTest, TheMenuOpensAgainAfterABoxThatTookItsKeyboard)
{
    TMenuWindow window("@0 &Soubor\r\na: Jedna\r\n.INT 1\r\nb: Dva\r\n.INT 2\r\n");
    TFrmMnu& form = window.form;
    const QList<TTypExitMenu>& exits = window.exits;
    ASSERT_TRUE(window.ShowAndLoad());
    const bool ranOn = RunProgramLoop(form, [&] {
        form.RaMenc->Navigator().ReopenAtItem(FindItem(form.RaMenc->Root(), QStringLiteral("B: Dva")));
        ASSERT_EQ(window.InDropDown(), QStringLiteral("B: Dva"));
        RunCommandWindowClosedByEsc();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.InDropDown() == QLatin1String("B: Dva"); }, 30000))
            << "the menu is open again at its item";
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        ASSERT_TRUE(form.RaMenc->hasFocus());
        QTest::keyClick(form.RaMenc, Qt::Key_Escape);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(form.RaMenc->activeAction(), nullptr);
        EXPECT_TRUE(exits.isEmpty());
    });
    EXPECT_TRUE(ranOn);
    EXPECT_TRUE(exits.isEmpty());
}

// The first menu in use at the start is asked for in the program's own box:
// Ne, however it is given by keys, ends the program after that one
// question; Esc and Ano ask again while the file stays in use.
TEST(FrmMnuTest, NeAtTheQuestionForAFirstMenuInUseEndsTheProgram)
{
    enum class TAct { LetterN, AltN, TabSpace, Esc, Enter };
    const struct {
        const char* why;
        std::vector<TAct> acts; // one for each box shown, in turn
        bool ends;
    } rows[] = {
        {"the letter n", {TAct::LetterN}, true},
        {"Alt+N", {TAct::AltN}, true},
        {"Tab to Ne and Space", {TAct::TabSpace}, true},
        {"Esc asks again, then n ends", {TAct::Esc, TAct::LetterN}, true},
        {"Enter takes Ano and asks again, then n ends", {TAct::Enter, TAct::LetterN}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        testing_support::TTempDir dir;
        dir.WriteClosed(QStringLiteral("m.mnu"), "@0 &Soubor\r\na: Jedna\r\n.INT 1\r\n");
        testing_support::TLeaseHolder holder(testing_support::TLeaseHolder::Keeps, {dir.File(QStringLiteral("m.mnu"))});
        ASSERT_TRUE(holder.Holds());
        TFormsUserInterface forms;
        forms.OnEndProgram = [](int code) { throw testing_support::TProgramEnded(code); };
        platform::SetUi(&forms);
        TFrmMnu form;
        form.RaMenc->FileMnu = QStringLiteral("m.mnu");
        form.RaMenc->AdrMen = dir.Path();
        form.RaMenc->AutoOpenBar = false;
        size_t next = 0;
        std::function<void()> answerNext = [&] {
            testing_support::OnModalOf<TRaMsgDialog>([&](TRaMsgDialog* box) {
                const TAct act = row.acts.at(next++);
                if (next < row.acts.size())
                    answerNext(); // the question that follows
                QWidget* target = testing_support::KeyTarget(box);
                switch (act) {
                case TAct::LetterN: QTest::keyClick(target, Qt::Key_N); break;
                case TAct::AltN: QTest::keyClick(target, Qt::Key_N, Qt::AltModifier); break;
                case TAct::TabSpace:
                    QTest::keyClick(target, Qt::Key_Tab);
                    QTest::keyClick(testing_support::KeyTarget(box), Qt::Key_Space);
                    break;
                case TAct::Esc: QTest::keyClick(target, Qt::Key_Escape); break;
                case TAct::Enter: QTest::keyClick(target, Qt::Key_Return); break;
                }
            });
        };
        answerNext();
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitFor([&] { return next >= row.acts.size() && !form.isVisible(); }, 30000))
            << "the program ended";
        EXPECT_EQ(next, row.acts.size()) << "one question for each answer, none after Ne";
        EXPECT_FALSE(form.RaMenc->Loaded());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no question left open";
        if (QWidget* left = QApplication::activeModalWidget())
            QTest::keyClick(testing_support::KeyTarget(left), Qt::Key_N);
        platform::SetUi(nullptr);
    }
}
