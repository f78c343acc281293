/*
 * Drives the modal file chooser with scripted keystrokes and checks the entries it lists, the
 * names it returns, its multiple selection, its folder navigation, its help window and its size
 * and position on the screen. Before the chooser opens, Drive registers a modal handler for each
 * showing of the chooser. Each handler records the listed texts and types that showing's keys into
 * the list. Each test starts in a temporary folder with four files and a subfolder. Results come
 * back through the fixture's result list and count and through the global SelectionCancelled flag.
 */
#include "ui/RaFileChooser.h"

#include "ui/RaMonitor.h"
#include "ui/RaPanels.h"
#include "ui/RaQuickHelp.h"
#include "ModalHelper.h"
#include "support/TempDir.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <fcntl.h>
#include <unistd.h>

using testing_support::OnModal;

namespace {

struct TStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Each pass acts on one showing of the chooser: records its entries and
// types its keys into the list.
struct TPasses {
    std::vector<std::vector<TStroke>> keys;
    std::vector<QStringList> shown;
    QString marked; // the status text of the last pass before its last key
};

// Before typing the last key of a pass, the handler saves the status panel text and registers the
// next pass, because that key may reopen the chooser inside keyClick, and a handler registered
// afterwards would come too late.
void Drive(const std::shared_ptr<TPasses>& passes, size_t pass = 0)
{
    if (pass >= passes->keys.size())
        return;
    OnModal([passes, pass](QWidget*) {
        ui::TRListBox& list = *ui::FileChooserForm().ListFil;
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        passes->shown.push_back(texts);
        const std::vector<TStroke>& strokes = passes->keys[pass];
        for (size_t i = 0; i < strokes.size(); ++i) {
            if (i + 1 == strokes.size()) {
                passes->marked = ui::FileChooserForm().ListStatusBar->Panel(1).Text;
                Drive(passes, pass + 1); // the last key may show the chooser again
            }
            QTest::keyClick(&list, strokes[i].key, strokes[i].modifiers);
        }
    });
}

class FileChooserTest : public ::testing::Test
{
protected:
    // SelectionCancelled is global and keeps its value between tests, so it is reset here; count
    // starts at -1, so a test can see that the chooser set it.
    FileChooserTest()
    {
        for (const char* name : {"a.txt", "Dlouhý název souboru.txt", "Mixed.Case.Name.TXT", "other.doc"})
            dir.Write(QString::fromUtf8(name), "x");
        QDir(dir.Path()).mkpath(QStringLiteral("Sub Folder"));
        QFile(dir.File(QStringLiteral("Sub Folder/inner.txt"))).open(QIODevice::WriteOnly);
        ui::SelectionCancelled = false;
    }

    // Drive must run before ShowFileChooser, because ShowFileChooser blocks until the chooser
    // closes; the passes are returned for the test to inspect.
    std::shared_ptr<TPasses> Run(std::vector<std::vector<TStroke>> keys, const QString& mask, bool folders,
                                 int* position = nullptr)
    {
        auto passes = std::make_shared<TPasses>();
        passes->keys = std::move(keys);
        Drive(passes);
        ui::ShowFileChooser(0, 0, mask, position, count, folders, result, QString());
        return passes;
    }

    testing_support::TTempDir dir;
    QStringList result;
    int count = -1;
};

TEST_F(FileChooserTest, EntriesAreAlignedOnTheDotAndKeepTheirRealNames)
{
    const QList<ui::TChooserEntry> entries = ui::ChooserEntries(dir.Path(), QStringLiteral("*.txt"), false);
    QStringList texts;
    for (const ui::TChooserEntry& e : entries)
        texts << e.Text;
    // the longest name without extension (20 characters) sets the dot column
    EXPECT_EQ(texts, QStringList({QStringLiteral("Dlouhý název souboru.txt"),
                                  QStringLiteral("Mixed.Case.Name     .TXT"),
                                  QStringLiteral("a                   .txt")}));
    // A mask that matches nothing still yields one entry, of kind Blank.
    EXPECT_TRUE(ui::ChooserEntries(dir.Path(), QStringLiteral("*.none"), false).first().Kind
                == ui::TChooserEntry::Blank);
    // a hidden file would come first and be the one proposed
    dir.Write(QStringLiteral(".skryty.txt"), "x");
    EXPECT_EQ(ui::ChooserEntries(dir.Path(), QStringLiteral("*.txt"), false).first().Name,
              QStringLiteral("Dlouhý název souboru.txt"));
}

// A name that is no UTF-8 text is offered as it decodes, never left out of
// the list, so that the operator sees every file a mask takes.
TEST_F(FileChooserTest, ANameThatIsNoTextIsListedToo)
{
    // The file is created with POSIX open on raw bytes, because a QString name cannot hold a byte
    // sequence that is not UTF-8.
    const QByteArray odd = QFile::encodeName(dir.Path()) + "/\377.txt";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QStringList names;
    for (const ui::TChooserEntry& e : ui::ChooserEntries(dir.Path(), QStringLiteral("*.txt"), false))
        names << e.Name;
    // Three .txt files from the fixture plus this one make four names.
    EXPECT_EQ(names.size(), 4) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QFile::decodeName("\377.txt")));
}

TEST_F(FileChooserTest, ShowsUpperCaseAndReturnsTheRealMixedCaseLongName)
{
    int position = 1;
    // Position 1 selects the second entry; names are shown in upper case after one leading blank,
    // yet the name returned keeps its case.
    const auto passes = Run({{{Qt::Key_Return}}}, dir.Path() + QStringLiteral("*.TXT"), false, &position);
    EXPECT_EQ(passes->shown.at(0), QStringList({QStringLiteral(" DLOUHÝ NÁZEV SOUBORU.TXT"),
                                                QStringLiteral(" MIXED.CASE.NAME     .TXT"),
                                                QStringLiteral(" A                   .TXT")}));
    // a name that differs from another one only in case is still the file chosen
    EXPECT_EQ(result, QStringList{QStringLiteral("Mixed.Case.Name.TXT")});
    EXPECT_EQ(count, 1);
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(ui::SelectionCancelled);

    // Passing true for the last flag makes the returned name include its folder.
    Run({{{Qt::Key_Return}}}, dir.Path() + QStringLiteral("*.txt"), true, &position);
    EXPECT_EQ(result, QStringList{dir.File(QStringLiteral("Mixed.Case.Name.TXT"))}) << "with its folder";
}

TEST_F(FileChooserTest, PositionIsClampedToTheList)
{
    struct TCase {
        int start;
        const char* name;
    } cases[] = {{99, "a.txt"}, {-5, "Dlouhý název souboru.txt"}};
    for (const TCase& c : cases) {
        int position = c.start;
        Run({{{Qt::Key_Return}}}, dir.Path() + QStringLiteral("*.txt"), false, &position);
        EXPECT_EQ(result, QStringList{QString::fromUtf8(c.name)}) << c.start;
    }
}

TEST_F(FileChooserTest, EscAndAnEmptyListGiveAnEmptyName)
{
    // Escape returns one empty name with count 1 and sets SelectionCancelled; an empty list shows
    // a single blank entry, and Return there also gives an empty name, but not a cancelled one.
    Run({{{Qt::Key_Escape}}}, dir.Path() + QStringLiteral("*.txt"), false);
    EXPECT_EQ(result, QStringList{QString()});
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(ui::SelectionCancelled);

    const auto passes = Run({{{Qt::Key_Return}}}, dir.Path() + QStringLiteral("*.none"), false);
    EXPECT_EQ(passes->shown.at(0), QStringList{QStringLiteral(" ")});
    EXPECT_EQ(result, QStringList{QString()});
    EXPECT_FALSE(ui::SelectionCancelled);
}

TEST_F(FileChooserTest, MultipleSelectionByInsertSpaceAndGrayKeys)
{
    struct TCase {
        const char* why;
        std::vector<TStroke> keys;
        QStringList expected;
        const char* status;
    } cases[] = {
        {"Insert marks and moves down, Space marks in place, a.txt was given",
         {{Qt::Key_Insert}, {Qt::Key_Space}, {Qt::Key_Return}},
         {QStringLiteral("Dlouhý název souboru.txt"), QStringLiteral("Mixed.Case.Name.TXT"), QStringLiteral("a.txt")},
         "Označeno: 3"},
        {"Gray + marks all, Gray * inverts",
         {{Qt::Key_Plus, Qt::KeypadModifier}, {Qt::Key_Space}, {Qt::Key_Asterisk, Qt::KeypadModifier},
          {Qt::Key_Return}},
         {QStringLiteral("Dlouhý název souboru.txt")}, "Označeno: 1"},
        {"Gray - unmarks all, the preselected name too", {{Qt::Key_Minus, Qt::KeypadModifier}, {Qt::Key_Return}},
         {QStringLiteral("Dlouhý název souboru.txt")}, "Označeno: 0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The preset result marks a.txt in advance, and the "@" at the start of the mask turns on
        // multiple selection.
        result = {QStringLiteral("a.txt")};
        const auto passes = Run({c.keys}, QStringLiteral("@") + dir.Path() + QStringLiteral("*.txt"), false);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(count, c.expected.size());
        // The status text is the one saved before Return, so it counts the marks at the moment of
        // choosing.
        EXPECT_EQ(passes->marked, QString::fromUtf8(c.status));
    }
}

TEST_F(FileChooserTest, FolderEntriesListTheFolderWithTheSamePattern)
{
    // the folder entry follows the files, "../" comes last
    const auto passes = Run({{{Qt::Key_End}, {Qt::Key_Up}, {Qt::Key_Return}},
                             {{Qt::Key_End}, {Qt::Key_Return}},
                             {{Qt::Key_Home}, {Qt::Key_Return}}},
                            dir.Path() + QStringLiteral("*.txt"), true);
    ASSERT_EQ(passes->shown.size(), 3u);
    // The first three entries are the files, so mid(3) leaves the folder entries.
    EXPECT_EQ(passes->shown[0].mid(3), QStringList({QStringLiteral(" SUB FOLDER/"), QStringLiteral(" ../")}));
    EXPECT_EQ(passes->shown[1],
              QStringList({QStringLiteral(" INNER   .TXT"), QStringLiteral(" ../")}));
    EXPECT_EQ(passes->shown[2], passes->shown[0]);
    EXPECT_EQ(result, QStringList{dir.File(QStringLiteral("Dlouhý název souboru.txt"))});
}

TEST_F(FileChooserTest, F1ShowsTheKeyList)
{
    QString caption;
    QString firstKeys;
    OnModal([&](QWidget* chooser) {
        OnModal([&](QWidget* help) {
            caption = help->windowTitle();
            // Section 1 is the help text's second line, the first line that lists keys.
            firstKeys = help->findChild<QPlainTextEdit*>()->toPlainText().section(QLatin1Char('\n'), 1, 1);
            QTest::keyClick(help->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
            // Registered before Escape closes the help, so it waits for the next modal window; its
            // Escape leaves the chooser cancelled, as checked below.
            OnModal([](QWidget* again) { QTest::keyClick(again->focusWidget(), Qt::Key_Escape); });
        });
        QTest::keyClick(chooser->focusWidget(), Qt::Key_F1);
    });
    ui::ShowFileChooser(0, 0, dir.Path() + QStringLiteral("*.txt"), nullptr, count, false, result, QString());
    EXPECT_EQ(caption, QStringLiteral("Seznam povelů"));
    EXPECT_EQ(firstKeys, QStringLiteral(" ESC,CTRL/ENTER - ukončení  "));
    EXPECT_TRUE(ui::SelectionCancelled);
}

} // namespace

// The chooser is wide enough for its title beside the title bar's buttons,
// even when the names it lists are short.
TEST_F(FileChooserTest, TheTitleShowsWhole)
{
    dir.Write(QStringLiteral("x.png"), "x");
    const QString title = QStringLiteral("Vyberte obrázek pro střed oznámení");
    int width = 0;
    int titleWidth = 0;
    testing_support::OnModal([&](QWidget* dialog) {
        width = dialog->width();
        QFont bold = dialog->font();
        bold.setBold(true);
        // The title is measured in the dialog's font made bold; the 60 pixels beyond it leave room
        // for the title bar's buttons.
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Escape);
    });
    ui::ShowFileChooser(0, 0, dir.Path() + QStringLiteral("*.png"), nullptr, count, false, result, title);
    EXPECT_GT(width, titleWidth + 60);
}

// However many files match, the window with its title bar and its buttons
// stays on the screen, centred or placed at an offset.
TEST_F(FileChooserTest, ALongListKeepsTheWindowAndItsButtonsOnTheScreen)
{
    // 200 matching files make a list much taller than the screen.
    for (int i = 0; i < 200; ++i)
        dir.Write(QStringLiteral("zaloha%1.zal").arg(i, 3, 10, QLatin1Char('0')), "x");
    const QRect screen = ui::ScreenAreaNear(nullptr);
    // An offset of (0, 0) centres the window; (5, 40) places it at an offset.
    for (const QPoint offset : {QPoint(0, 0), QPoint(5, 40)}) {
        SCOPED_TRACE(offset.y());
        QRect window;
        int buttonsBottom = 0;
        int frame = 0;
        testing_support::OnModal([&](QWidget* dialog) {
            frame = ui::FrameHeightOf(dialog);
            // The frame height is added because the widget's height does not include its title
            // bar.
            window = QRect(dialog->pos(), QSize(dialog->width(), dialog->height() + frame));
            const QWidget* ok = ui::FileChooserForm().ButtonOk;
            // The bottom of the OK button, mapped into the dialog and then moved by the dialog's
            // position and frame, gives its screen row; the check below allows it one pixel past
            // the screen's bottom row.
            buttonsBottom = ok->mapTo(dialog, QPoint(0, ok->height())).y() + dialog->pos().y() + frame;
            QTest::keyClick(testing_support::KeyTarget(dialog), Qt::Key_Escape);
        });
        ui::ShowFileChooser(offset.x(), offset.y(), dir.Path() + QStringLiteral("*.zal"), nullptr, count, false, result,
                            QStringLiteral("Nalezené soubory"));
        EXPECT_GE(window.top(), screen.top());
        EXPECT_LE(window.bottom(), screen.bottom());
        EXPECT_LE(buttonsBottom, screen.bottom() + 1);
    }
}
