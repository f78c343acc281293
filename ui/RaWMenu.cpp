/*
 * Reads a menu file into a tree of TMenuNode items, builds a Qt menu bar from that tree, and runs
 * the item the operator chooses. LoadFirstMenu or BuildMenu reads the file through ReadMenuFile,
 * which decodes it from code page 1250 and splits it into lines. BuildMenuFrom then clears the old
 * widgets, lets TMenuFileParser turn each line into an item or into an attribute of the current
 * item, disables empty items, appends the end item, and creates one QAction or QMenu per node. The
 * maps m_actions, m_nodes and m_menus tie actions and nodes together until the next ClearWidgets.
 * Every handler is reached through a Do… wrapper, which cuts texts to 255 characters and gives a
 * default answer when no handler is set; RefreshAll judges the stored lines again through the same
 * wrappers.
 */
#include "ui/RaWMenu.h"

#include "base/RaCommon.h"
#include "base/RaCodePage.h"
#include "base/RaConfigFiles.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaFields.h"
#include "base/RaSysUtil.h"
#include "platform/RFile.h"
#include "platform/RPath.h"
#include "ui/RaFocus.h"
#include "ui/RaMenuKeys.h"
#include "ui/RaPanels.h"
#include "ui/RaProgramFiles.h"

#include <QDir>
#include <QKeySequence>
#include <QScopedValueRollback>
#include <QLoggingCategory>
#include <QMenu>
#include <QRegularExpression>

namespace ui {

// Log writes here only when no OnLog handler is set.
Q_LOGGING_CATEGORY(lcMenuFile, "mvquelo.menu")

namespace {

// The length Short cuts texts to before they are stored or passed to a handler; shorter texts pass
// unchanged.
constexpr int ShortStringMax = 255;
// An @ depth outside 0..MaxMenuDepth is ignored with a log line, and AppendItem refuses an item
// once the next depth passes it.
constexpr int MaxMenuDepth = 255; // deeper than any menu can be; keeps the depth counters in range

// The keywords are compared with MenuLineKeyword's result, which is upper-cased, so a file may
// write them in any case.
const QLatin1String KwRem(".REM");
const QLatin1String KwHd(".HD");
const QLatin1String KwHlp(".HLP");
const QLatin1String KwTst(".TST");
const QLatin1String KwTstm(".TSTM");
const QLatin1String KwNmext(".NMEXT");
const QLatin1String KwIntBrow(".INTBROW");
const QLatin1String KwUserStr(".USERSTR");
const QLatin1String KwImg(".IMG");
const QLatin1String KwPass(".PASS");
const QLatin1String KwHideApp(".HIDEAPP");

// The keywords whose lines are kept with the item, keyword first.
const QStringList& StoredKeywords()
{
    static const QStringList list{QStringLiteral(".MNU"),   QStringLiteral(".ADRM"),    QStringLiteral(".ADRP"),
                                  QStringLiteral(".INT"),   QStringLiteral(".INTMT"),   QStringLiteral(".INTMF"),
                                  QStringLiteral(".INTBROW"), QStringLiteral(".TST"),   QStringLiteral(".TSTM"),
                                  QStringLiteral(".NMEXT"), QStringLiteral(".ASOC")};
    return list;
}

// The keywords whose text OnEnabItem and OnHideItem judge.
const QStringList& ItemTestKeywords()
{
    static const QStringList list{QStringLiteral(".INT"),     QStringLiteral(".INTMT"), QStringLiteral(".INTMF"),
                                  QStringLiteral(".INTBROW"), QStringLiteral(".NMEXT"), QStringLiteral(".ASOC")};
    return list;
}

QString Short(const QString& text)
{
    return text.left(ShortStringMax);
}

// "0" or "False" is false; another number or any other text is true.
bool HideAppValue(const QString& text)
{
    // Only a whole trimmed number counts as a number, so " 2 " gives true, "-0" gives false,
    // "false" gives false and "Yes" gives true.
    bool isNumber = false;
    const qlonglong number = text.trimmed().toLongLong(&isNumber);
    if (isNumber)
        return number != 0;
    return text.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
}

// Whole folders, names and extensions: a file is found by its full name.
void SplitCommandWord(const QString& line, QString& folder, QString& nameWithExtension)
{
    // Only the text before the first blank is split, so arguments after the command word never
    // reach the folder or the name.
    QString extension;
    QString name;
    base::SplitFileName(MenuLineFirstWord(line), folder, extension, name);
    nameWithExtension = name + extension;
}

// Texts given to the events are upper-cased the way the hooks expect them.
QString Upper(const QString& text)
{
    return text.toUpper();
}

// Lines split at CR LF, LF or a lone CR; a break at the very end adds no line.
QStringList SplitLines(const QString& text)
{
    // "\r\n" is tried before its parts, so a CR LF pair is one break: "a\r\nb\n" splits to a, b
    // and an empty last line, which is dropped. Only one empty line is dropped, so "a\n\n" keeps a
    // and one empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// ---- The tree -----------------------------------------------------------------

TMenuNode* TMenuNode::Child(int index) const
{
    // An index out of range gives null rather than failing.
    return index >= 0 && index < Count() ? m_children.at(size_t(index)).get() : nullptr;
}

// Searches the parent's children in order; gives -1 for the root.
int TMenuNode::Index() const
{
    if (!m_parent)
        return -1;
    for (int i = 0; i < m_parent->Count(); ++i)
        if (m_parent->Child(i) == this)
            return i;
    return -1;
}

// Counts the parents up to the root: the root is 0 and an item on the bar is 1. The parser's
// m_lastItems counts an item on the bar as depth 0.
int TMenuNode::Level() const
{
    int level = 0;
    for (const TMenuNode* node = this; node->m_parent; node = node->m_parent)
        ++level;
    return level;
}

// The child is owned by m_children through unique_ptr, so the pointer it returns stays valid as
// more children are added.
TMenuNode* TMenuNode::Add()
{
    m_children.push_back(std::make_unique<TMenuNode>());
    m_children.back()->m_parent = this;
    return m_children.back().get();
}

// Pre-order: each child comes before its own children, so a root with A (holding A1) and B gives
// A, A1, B.
static void CollectComponents(const TMenuNode& item, QList<TMenuNode*>& list)
{
    for (int i = 0; i < item.Count(); ++i) {
        list.append(item.Child(i));
        CollectComponents(*item.Child(i), list);
    }
}

QList<TMenuNode*> MenuComponents(const TMenuNode& root)
{
    QList<TMenuNode*> list;
    CollectComponents(root, list);
    return list;
}

// Builds the whole list on every call; -1 when the item is not in the tree.
int ComponentIndex(const TMenuNode& root, const TMenuNode* item)
{
    return int(MenuComponents(root).indexOf(const_cast<TMenuNode*>(item)));
}

TMenuNode* ComponentAt(const TMenuNode& root, int index)
{
    // QList::value gives null for an index out of range.
    return MenuComponents(root).value(index);
}

// ---- Lines ----------------------------------------------------------------------

QString MenuLineFirstWord(const QString& line)
{
    // Only a space ends the word; NormalizeMenuLine has already turned tabs into spaces.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

QString DashLineToSeparator(const QString& text)
{
    if (text.isEmpty())
        return text;
    for (const QChar c : text)
        if (c != QLatin1Char('-'))
            return text;
    return QStringLiteral("-");
}

QString NormalizeMenuLine(const QString& line)
{
    QString text = line;
    // Tabs become blanks and '#' becomes '&', Qt's accelerator mark, before the blanks are
    // trimmed. So "\t---  " ends as "-" and "#Open" as "&Open".
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('#'), QLatin1Char('&'));
    base::TrimLeadingBlanks(text);
    return DashLineToSeparator(base::TrimRightS(text));
}

QString MenuLineKeyword(const QString& line)
{
    // The first word, upper-cased, is a keyword when it starts with '.' or '@' or ends with ':',
    // such as ".TST", "@2" or "A:"; a lone "-" is never one.
    const QString word = MenuLineFirstWord(line).toUpper();
    if (word.isEmpty() || word == QLatin1String("-"))
        return QString();
    if (word.startsWith(QLatin1Char('.')) || word.startsWith(QLatin1Char('@')) || word.endsWith(QLatin1Char(':')))
        return word;
    return QString();
}

bool IsTableKeyword(const QString& keyword)
{
    // Lines with these keywords reach StoreLine with keyword and text apart. AddLine handles .REM,
    // .HD and .HLP before this is asked.
    static const QStringList others{KwRem, KwHd, KwHlp, KwUserStr, KwImg, KwPass, KwHideApp};
    return StoredKeywords().contains(keyword) || others.contains(keyword);
}

bool IsMenuItemLine(const QString& line)
{
    // An item line starts with '@', holds an accelerator mark ('#' already turned to '&'), is a
    // separator, or has ':' and a blank after its first character, as in "A: Copy".
    if (line.startsWith(QLatin1Char('@')) || line.contains(QLatin1Char('&')) || line == QLatin1String("-"))
        return true;
    return line.size() >= 3 && line.at(1) == QLatin1Char(':') && line.at(2) == QLatin1Char(' ');
}

QString TextAfterKeyword(const QString& line, const QString& keyword)
{
    // Drops exactly the keyword's length, so the keyword must stand at the start of the line; a
    // rest made only of dashes becomes the separator.
    QString text = line.mid(keyword.size());
    base::TrimLeadingBlanks(text);
    return DashLineToSeparator(text);
}

QString TakeLineArgument(const QString& line)
{
    // The text after the first blank, trimmed and cut to 255 characters; nothing when the line has
    // no blank.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : Short(line.mid(blank + 1).trimmed());
}

QString CommandFolder(const QString& line, const QString& adrProg)
{
    QString folder;
    QString name;
    SplitCommandWord(line, folder, name);
    // The command word's own folder when it has one, else the given default folder.
    return folder.isEmpty() ? adrProg : folder;
}

QString CommandMenuFolder(const QString& line, const QString& adrMen)
{
    return CommandFolder(line, adrMen);
}

QString CommandFileName(const QString& line)
{
    QString folder;
    QString name;
    SplitCommandWord(line, folder, name);
    return name;
}

// ---- The parser -------------------------------------------------------------------

void TMenuFileParser::Parse(const QStringList& lines)
{
    // The tree is not cleared: m_lastItems is seeded with the chain of last children, so new lines
    // go on below the deepest last item. BuildMenuFrom clears the tree first, so there the chain
    // starts empty.
    m_nextDepth = 0;
    m_curDepth = 0;
    m_explicitDepth = false;
    m_tooDeep = false;
    m_lastItems.clear();
    for (TMenuNode* item = m_root.Last(); item; item = item->Last())
        m_lastItems.push_back(item);
    for (const QString& line : lines)
        AddLine(line);
}

void TMenuFileParser::AddLine(const QString& raw)
{
    // The line is cut to 255 characters before OnProcessLine sees it, and the handler's changes
    // are normalised like the file's own text.
    QString line = Short(raw);
    if (OnProcessLine)
        OnProcessLine(line);
    line = NormalizeMenuLine(line);
    if (line.isEmpty())
        return;
    const QString keyword = MenuLineKeyword(line);
    if (keyword == KwRem)
        return;
    if (keyword == KwHd) {
        if (OnTitle)
            OnTitle(TextAfterKeyword(line, keyword));
        return;
    }
    if (keyword == KwHlp) {
        // A hint goes to the item at the current depth, a separator included.
        if (TMenuNode* item = ItemAtDepth(m_curDepth))
            item->Hint = TextAfterKeyword(line, keyword);
        else
            Log(QStringLiteral("hint without an item ignored: ") + line);
        return;
    }
    if (IsMenuItemLine(line))
        AddItemLine(line, keyword);
    else
        AddAttributeLine(line, keyword);
}

void TMenuFileParser::AddItemLine(const QString& line, const QString& keyword)
{
    // A keyword that is not an @ depth is put back in front of the caption, upper-cased, so "a:
    // copy" shows as "A: copy".
    QString caption = keyword.isEmpty() ? line : TextAfterKeyword(line, keyword);
    if (keyword.startsWith(QLatin1Char('@'))) {
        bool valid = false;
        const int depth = keyword.mid(1).toInt(&valid);
        if (valid && (depth < 0 || depth > MaxMenuDepth)) {
            Log(QStringLiteral("depth out of range left as it was: ") + line);
        } else if (valid) {
            // After "@n", the item goes to depth n under the last item of depth n−1. AppendItem
            // then raises m_nextDepth, so plain item lines that follow become its children.
            m_nextDepth = depth;
            m_curDepth = depth;
            m_explicitDepth = true;
        } else {
            Log(QStringLiteral("depth that is no number left as it was: ") + line);
        }
    } else {
        m_explicitDepth = false;
        m_curDepth = m_nextDepth;
        if (!keyword.isEmpty() && caption != QLatin1String("-"))
            caption = keyword + QLatin1Char(' ') + caption;
    }
    // With no accelerator mark, the first character becomes the accelerator: "Exit" becomes
    // "&Exit".
    if (!caption.contains(QLatin1Char('&')) && caption != QLatin1String("-"))
        caption.prepend(QLatin1Char('&'));

    TMenuNode* item = AppendItem();
    if (!item) {
        Log(QStringLiteral("item deeper than the menu ignored: ") + line);
        return;
    }
    // Separators get no Obj, so attribute lines after them are logged as lines without an item.
    if (caption == QLatin1String("-")) {
        item->Caption = caption;
        return;
    }
    // Items below the bar get one blank before and three after the caption when the bar is
    // owner-drawn.
    if (PadSubCaptions && !item->IsTopLevel())
        caption = QLatin1Char(' ') + caption + QStringLiteral("   ");
    item->Caption = base::TypographyDashes(caption);
    // An Obj marks a real item: AddAttributeLine attaches lines only to items that have one, and
    // DisableEmptyItems judges only those.
    item->Obj = std::make_unique<TMenuObj>();
    item->Obj->Depth = m_curDepth;
}

TMenuNode* TMenuFileParser::AppendItem()
{
    // Depth 0 starts a new top-level item and drops the whole chain of deeper items. For "&File",
    // "&Open", "@1 &Tools", "&Sub": Open and Tools go under File, and Sub goes under Tools.
    if (m_nextDepth == 0) {
        m_nextDepth = 1;
        m_lastItems.assign(1, m_root.Add());
        return m_lastItems.back();
    }
    // This can only be reached when "@255" raised m_nextDepth past the limit; ParseMenuLines
    // reports TooDeep once after parsing.
    if (m_nextDepth > MaxMenuDepth) {
        m_tooDeep = true;
        return nullptr;
    }
    const int depth = m_nextDepth;
    TMenuNode* parent = ItemAtDepth(depth - 1);
    // No parent at the depth above, or a separator there, gives null, and AddItemLine logs the
    // line.
    if (!parent || parent->IsSeparator())
        return nullptr;
    if (m_explicitDepth)
        ++m_nextDepth;
    // Entries deeper than the new item are dropped, so later lines cannot reach items of an
    // earlier branch.
    m_lastItems.resize(size_t(depth));
    m_lastItems.push_back(parent->Add());
    return m_lastItems.back();
}

TMenuNode* TMenuFileParser::ItemAtDepth(int depth) const
{
    return depth >= 0 && size_t(depth) < m_lastItems.size() ? m_lastItems[size_t(depth)] : nullptr;
}

void TMenuFileParser::AddAttributeLine(const QString& line, const QString& keyword)
{
    // Attribute lines attach to the item at the depth of the latest item line.
    TMenuNode* item = ItemAtDepth(m_curDepth);
    if (!item || !item->Obj) {
        Log(QStringLiteral("line without an item ignored: ") + line);
        return;
    }
    if (IsTableKeyword(keyword)) {
        AddCommandLine(*item, keyword, TextAfterKeyword(line, keyword));
        return;
    }
    // an external command line keeps whatever it begins with
    if (keyword.isEmpty() && TypNmext == tpnAll)
        StoreLine(*item, KwNmext, line, KwNmext + QLatin1Char(' ') + line);
    StoreLine(*item, keyword, line, line);
}

void TMenuFileParser::AddCommandLine(TMenuNode& item, const QString& keyword, const QString& text)
{
    // The stored line is rebuilt as keyword, one blank, text: ".tst   a.exe" is stored as ".TST
    // a.exe".
    StoreLine(item, keyword, text, keyword + QLatin1Char(' ') + text);
}

void TMenuFileParser::StoreLine(TMenuNode& item, const QString& keyword, const QString& text, const QString& line)
{
    // The handler sees each line before it is stored; ParseMenuLines makes it EvaluateItemLine, so
    // states are judged once while loading.
    if (OnEvaluateLine)
        OnEvaluateLine(item, keyword, text);
    TMenuObj& obj = *item.Obj;
    // .USERSTR, .IMG, .PASS and .HIDEAPP only set fields of the item; every other line joins
    // Lines.
    if (keyword == KwUserStr) {
        obj.UserStr = text;
    } else if (keyword == KwImg) {
        bool valid = false;
        const int index = text.toInt(&valid);
        // A text that is no number gives -1.
        item.ImageIndex = valid ? index : -1;
    } else if (keyword == KwPass) {
        obj.PassSpec = Short(text);
    } else if (keyword == KwHideApp) {
        obj.HideApp = HideAppValue(text);
    } else {
        obj.Lines.append(line);
        if (keyword == KwIntBrow) {
            item.OwnerDraw = true;
            obj.BrowseItem = true;
        }
        // The first stored line makes the item clickable unless it already has a handler.
        if (item.Handler == TItemHandler::None)
            item.Handler = TItemHandler::ItemClick;
    }
}

void TMenuFileParser::Log(const QString& message) const
{
    if (OnLog)
        OnLog(message);
    else
        qCWarning(lcMenuFile).noquote() << message;
}

void DisableEmptyItems(TMenuNode& item)
{
    for (int i = 0; i < item.Count(); ++i) {
        TMenuNode& child = *item.Child(i);
        DisableEmptyItems(child);
        // Children are judged first. An item with an Obj but no stored lines and no children is
        // disabled; a parent is never disabled for children that were. The end item is added after
        // this runs, so it is never disabled here.
        if (child.Enabled && child.Obj && child.Obj->Lines.isEmpty() && child.Count() == 0)
            child.Enabled = false;
    }
}

// ---- The menu bar -------------------------------------------------------------------

TRMainMenu::TRMainMenu(QWidget* owner) : QMenuBar(owner), m_owner(owner ? owner->window() : nullptr)
{
    // Keeps the bar inside the owner window rather than in a platform's global menu bar.
    setNativeMenuBar(false);
    m_navigator = new TMenuNavigator(*this);
    ResetLevelStacks();
}

TRMainMenu::~TRMainMenu()
{
    SelectedItem = nullptr;
    ClearWidgets();
}

void TRMainMenu::ResetLevelStacks()
{
    // One entry per menu level, indexed by Level; a reset leaves only level 0, built from the
    // current names.
    LevelFiles = QStringList{FileMnu};
    LevelOpeners = QVector<int>{-1};
    LevelMenuDirs = QStringList{AdrMen};
    LevelProgDirs = QStringList{AdrProg};
    LevelTitles = QStringList{QString()};
    LevelCurDirs = QStringList{QString()};
}

TMenuNode* TRMainMenu::NodeOf(const QObject* action) const
{
    // A sender that is no QAction, or an action that was cleared, gives null.
    return m_nodes.value(qobject_cast<const QAction*>(action));
}

TRStatusBar* TRMainMenu::StatusBar() const
{
    return m_statusBar;
}

TMenuNode* TRMainMenu::EndItem() const
{
    // Null while EndItemIndex is -1, as it is after ClearWidgets.
    return m_root.Child(EndItemIndex);
}

// ---- Hook operations ----

bool TRMainMenu::DoCallInt(QObject* item, const QString& cmd)
{
    // The Do… wrappers pass texts cut to 255 characters. With no handler, the call, exec and
    // enable wrappers answer true, the hide wrappers false, and DoMinRun gives MinOnRun.
    return OnCallInt ? OnCallInt(item, Short(cmd)) : true;
}

bool TRMainMenu::DoCallBExt(const QString& batchFile)
{
    return OnCallBExt ? OnCallBExt(this, Short(batchFile)) : true;
}

bool TRMainMenu::DoCallAExt(const QString& batchFile)
{
    return OnCallAExt ? OnCallAExt(this, Short(batchFile)) : true;
}

bool TRMainMenu::DoExecExt(QString& cmd)
{
    if (!OnExecExt)
        return true;
    QString text = Short(cmd);
    const bool result = OnExecExt(this, text);
    // The command is written back even when the handler left it alone, so a longer command comes
    // back cut to 255 characters.
    cmd = text;
    return result;
}

bool TRMainMenu::DoEnabItem(const QString& text)
{
    return OnEnabItem ? OnEnabItem(this, Short(text)) : true;
}

bool TRMainMenu::DoHideItem(const QString& text)
{
    return OnHideItem ? OnHideItem(this, Short(text)) : false;
}

bool TRMainMenu::DoEnabTstFil(const QString& folder, const QString& name)
{
    return OnEnabTstFil ? OnEnabTstFil(this, Short(folder), Short(name)) : true;
}

bool TRMainMenu::DoHideTstFil(const QString& folder, const QString& name)
{
    return OnHideTstFil ? OnHideTstFil(this, Short(folder), Short(name)) : false;
}

bool TRMainMenu::DoEnabExt(const QString& line)
{
    return OnEnabExt ? OnEnabExt(this, Short(line)) : true;
}

bool TRMainMenu::DoHideExt(const QString& line)
{
    return OnHideExt ? OnHideExt(this, Short(line)) : false;
}

bool TRMainMenu::DoMinRun(const QString& cmd)
{
    return OnMinRun ? OnMinRun(this, Short(cmd)) : MinOnRun;
}

// The handler sees the names upper-cased; what it changes is taken over, the
// names otherwise keep their case for the file access.
static bool FireLoadEvent(const TOnBfLoadMenu& event, QObject* sender, QString& fileMnu, QString& adrMen,
                          QString& adrProg)
{
    if (!event)
        return true;
    // The handler gets upper-cased, cut copies, and only a value it changed is taken back. So
    // "main.mnu" is shown as "MAIN.MNU" but stays "main.mnu" unless the handler sets another name.
    const QString file = Short(Upper(fileMnu));
    const QString menuDir = Short(Upper(adrMen));
    const QString progDir = Short(Upper(adrProg));
    QString f = file, m = menuDir, p = progDir;
    const bool result = event(sender, f, m, p);
    if (f != file)
        fileMnu = f;
    if (m != menuDir)
        adrMen = m;
    if (p != progDir)
        adrProg = p;
    return result;
}

static void MenuFileNotFound(const QString& fileName)
{
    base::ErrorBox(QStringLiteral("Soubor Menu \"") + fileName + QStringLiteral("\" nenalezen"), QString(), false);
}

bool TRMainMenu::DoBfLoadMenu(QString& fileMnu, QString& adrMen, QString& adrProg)
{
    if (!FireLoadEvent(OnBfLoadMenu, this, fileMnu, adrMen, adrProg))
        return false;
    // a folder at the name is no missing menu: reading it names it, as any
    // file that is not the installation's menu
    if (base::FileExistsS(adrMen + fileMnu) || (!fileMnu.isEmpty() && platform::IsFolder(adrMen + fileMnu)))
        return true;
    // A missing menu shows its box and stops the load, as a refusing OnBfLoadMenu does.
    MenuFileNotFound(adrMen + fileMnu);
    return false;
}

bool TRMainMenu::DoAfLoadMenu(QString& fileMnu, QString& adrMen, QString& adrProg)
{
    return FireLoadEvent(OnAfLoadMenu, this, fileMnu, adrMen, adrProg);
}

void TRMainMenu::DoLoadMenuFile(const QString& fileName)
{
    if (OnLoadMenuFile)
        OnLoadMenuFile(Short(fileName));
}

void TRMainMenu::DoProcessLine(QString& line)
{
    if (OnProcessLine)
        OnProcessLine(line);
}

void TRMainMenu::DoMenuCreated()
{
    if (OnMenuCreated)
        OnMenuCreated(this);
}

void TRMainMenu::DoTitleChanged()
{
    if (OnTitleChanged)
        OnTitleChanged(this);
}

bool TRMainMenu::DoExitMenu(TTypExitMenu how)
{
    return OnExitMenu ? OnExitMenu(this, how) : true;
}

// ---- Building ----

void ChangeCurrentFolder(const QString& folder)
{
    // An unresolvable path, or one that cannot become the current folder, raises an in/out error
    // with ErrPathNotFound.
    const QString resolved = platform::ResolvePath(folder);
    if (resolved.isEmpty() || !QDir::setCurrent(resolved))
        base::RaiseInOutError(platform::ErrPathNotFound, folder);
}

QString AbsoluteMenuFolder(const QString& folder)
{
    // A relative folder is made absolute against the current folder, because LoadFirstMenu changes
    // the current folder right after this.
    if (folder.isEmpty() || platform::IsAbsolutePath(folder))
        return folder;
    return QDir::currentPath() + QLatin1Char('/') + platform::NormalizeSeparators(folder);
}

void TRMainMenu::LoadFirstMenu()
{
    // Stops a second or nested first load; the rollback clears m_loadingFirst however this
    // returns.
    if (m_loaded || m_loadingFirst)
        return;
    const QScopedValueRollback loading(m_loadingFirst, true);
    // The owner is taken again from window(), as the bar may have been placed in another window
    // since it was made.
    m_owner = window();
    QString file = FileMnu, menuDir = AdrMen, progDir = AdrProg;
    // A refused or missing menu closes the owner window.
    if (!DoBfLoadMenu(file, menuDir, progDir)) {
        if (m_owner)
            m_owner->close();
        return;
    }
    FileMnu = file;
    AdrMen = AbsoluteMenuFolder(menuDir);
    AdrProg = progDir;
    // The stacks are reset after the names are taken over, so level 0 holds the names the handler
    // chose.
    ResetLevelStacks();
    m_statusBar = qobject_cast<TRStatusBar*>(FindStatusBar(m_owner));
    if (!AdrMen.isEmpty())
        ChangeCurrentFolder(AdrMen);
    // Level 0 remembers the folder that is current once the menu folder has been entered.
    LevelCurDirs[0] = QDir::currentPath();
    m_navigator->WatchOwner(m_owner);
    // a menu in use is asked for again while the operator wants it
    const QString fileName = LevelMenuDirs.value(Level) + LevelFiles.value(Level);
    std::optional<QStringList> lines;
    // The loop ends when the lines are read, when the failure is not an in-use file (ReadMenuFile
    // has shown its box), or when the operator answers Ne.
    for (bool inUse = true; !lines && inUse;) {
        lines = ReadMenuFile(fileName, &inUse);
        QChar answer = QLatin1Char('A');
        if (!lines && inUse)
            base::ConfirmYesNo(base::FileInUseText(platform::ResolvePath(fileName))
                                   + QStringLiteral("\nMenu zatím nelze načíst. Zkusit to znovu? (Ne: program skončí.)"),
                               QStringLiteral("AN"), answer);
        inUse = inUse && answer == QLatin1Char('A'); // Esc keeps Ano: only Ne ends
    }
    // A file that was not read still gets a menu built from no lines, so only the end item is made
    // before the window closes.
    BuildMenuFrom(true, lines.value_or(QStringList()));
    if (!lines) {
        // no menu of a file that was not read: the box said why
        if (m_owner)
            m_owner->close();
        return;
    }
    m_loaded = true;
    // The bar is opened only when no build or refresh is running.
    if (AutoOpenBar && !Busy)
        OpenMenuBar();
}

namespace {

// Restores Busy and the build phase however the build ends.
class TBuildGuard
{
public:
    // Saves Busy and sets it; the destructor restores it and the phase on any exit, exceptions
    // included. Done restores them early so OnMenuCreated sees the menu idle; EndMenuRebuild still
    // runs after it, from the destructor.
    TBuildGuard(TRMainMenu& menu, bool rebuild) : m_menu(menu), m_busy(menu.Busy), m_rebuild(rebuild)
    {
        if (m_rebuild)
            m_menu.BeginMenuRebuild();
        m_menu.Busy = true;
    }
    ~TBuildGuard()
    {
        m_menu.Busy = m_busy;
        m_menu.BuildPhase = 0;
        if (m_rebuild)
            m_menu.EndMenuRebuild();
    }
    TBuildGuard(const TBuildGuard&) = delete;
    TBuildGuard& operator=(const TBuildGuard&) = delete;

    void Done()
    {
        m_menu.Busy = m_busy;
        m_menu.BuildPhase = 0;
        m_menu.DoMenuCreated();
    }

private:
    TRMainMenu& m_menu;
    bool m_busy;
    bool m_rebuild;
};

} // namespace

bool TRMainMenu::BuildMenu(bool rebuild)
{
    // A file that cannot be read leaves a menu holding only the end item, and the result is false.
    const std::optional<QStringList> lines = ReadMenuFile(LevelMenuDirs.value(Level) + LevelFiles.value(Level));
    BuildMenuFrom(rebuild, lines.value_or(QStringList()));
    return lines.has_value();
}

void TRMainMenu::BuildMenuFrom(bool rebuild, const QStringList& lines)
{
    TBuildGuard guard(*this, rebuild);
    // BuildPhase is 1 while parsing, 2 while the widgets are made, 3 during RefreshAll and 0
    // otherwise.
    BuildPhase = 1;
    // Clears first because the parser appends to m_root; the old actions point into the old nodes.
    ClearWidgets();
    DoLoadMenuFile(LevelMenuDirs.value(Level) + LevelFiles.value(Level));
    ParseMenuLines(lines);
    DisableEmptyItems(m_root);
    BuildPhase = 2;
    m_root.Obj = std::make_unique<TMenuObj>();
    // Added after DisableEmptyItems and after all parsed items, so it is the last entry on the
    // bar.
    AddEndItem();
    CreateWidgets();
    guard.Done();
}

std::optional<QStringList> TRMainMenu::ReadMenuFile(const QString& fileName, bool* inUse)
{
    // its lines start programs: the installation's own file only
    const base::TConfigFile file = base::ReadProgramsFile(fileName, MenuFileMaxBytes);
    // In-use is reported before any box, so the caller asks the operator instead of showing an
    // error.
    if (inUse)
        *inUse = file.InUse();
    if (inUse && *inUse)
        return std::nullopt; // the caller tells it
    switch (file.result) {
    // The bytes are decoded as code page 1250 before splitting.
    case base::TConfigRead::Read: return SplitLines(base::FromCp1250(file.bytes));
    case base::TConfigRead::Missing: MenuFileNotFound(fileName); break;
    case base::TConfigRead::Foreign:
        NameForeignProgramsFile(file, QStringLiteral("spouštěné programy"),
                                QStringLiteral("Menu z něj nelze použít."));
        break;
    case base::TConfigRead::Failed:
        base::ErrorBox(QStringLiteral("Soubor Menu \"%1\" nelze přečíst").arg(file.path), file.reason, false);
        break;
    }
    return std::nullopt;
}

void TRMainMenu::ParseMenuLines(const QStringList& lines)
{
    TMenuFileParser parser(m_root);
    parser.TypNmext = TypNmext;
    parser.PadSubCaptions = OwnerDrawn;
    parser.OnProcessLine = [this](QString& line) { DoProcessLine(line); };
    parser.OnTitle = [this](const QString& title) { SetTitle(title); };
    parser.OnEvaluateLine = [this](TMenuNode& item, const QString& keyword, const QString& text) {
        EvaluateItemLine(keyword, text, item);
    };
    parser.Parse(lines);
    // One box for the whole file, however many items were too deep.
    if (parser.TooDeep())
        base::ErrorBox(QStringLiteral("Menu v souboru \"") + LevelMenuDirs.value(Level) + LevelFiles.value(Level)
                           + QStringLiteral("\" je vnořeno hlouběji než %1 úrovní").arg(MaxMenuDepth),
                       QStringLiteral("Hlubší položky nejsou v menu zobrazeny."), false);
}

void TRMainMenu::SetTitle(const QString& title)
{
    if (m_owner)
        m_owner->setWindowTitle(title);
    // The title is kept per level so a deeper menu's Návrat item can name the menu it returns to.
    if (Level >= 0 && Level < LevelTitles.size())
        LevelTitles[Level] = title;
    // the text the desktop shows for the program's minimised window
    if (SetAppTitle && m_owner)
        m_owner->setWindowIconText(title);
    DoTitleChanged();
}

void TRMainMenu::AddEndItem()
{
    TMenuNode* item = m_root.Add();
    // Level 0 ends the program; a deeper level goes back and names the previous level's title in
    // its hint.
    if (Level == 0) {
        item->Caption = QStringLiteral("&Konec");
        item->Hint = QStringLiteral("Konec programu");
        item->Handler = TItemHandler::ExitProgram;
    } else {
        item->Caption = QStringLiteral("&Návrat");
        item->Hint = QStringLiteral("Návrat na předchozí menu: \"") + LevelTitles.value(Level - 1) + QLatin1Char('"');
        item->Handler = TItemHandler::GoBack;
    }
    item->Caption = base::TypographyDashes(item->Caption);
    item->OwnerDraw = true;
    // NewItemAction gives this item the Escape shortcut and lets the navigator watch it.
    item->EscShortcut = true;
    item->Obj = std::make_unique<TMenuObj>();
    EndItemIndex = item->Index();
}

void TRMainMenu::BeginMenuRebuild()
{
    // No placeholder when RebuildOnLoading is set or one is already shown; it goes before the
    // first action, or at the end of an empty bar.
    if (RebuildOnLoading || m_rebuildPlaceholder)
        return;
    auto* placeholder = new QAction(QStringLiteral("Aktualizace položek menu..."), this);
    placeholder->setEnabled(false);
    insertAction(actions().value(0), placeholder);
    m_rebuildPlaceholder = placeholder;
}

void TRMainMenu::EndMenuRebuild()
{
    // ClearWidgets leaves the placeholder in place, so it is removed only here; the QPointer is
    // null when it is already gone.
    delete m_rebuildPlaceholder.data();
}

// ---- States ----

bool TRMainMenu::RefreshAll()
{
    // Returns the earlier Busy and restores it afterwards.
    const bool previous = Busy;
    Busy = true;
    BuildPhase = 3;
    RefreshItemStates(m_root);
    SyncAllActions(m_root);
    BuildPhase = 0;
    Busy = previous;
    return previous;
}

void TRMainMenu::RefreshItemStates(TMenuNode& item)
{
    for (int i = 0; i < item.Count(); ++i) {
        TMenuNode& child = *item.Child(i);
        if (child.Obj) {
            for (const QString& stored : child.Obj->Lines) {
                // Stored lines are judged upper-cased; a line not starting with '.' is judged with
                // no keyword, as an external command.
                const QString line = Upper(stored);
                const QString keyword = line.startsWith(QLatin1Char('.')) ? MenuLineFirstWord(line) : QString();
                EvaluateItemLine(keyword, keyword.isEmpty() ? line : TextAfterKeyword(line, keyword), child);
            }
        }
        RefreshItemStates(child);
    }
}

void TRMainMenu::EvaluateItemLine(const QString& keyword, const QString& text, TMenuNode& item)
{
    // Enabled and Visible are overwritten, not combined, so of several lines the last one that
    // decides wins. A handler that is not set leaves the state as it was.
    if (ItemTestKeywords().contains(keyword)) {
        if (OnEnabItem)
            item.Enabled = DoEnabItem(Upper(text));
        if (OnHideItem)
            item.Visible = !DoHideItem(Upper(text));
    }
    // Any line, with or without a keyword, may test a file with "IF EXIST ".
    if (text.startsWith(QLatin1String("IF EXIST "), Qt::CaseInsensitive))
        EvaluateIfExist(text, item);
    if (keyword == KwTst || keyword == KwTstm)
        EvaluateTestFile(keyword, text, item);
    if (keyword.isEmpty()) {
        if (OnEnabExt)
            item.Enabled = DoEnabExt(Upper(text));
        if (OnHideExt)
            item.Visible = !DoHideExt(Upper(text));
    }
}

void TRMainMenu::EvaluateIfExist(const QString& text, TMenuNode& item)
{
    QString rest = text.mid(int(qstrlen("IF EXIST ")));
    base::TrimLeadingBlanks(rest);
    // The file is looked for under the command word's folder, or under AdrProg when the word has
    // none.
    item.Enabled = base::FileExistsS(CommandFolder(rest, AdrProg) + CommandFileName(rest));
}

void TRMainMenu::EvaluateTestFile(const QString& keyword, const QString& text, TMenuNode& item)
{
    // .TST looks in the program folder, .TSTM in the menu folder. OnEnabTstFil is asked only when
    // the file exists, OnHideTstFil always.
    const QString folder = keyword == KwTst ? CommandFolder(text, AdrProg) : CommandMenuFolder(text, AdrMen);
    const QString name = CommandFileName(text);
    item.Enabled = base::FileExistsS(folder + name);
    if (OnEnabTstFil && item.Enabled)
        item.Enabled = DoEnabTstFil(Upper(folder), Upper(name));
    if (OnHideTstFil)
        item.Visible = !DoHideTstFil(Upper(folder), Upper(name));
}

void TRMainMenu::SetStatusText(const QString& text)
{
    QString shown = base::TypographyDashes(text);
    // Without a status bar OnShowHelp is not called either.
    if (!m_statusBar)
        return;
    if (OnShowHelp)
        OnShowHelp(this, shown);
    m_statusBar->SetSimpleText(shown);
}

// ---- Widgets ----

void TRMainMenu::ClearWidgets()
{
    SelectedItem = nullptr;
    // Every action except the placeholder leaves the bar. The top-level menus and actions are
    // deleted, and the submenus and their actions go with their parent menus; the maps are cleared
    // before the tree they point into.
    for (QAction* action : actions())
        if (action != m_rebuildPlaceholder)
            removeAction(action);
    for (const QPointer<QObject>& widget : std::exchange(m_topWidgets, {}))
        delete widget.data();
    m_actions.clear();
    m_nodes.clear();
    m_menus.clear();
    m_root.Clear();
    EndItemIndex = -1;
}

void TRMainMenu::CreateWidgets()
{
    for (int i = 0; i < m_root.Count(); ++i) {
        TMenuNode& item = *m_root.Child(i);
        // A top-level item with children becomes a menu; one without children becomes an action
        // directly on the bar.
        if (item.Count() > 0) {
            auto* menu = new QMenu(this);
            m_menus.insert(&item, menu);
            m_actions.insert(&item, menu->menuAction());
            m_nodes.insert(menu->menuAction(), &item);
            addMenu(menu);
            m_navigator->WatchMenu(menu);
            AddNodeWidgets(item, menu);
            // m_topWidgets holds what ClearWidgets must delete.
            m_topWidgets.append(menu);
        } else {
            QAction* action = NewItemAction(item, this);
            addAction(action);
            m_topWidgets.append(action);
        }
        SyncAction(item);
    }
}

void TRMainMenu::AddNodeWidgets(TMenuNode& item, QMenu* menu)
{
    for (int i = 0; i < item.Count(); ++i) {
        TMenuNode& child = *item.Child(i);
        if (child.Count() > 0) {
            auto* sub = new QMenu(menu);
            m_menus.insert(&child, sub);
            m_actions.insert(&child, sub->menuAction());
            m_nodes.insert(sub->menuAction(), &child);
            menu->addMenu(sub);
            m_navigator->WatchMenu(sub);
            AddNodeWidgets(child, sub);
        } else {
            menu->addAction(NewItemAction(child, menu));
        }
        SyncAction(child);
    }
}

QAction* TRMainMenu::NewItemAction(TMenuNode& item, QObject* parent)
{
    auto* action = new QAction(parent);
    action->setSeparator(item.IsSeparator());
    m_actions.insert(&item, action);
    m_nodes.insert(action, &item);
    if (item.EscShortcut) {
        action->setShortcut(QKeySequence(Qt::Key_Escape));
        m_navigator->WatchEndAction(action);
    }
    // Each triggered action only queues its item; Dispatch runs it later.
    connect(action, &QAction::triggered, this, [this, action] { Dispatch(action); });
    return action;
}

void TRMainMenu::SyncAction(const TMenuNode& item)
{
    QAction* action = m_actions.value(&item);
    if (!action)
        return;
    // Separators keep no text or hint.
    if (!item.IsSeparator()) {
        action->setText(base::TypographyEnabled() ? base::TypographyDashes(item.Caption) : item.Caption);
        action->setStatusTip(item.Hint);
    }
    action->setEnabled(item.Enabled);
    action->setVisible(item.Visible);
}

void TRMainMenu::SyncAllActions(const TMenuNode& item)
{
    for (int i = 0; i < item.Count(); ++i) {
        SyncAction(*item.Child(i));
        SyncAllActions(*item.Child(i));
    }
}

// Items run after the menu has closed, as a chosen item's command arrives
// after the menu loop; the item may rebuild the whole menu.
void TRMainMenu::Dispatch(QAction* action)
{
    // m_itemQueued stays true until the queued call runs. The QPointer and the lookup at run time
    // let an action deleted or cleared by a rebuild in between come to nothing.
    m_itemQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, guarded = QPointer<QAction>(action)] {
            m_itemQueued = false;
            TMenuNode* item = guarded ? NodeOf(guarded) : nullptr;
            if (!item)
                return;
            switch (item->Handler) {
            case TItemHandler::ItemClick:
                ItemClick(item);
                break;
            case TItemHandler::ExitProgram:
                ExitProgram();
                break;
            case TItemHandler::GoBack:
                GoBack();
                break;
            case TItemHandler::None:
                break;
            }
        },
        Qt::QueuedConnection);
}

} // namespace ui
