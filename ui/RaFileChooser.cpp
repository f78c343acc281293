/*
 * Lists the files, and optionally the folders, that a mask selects and runs one shared modal list
 * form over them to pick a file name or several. ShowFileChooser splits the mask into a resolved
 * folder and a name pattern, builds the rows with ChooserEntries, then fills, places and runs the
 * form that FileChooserForm keeps. Picking a folder, the folder above or the root entry lists that
 * folder and runs the form again. A leading "@" allows several rows to be chosen, and names
 * already in the result are preselected on the first pass. The outcome is left in result, count,
 * the optional position and SelectionCancelled.
 */
#include "ui/RaFileChooser.h"

#include "base/RaCodePage.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "ui/RaButtons.h"
#include "ui/RaMonitor.h"
#include "ui/RaPanels.h"
#include "ui/RaQuickHelp.h"
#include "ui/RaWaitPanel.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

// Every run of ShowFileChooser sets this: true when the form was not accepted or no row was
// current.
bool SelectionCancelled = false;

namespace {

// The narrowest column base names are padded to, so the dots of short names still line up.
constexpr int MinNameWidth = 8;
constexpr int ButtonHeight = 24;
// what the window manager's buttons and margins take of a title bar
constexpr int TitleBarButtons = 120;

// The characters before the last dot, or the whole length without one: "report.txt" gives 6 and
// "a.b.c" gives 3.
int BaseLength(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return int(dot < 0 ? name.size() : dot);
}

// The name with blanks before its last dot, so that the dot stands in the
// column after width.
QString AlignedName(const QString& name, int width)
{
    // For example, "ab.txt" at width 8 gives "ab      .txt". A name without a dot comes back
    // unpadded, and a base longer than width is not cut.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name;
    return name.left(dot).leftJustified(width, QLatin1Char(' ')) + name.mid(dot);
}

bool ByBytes(const TChooserEntry& a, const TChooserEntry& b)
{
    const QByteArray x = base::ToCp1250(a.Text);
    const QByteArray y = base::ToCp1250(b.Text);
    // Equal bytes fall back to comparing the texts themselves.
    return x != y ? x < y : a.Text < b.Text;
}

// The folder (resolved, ending with "/") and the name pattern of a mask.
void SplitMask(const QString& mask, QString& folder, QString& pattern)
{
    const QString path = platform::NormalizeSeparators(mask);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    pattern = path.mid(slash + 1);
    if (pattern.isEmpty())
        pattern = QStringLiteral("*");
    QString dir = slash < 0 ? QString() : path.left(slash + 1);
    if (!platform::IsAbsolutePath(dir))
        dir = QDir::currentPath() + QLatin1Char('/') + dir;
    folder = QDir::cleanPath(platform::ResolvePath(dir));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
}

// A Folder row goes one level down and a Parent row one level up; any other kind, such as the
// root's Self row, keeps the folder, so the list is simply rebuilt.
QString FolderOf(const QString& folder, const TChooserEntry& entry)
{
    switch (entry.Kind) {
    case TChooserEntry::Folder: return QDir::cleanPath(folder + entry.Name) + QLatin1Char('/');
    case TChooserEntry::Parent: {
        QDir dir(folder);
        dir.cdUp();
        const QString up = dir.absolutePath();
        return up.endsWith(QLatin1Char('/')) ? up : up + QLatin1Char('/');
    }
    default: return folder;
    }
}

// The QPointer becomes null if the form is destroyed, and FileChooserForm then creates a new one.
QPointer<TGnFilForm> g_chooser;

// The files of the folder (anything but a folder) the pattern matches, by
// every name the folder holds: a name that is no UTF-8 text is shown as it
// decodes rather than left out.
QStringList FileNames(const QString& folder, const QString& pattern)
{
    // An empty folder means the current one.
    const QString resolved = platform::ResolvePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (resolved.isEmpty())
        return {};
    // Names are examined relative to the open descriptor, so each raw byte name is used as the
    // folder gives it, without decoding or joining paths.
    const int fd = ::open(QFile::encodeName(resolved).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QList<QByteArray> names;
    platform::ListEntriesAt(fd, names);
    QStringList files;
    for (const QByteArray& name : names) {
        struct stat st {};
        // fstatat with flags 0 follows links, so a link to a folder is left out too; a name whose
        // stat fails counts as a file.
        if (::fstatat(fd, name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode))
            continue;
        const QString shown = QFile::decodeName(name);
        if (platform::WildcardMatch(shown, pattern))
            files << shown;
    }
    ::close(fd);
    return files;
}

} // namespace

// Files come first, sorted by ByBytes and padded to the longest base name (at least MinNameWidth)
// so that their dots line up. With listFolders the folders follow, case-insensitively by name,
// then either the root itself or "..".
QList<TChooserEntry> ChooserEntries(const QString& folder, const QString& pattern, bool listFolders)
{
    // hidden files, like hidden folders, are not offered
    QStringList files = FileNames(folder, pattern);
    // The pattern may match dot names, so they are removed here.
    files.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    int width = MinNameWidth;
    for (const QString& name : files)
        width = qMax(width, BaseLength(name));
    QList<TChooserEntry> entries;
    for (const QString& name : files)
        entries << TChooserEntry{TChooserEntry::File, name, AlignedName(name, width)};
    std::sort(entries.begin(), entries.end(), ByBytes);

    if (listFolders) {
        const QDir dir(folder);
        const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                  QDir::Name | QDir::IgnoreCase);
        for (const QString& name : folders)
            if (!name.startsWith(QLatin1Char('.')))
                entries << TChooserEntry{TChooserEntry::Folder, name, name + QLatin1Char('/')};
        // At the root there is no "..", so the root itself is offered; choosing it lists the same
        // folder again.
        if (dir.isRoot())
            entries << TChooserEntry{TChooserEntry::Self, folder, folder};
        else
            entries << TChooserEntry{TChooserEntry::Parent, QStringLiteral(".."), QStringLiteral("../")};
    }
    // The list always has a row, so a current row exists; choosing the Blank row ends
    // ShowFileChooser with an empty name.
    if (entries.isEmpty())
        entries << TChooserEntry{TChooserEntry::Blank, QString(), QString()};
    return entries;
}

// ---- the form

TGnFilForm::TGnFilForm(QWidget* parent) : TRForm(parent)
{
    setObjectName(QStringLiteral("GnFilForm"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    ListFil = new TRListBox(this);
    ListFil->setObjectName(QStringLiteral("ListFil"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(9);
    ListFil->setFont(fixed);
    ListStatusBar = new TRStatusBar(this);
    ListStatusBar->setObjectName(QStringLiteral("ListStatusBar"));
    ListFil->StatusBar = ListStatusBar;

    ListButPan = new TRPanel(this);
    ListButPan->setObjectName(QStringLiteral("ListButPan"));
    ListButPan->setFrameStyle(QFrame::NoFrame);
    ListButPan->DirEsc = QStringLiteral("ListFil");
    ListButPan->setFixedHeight(ButtonHeight + 6);
    auto* ok = new TRBitBtn(ListButPan);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setText(QStringLiteral("OK"));
    auto* cancel = new TRBitBtn(ListButPan);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    cancel->setText(QStringLiteral("Storno"));
    ButtonOk = ok;
    ButtonCancel = cancel;
    auto* buttons = new QHBoxLayout(ListButPan);
    buttons->setContentsMargins(0, 3, 0, 3);
    buttons->addStretch();
    for (QPushButton* button : {ButtonOk, ButtonCancel}) {
        button->setFixedHeight(ButtonHeight);
        buttons->addWidget(button);
        buttons->addStretch();
    }
    // RunModal in ShowFileChooser reads these results; anything but Accepted counts as cancelled.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListFil);
    layout->addWidget(ListStatusBar);
    layout->addWidget(ListButPan);

    ListFil->OnKeyCatch = [this](QObject*, TKeyRecord& key, bool&) { ListFilKeyCatch(key); };
    connect(ListFil, &QListWidget::itemDoubleClicked, this, [this] { done(QDialog::Accepted); });
    DoCreate();
}

void TGnFilForm::ListFilKeyCatch(TKeyRecord& key)
{
    const bool plain = !(key.Modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    switch (key.Key) {
    case VK_RETURN:
        // ShowFileChooser always sets FilesMode, so there Enter accepts even with multiple
        // selection.
        if (!ListFil->MultiSelect() || (key.Modifiers & Qt::ControlModifier) || ListFil->FilesMode) {
            key.Key = 0;
            done(QDialog::Accepted);
        }
        break;
    case VK_ESCAPE:
        key.Key = 0;
        done(QDialog::Rejected);
        break;
    case VK_SPACE:
        // Only Space without Control, Alt or Shift toggles the current row, and the row does not
        // move.
        if (ListFil->MultiSelect() && plain) {
            key.Key = 0;
            if (QListWidgetItem* entry = ListFil->currentItem())
                entry->setSelected(!entry->isSelected());
        }
        break;
    case VK_F1:
        key.Key = 0;
        ShowKeysHelp();
        break;
    default:
        break;
    }
}

void TGnFilForm::ShowKeysHelp()
{
    // The lines go into the quick help in this order, starting with an empty line, and are shown
    // under the title passed to QuickHelpShow.
    for (const char* line : {"", " ESC,CTRL/ENTER - ukončení", " INS     - označení souboru a posun dolů",
                             " mezera  - označení souboru bez posunu", " Gray +  - označení všech souborů",
                             " Gray -  - zrušení označení všech souborů", " Gray *  - inverze označení"})
        QuickHelpAddLine(QString::fromUtf8(line));
    QuickHelpShow(QStringLiteral("Seznam povelů"));
}

// Row i must match entries[i], because ShowFileChooser and Preselect map rows back to entries by
// index.
void TGnFilForm::Fill(const QList<TChooserEntry>& entries)
{
    ListFil->clear();
    // shown upper-cased; what is chosen keeps the name the folder gives
    for (const TChooserEntry& entry : entries)
        ListFil->addItem(QLatin1Char(' ') + entry.Text.toUpper());
}

void TGnFilForm::Place(int x, int y)
{
    const QFontMetrics formMetrics(font());
    const QFontMetrics listMetrics(ListFil->font());
    // The width is the largest of a sample text, the widest row plus 40 and the bold title plus
    // TitleBarButtons, capped later by the screen.
    int width = formMetrics.horizontalAdvance(QStringLiteral("abcdiABCDIWW.1234")) + 80;
    for (int i = 0; i < ListFil->count(); ++i)
        width = qMax(width, listMetrics.horizontalAdvance(ListFil->item(i)->text()) + 40);
    // the title shows whole beside the title bar's buttons
    QFont titleFont = font();
    titleFont.setBold(true);
    width = qMax(width, QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + TitleBarButtons);
    const int itemHeight = qMax(ListFil->sizeHintForRow(0), listMetrics.height());
    int height = ListFil->count() * itemHeight + itemHeight / 2 + ListFil->frameWidth() * 2
                 + static_cast<QWidget*>(ListStatusBar)->sizeHint().height() + ListButPan->height();
    // The first status panel fits "count/count" in nines: 120 rows give "999/999".
    const QString digits(QString::number(ListFil->count()).size(), QLatin1Char('9'));
    ListStatusBar->SetPanelWidth(0, ListStatusBar->fontMetrics().horizontalAdvance(digits + QLatin1Char('/') + digits)
                                        + 8);

    const QRect screen = ScreenAreaNear(nullptr);
    width = qMin(width, screen.width() - 16);
    QWidget* active = ActiveOrMainForm();
    // The form itself, or a hidden form, gives no anchor.
    if (active == this || (active && !active->isVisible()))
        active = nullptr;
    // the window, its title bar included, stays on the screen
    const int frame = FrameHeightOf(this);
    // A non-zero x or y is an offset from the active form's top-left corner, or from (9, 0)
    // without one. The height is cut so the bottom stays 10 pixels plus the frame above the
    // screen's bottom, but never below 1.
    if (x != 0 || y != 0) {
        const QPoint corner = active ? active->mapToGlobal(QPoint(0, 0)) : QPoint(9, 0);
        const QPoint at = corner + QPoint(x, y);
        height = qMax(1, qMin(height, screen.y() + screen.height() - at.y() - 10 - frame));
        setFixedSize(width, height);
        move(at);
    } else {
        // Otherwise the form is centred on the screen and is no taller than the active form.
        height = qMin(height, screen.height() - frame);
        if (active)
            height = qMin(height, active->height());
        setFixedSize(width, height);
        move(screen.x() + (screen.width() - width) / 2, screen.y() + qMax(0, (screen.height() - height - frame) / 2));
    }
}

TGnFilForm& FileChooserForm()
{
    // Created once without a parent and reused by every call.
    if (!g_chooser)
        g_chooser = new TGnFilForm(nullptr);
    return *g_chooser;
}

namespace {

void Preselect(TRListBox& list, const QList<TChooserEntry>& entries, const QString& folder, const QStringList& names)
{
    for (int i = 0; i < entries.size(); ++i) {
        const TChooserEntry& e = entries.at(i);
        // A preselected name may be a full path in this folder or a bare name.
        if (e.Kind == TChooserEntry::File && (names.contains(folder + e.Name) || names.contains(e.Name)))
            list.item(i)->setSelected(true);
    }
}

QString ResultName(const QString& folder, const QString& name, bool listFolders)
{
    // A full path only when folders can be browsed, since the folder may then differ from the
    // mask's.
    return listFolders ? folder + name : name;
}

} // namespace

void ShowFileChooser(int x, int y, const QString& mask, int* position, int& count, bool listFolders,
                     QStringList& result, const QString& caption)
{
    const bool multi = mask.startsWith(QLatin1Char('@'));
    QString folder, pattern;
    SplitMask(multi ? mask.mid(1) : mask, folder, pattern);
    TGnFilForm& form = FileChooserForm();
    TRListBox& list = *form.ListFil;
    list.FilesMode = true;
    list.SetMultiSelect(multi);
    // Kept before result is cleared at the end; only the first pass preselects from it.
    const QStringList given = multi ? result : QStringList();

    QList<TChooserEntry> entries;
    int chosen = -1;
    bool cancelled = true;
    for (bool firstPass = true;; firstPass = false) {
        entries = ChooserEntries(folder, pattern, listFolders);
        form.Fill(entries);
        form.setWindowTitle(caption.isEmpty() ? folder + pattern : caption);
        form.Place(x, y);
        // The stored position is clamped to the rows; entries is never empty, so the range is
        // valid.
        const int start = position ? qBound(0, *position, int(entries.size()) - 1) : 0;
        // In multiple selection, moving the current row leaves the selection as it is.
        list.setCurrentRow(start, multi ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
        if (firstPass && multi)
            Preselect(list, entries, folder, given);
        list.setFocus(Qt::OtherFocusReason);
        list.ShowStatusLine();

        const int modal = form.RunModal();
        chosen = list.currentRow();
        // No current row counts as a cancel even when OK was pressed.
        cancelled = modal != QDialog::Accepted || chosen < 0;
        SelectionCancelled = cancelled;
        if (position)
            *position = chosen;
        if (cancelled)
            break;
        const TChooserEntry& entry = entries.at(chosen);
        // A Blank row ends the loop like a file, giving an empty name below.
        if (entry.Kind == TChooserEntry::File || entry.Kind == TChooserEntry::Blank)
            break;
        folder = FolderOf(folder, entry); // a folder, the folder above, or the same one again
    }

    result.clear();
    // With multiple selection, the selected file rows of the last listed folder form the result,
    // in list order.
    if (multi && !cancelled) {
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).Kind == TChooserEntry::File && list.item(i)->isSelected())
                result << ResultName(folder, entries.at(i).Name, listFolders);
        if (!result.isEmpty()) {
            count = int(result.size());
            return;
        }
    }
    // A multiple selection that was accepted with nothing selected reaches the single-name path
    // below and returns its current row.
    if (multi && cancelled) {
        count = 0; // a cancelled selection hands back nothing
        return;
    }
    // A cancelled single choice, or a current row that is not a file, still returns one empty name
    // with count 1.
    const bool file = !cancelled && entries.at(chosen).Kind == TChooserEntry::File;
    result << (file ? ResultName(folder, entries.at(chosen).Name, listFolders) : QString());
    count = 1;
}

} // namespace ui
