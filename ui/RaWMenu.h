// The main menu of the main window, built at run time from a menu file. The
// file's lines become a tree of items (the parser below needs no widgets);
// the menu bar shows the tree, keeps the submenu levels, asks the
// application through its hook operations and runs the chosen items
// (RaMenuRun) and the keyboard of the open menu (RaMenuKeys).
#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace ui {

class TMenuNavigator;
class TRStatusBar;
struct TJudgedProgram;

// More than a menu file holds.
constexpr qint64 MenuFileMaxBytes = 4 * 1024 * 1024;

enum TTypNmext { tpnNone, tpnAll };
enum TTypExitMenu { exmNavrat, exmKonec, exmSysKonec };

// What choosing an item does.
enum class TItemHandler { None, ItemClick, ExitProgram, GoBack };

// The record of one item (every item but separators).
struct TMenuObj {
    QStringList Lines;     // the stored command lines
    QString UserStr;
    QString PassSpec;      // the user-file entry whose password the item asks for
    bool HideApp = true;
    bool BrowseItem = false;
    int Depth = 0;         // 0 for top-level items
    int SelIndex = 0;      // the child last highlighted in the item's drop-down
};

// One item of the menu tree; the root stands for the menu itself.
class TMenuNode
{
public:
    QString Caption;
    QString Hint;
    bool Enabled = true;
    bool Visible = true;
    int ImageIndex = -1;
    bool OwnerDraw = false;
    bool EscShortcut = false;
    TItemHandler Handler = TItemHandler::None;
    std::unique_ptr<TMenuObj> Obj;

    TMenuNode* Parent() const { return m_parent; }
    bool IsSeparator() const { return Caption == QLatin1String("-"); }
    bool IsTopLevel() const { return m_parent && !m_parent->m_parent; }
    int Count() const { return int(m_children.size()); }
    TMenuNode* Child(int index) const;
    TMenuNode* Last() const { return m_children.empty() ? nullptr : m_children.back().get(); }
    // The index among the parent's children; -1 for the root.
    int Index() const;
    // Steps from the root: 1 for top-level items.
    int Level() const;
    TMenuNode* Add();
    void Clear() { m_children.clear(); }

private:
    TMenuNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TMenuNode>> m_children;
};

// The items below the root in creation order (children after their parent),
// separators included: an item's place there is its component index.
QList<TMenuNode*> MenuComponents(const TMenuNode& root);
int ComponentIndex(const TMenuNode& root, const TMenuNode* item);
TMenuNode* ComponentAt(const TMenuNode& root, int index);

// ---- Lines of the menu file ------------------------------------------------

// TABs become blanks, "#" becomes "&", blanks around are dropped, a line of
// only "-" characters becomes "-".
QString NormalizeMenuLine(const QString& line);
QString DashLineToSeparator(const QString& text);
// The first word upper-cased when it begins with "." or "@" or ends with
// ":" (and is not "-"); otherwise empty.
QString MenuLineKeyword(const QString& line);
// The keywords of the file format (".REM", ".HD", ... without "@n" and "x:").
bool IsTableKeyword(const QString& keyword);
// Begins with "@", or "x: caption", or holds "&", or is "-".
bool IsMenuItemLine(const QString& line);
// The text after the keyword and the blanks after it.
QString TextAfterKeyword(const QString& line, const QString& keyword);
// The text after the first blank, trimmed, at most 255 characters.
QString TakeLineArgument(const QString& line);
// The text up to the first blank, or the whole line.
QString MenuLineFirstWord(const QString& line);

// The first word of a command line split into its folder and name: the
// word's own folder, else the given default folder.
QString CommandFolder(const QString& line, const QString& adrProg);
QString CommandMenuFolder(const QString& line, const QString& adrMen);
QString CommandFileName(const QString& line);

// Turns the lines of a menu file into the item tree under a root.
class TMenuFileParser
{
public:
    explicit TMenuFileParser(TMenuNode& root) : m_root(root) {}

    TTypNmext TypNmext = tpnNone;
    // Owner-drawn menus: one blank before and three after the captions below
    // the top level.
    bool PadSubCaptions = false;

    std::function<void(QString& line)> OnProcessLine;
    std::function<void(const QString& title)> OnTitle;
    // Sets the item's Enabled and Visible state from one of its lines.
    std::function<void(TMenuNode& item, const QString& keyword, const QString& text)> OnEvaluateLine;
    // A line that cannot be placed; the default writes a warning.
    std::function<void(const QString& message)> OnLog;

    void Parse(const QStringList& lines);
    void AddLine(const QString& raw);
    // Whether an item lay deeper than a menu can go (it was left out).
    bool TooDeep() const { return m_tooDeep; }

private:
    void AddItemLine(const QString& line, const QString& keyword);
    void AddAttributeLine(const QString& line, const QString& keyword);
    void AddCommandLine(TMenuNode& item, const QString& keyword, const QString& text);
    void StoreLine(TMenuNode& item, const QString& keyword, const QString& text, const QString& line);
    TMenuNode* AppendItem();
    // The last item at the depth, reached from the last top-level item by the
    // last child at each depth (kept in m_lastItems as items are added).
    TMenuNode* ItemAtDepth(int depth) const;
    void Log(const QString& message) const;

    TMenuNode& m_root;
    int m_nextDepth = 0;
    int m_curDepth = 0;
    bool m_explicitDepth = false;
    bool m_tooDeep = false;
    std::vector<TMenuNode*> m_lastItems; // index: depth
};

// Every enabled item with a record but neither lines nor sub-items is
// disabled (sub-items first).
void DisableEmptyItems(TMenuNode& item);

// ---- The menu bar ------------------------------------------------------------

using TOnIntMenu = std::function<bool(QObject* sender, const QString& cmd)>;
using TOnTstFil = std::function<bool(QObject* sender, const QString& sTstAdr, const QString& sTstFil)>;
using TOnExecMenu = std::function<bool(QObject* sender, QString& cmd)>;
using TOnBfLoadMenu = std::function<bool(QObject* sender, QString& sFileMnu, QString& sAdrMen, QString& sAdrProg)>;
using TOnExitMenu = std::function<bool(QObject* sender, TTypExitMenu typExitMenu)>;
using TOnLoadMenuFile = std::function<void(const QString& fileName)>;
using TOnProcessLine = std::function<void(QString& line)>;
using TNotifyEvent = std::function<void(QObject* sender)>;
// Sender: the action of the highlighted item (or null); key: a virtual key.
using TMenuKeyPressEvent = std::function<void(QObject* sender, int& key)>;
using TOnShowHelpEvent = std::function<void(QObject* sender, QString& text)>;

// Makes the folder current (the path layer finds it whatever its case);
// raises the run time's input/output error when it cannot.
void ChangeCurrentFolder(const QString& folder);
// A relative menu folder taken against the current folder, so that the menu
// file is still found once the folder has been made current.
QString AbsoluteMenuFolder(const QString& folder);

class TRMainMenu : public QMenuBar
{
    Q_OBJECT

public:
    // The owner is the form the menu belongs to.
    explicit TRMainMenu(QWidget* owner);
    ~TRMainMenu() override;

    QString FileMnu;
    QString AdrMen;   // joined with FileMnu as they are: a folder ends with "/"
    QString AdrProg;
    // A ".HD" title is also the text the desktop shows for the minimised window.
    bool SetAppTitle = true;
    // DoMinRun's answer without OnMinRun: the window hides while an ".INT" command runs.
    bool MinOnRun = true;
    // tpnAll: every plain command line is also offered as an ".NMEXT" line.
    TTypNmext TypNmext = tpnNone;
    // False: while the menu is rebuilt the bar shows one disabled item
    // "Aktualizace položek menu..." instead.
    bool RebuildOnLoading = true;
    // The main window's menu: captions below the top level get the blanks
    // its own drawing left around them.
    bool OwnerDrawn = false;

    // The events of the hook operations below. Texts are cut to 255
    // characters; the sender of OnCallInt is the chosen item's action (see
    // NodeOf), of the others the menu.
    TOnIntMenu OnCallInt, OnCallBExt, OnCallAExt, OnEnabItem, OnHideItem, OnEnabExt, OnHideExt, OnMinRun;
    TOnExecMenu OnExecExt;
    TOnTstFil OnEnabTstFil, OnHideTstFil;
    TOnBfLoadMenu OnBfLoadMenu, OnAfLoadMenu;
    TOnLoadMenuFile OnLoadMenuFile;
    TOnProcessLine OnProcessLine;
    TNotifyEvent OnMenuCreated, OnTitleChanged;
    TOnExitMenu OnExitMenu;
    TMenuKeyPressEvent OnKeyPress;
    TOnShowHelpEvent OnShowHelp;

    // Set while an item runs, a menu is built or RefreshAll runs: clicks,
    // highlights and the menu loop are ignored then.
    bool Busy = false;
    // Busy, or a chosen item waits to run.
    bool CommandUnderway() const { return Busy || m_itemQueued; }
    int BuildPhase = 0; // 0 idle, 1 reading the file, 2 adding the end item, 3 refreshing
    bool AutoOpenBar = true;
    int Level = 0;
    int EndItemIndex = -1;
    TMenuNode* SelectedItem = nullptr;

    // One entry per level reached; LevelOpeners holds the component index
    // of the item that opened the next level.
    QStringList LevelFiles;
    QVector<int> LevelOpeners;
    QStringList LevelMenuDirs;
    QStringList LevelProgDirs;
    QStringList LevelTitles;
    QStringList LevelCurDirs;

    TMenuNode& Root() { return m_root; }
    const TMenuNode& Root() const { return m_root; }
    QAction* ActionOf(const TMenuNode* item) const { return m_actions.value(item); }
    TMenuNode* NodeOf(const QObject* action) const;
    // The drop-down of an item with sub-items.
    QMenu* MenuOf(const TMenuNode* item) const { return m_menus.value(item); }
    QList<QMenu*> Menus() const { return m_menus.values(); }
    TMenuNode* EndItem() const;
    QWidget* OwnerForm() const { return m_owner; }
    TRStatusBar* StatusBar() const;
    TMenuNavigator& Navigator() { return *m_navigator; }
    bool Loaded() const { return m_loaded; }

    // The hook operations: each fires its event when assigned.
    virtual bool DoCallInt(QObject* item, const QString& cmd);
    virtual bool DoCallBExt(const QString& batchFile);
    virtual bool DoCallAExt(const QString& batchFile);
    virtual bool DoExecExt(QString& cmd);
    virtual bool DoEnabItem(const QString& text);
    virtual bool DoHideItem(const QString& text);
    virtual bool DoEnabTstFil(const QString& folder, const QString& name);
    virtual bool DoHideTstFil(const QString& folder, const QString& name);
    virtual bool DoEnabExt(const QString& line);
    virtual bool DoHideExt(const QString& line);
    virtual bool DoMinRun(const QString& cmd);
    // False when the handler refuses or the menu file is missing (error box);
    // a folder at its name is left to ReadMenuFile, which names it.
    virtual bool DoBfLoadMenu(QString& fileMnu, QString& adrMen, QString& adrProg);
    virtual bool DoAfLoadMenu(QString& fileMnu, QString& adrMen, QString& adrProg);
    virtual void DoLoadMenuFile(const QString& fileName);
    virtual void DoProcessLine(QString& line);
    virtual void DoMenuCreated();
    virtual void DoTitleChanged();
    virtual bool DoExitMenu(TTypExitMenu how);

    // The first build, at the owner's first activation; later calls do nothing.
    void LoadFirstMenu();
    // Builds the current level's menu from its file (ReadMenuFile); false
    // when the file was not read, which a box named, and the menu holds its
    // end item alone.
    bool BuildMenu(bool rebuild);
    void BeginMenuRebuild();
    void EndMenuRebuild();
    // Re-evaluates every item's state from its lines; the previous Busy.
    bool RefreshAll();
    // Sets Enabled and Visible of an item from one of its lines.
    void EvaluateItemLine(const QString& keyword, const QString& text, TMenuNode& item);
    // The status bar's text, through the typography and OnShowHelp.
    void SetStatusText(const QString& text);

    // Running items (RaMenuRun).
    void ItemClick(TMenuNode* item);
    void ExitProgram();
    void GoBack();
    // The next level from the item's ".MNU", ".ADRM" and ".ADRP" lines.
    bool OpenSubmenu(TMenuNode* item);
    // Association mode hands every line to the shell; true when a document opened.
    bool RunInternalLines(TMenuNode* item, bool association);
    void RunExternalLines(TMenuNode* item);

    // Opens the menu bar after the pending events, at SelectedItem (RaMenuKeys).
    void OpenMenuBar();

private:
    void ResetLevelStacks();
    // The lines of the menu file when it is the installation's own
    // (base::ReadProgramsFile: root's or the programs' owner's, closed to the
    // group's and others' writing, one name, no link of another user's),
    // judged on the very file its name resolves to, whatever the case of the
    // name, and read once, at most MenuFileMaxBytes. Anything else is named
    // in a box (a file that is not the installation's also in the error
    // log, with what the administrator does): no lines. With inUse, a file
    // that another process holds just now is not told but said there.
    std::optional<QStringList> ReadMenuFile(const QString& fileName, bool* inUse = nullptr);
    void BuildMenuFrom(bool rebuild, const QStringList& lines);
    void ParseMenuLines(const QStringList& lines);
    void SetTitle(const QString& title);
    void AddEndItem();
    void RefreshItemStates(TMenuNode& item);
    void EvaluateIfExist(const QString& text, TMenuNode& item);
    void EvaluateTestFile(const QString& keyword, const QString& text, TMenuNode& item);
    // The widgets of the tree.
    void ClearWidgets();
    void CreateWidgets();
    void AddNodeWidgets(TMenuNode& item, QMenu* menu);
    QAction* NewItemAction(TMenuNode& item, QObject* parent);
    void SyncAction(const TMenuNode& item);
    void SyncAllActions(const TMenuNode& item);
    void Dispatch(QAction* action);
    // Running items: false when the click ends at once (a document opened).
    bool RunItem(TMenuNode* item, bool& levelChanged);
    void RunLinesInOrder(TMenuNode* item, int firstInternal, int firstExternal);
    // Runs each line's program in turn; stops at a program that is not to
    // run (notRun, a verdict other than Runs).
    void RunLinesOneByOne(const QStringList& lines, const QString& title, TJudgedProgram& notRun);
    // Builds the current level's menu again, in the current folder: from
    // the lines when given (read already), else from its file.
    void RebuildLevel(const QStringList* lines = nullptr);
    void SetEndItemShortcut(bool esc);
    void BringToFront();

    TMenuNode m_root;
    QPointer<QWidget> m_owner;
    QPointer<TRStatusBar> m_statusBar;
    TMenuNavigator* m_navigator = nullptr;
    QHash<const TMenuNode*, QAction*> m_actions;
    QHash<const QAction*, TMenuNode*> m_nodes;
    QHash<const TMenuNode*, QMenu*> m_menus;
    QList<QPointer<QObject>> m_topWidgets;
    QPointer<QAction> m_rebuildPlaceholder;
    bool m_loaded = false;
    bool m_loadingFirst = false; // the window activates again while a box of the first load is open
    bool m_goingBack = false;
    bool m_itemQueued = false;
};

} // namespace ui
