// The system information window: the program and its maker, how many files
// and how much space the system's folders take (with a tree of every
// folder), where the folders are, and the state of the system with its
// memory figures, refreshed five times a second.
#pragma once

#include "ui/RaForm.h"

#include <QByteArray>
#include <QSet>
#include <QString>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QFont;

namespace ui {
class TRaEdit;
class TRBitBtn;
class TRLabel;
class TRPageControl;
class TRPanel;
class TRStatusBar;
class TRTabSheet;
} // namespace ui

namespace notice {

// Files and bytes of the ordinary files matching a mask in a folder
// (folders skipped); a missing folder counts nothing.
struct TFileUsage {
    qint64 count = 0;
    qint64 size = 0;
};
TFileUsage CountFilesAndSize(const QString& folder, const QString& mask);

// A size in KiB, or in MiB above 1024 KiB, with two decimals.
struct TSizeText {
    QString value;
    QString unit;
};
TSizeText SizeText(qint64 bytes);

// The figures of the memory line, in bytes (load in percent).
struct TMemoryStatus {
    int load = 0;
    quint64 totalPhys = 0;
    quint64 availPhys = 0;
    quint64 totalPageFile = 0;
    quint64 availPageFile = 0;
    quint64 totalVirtual = 0;
    quint64 availVirtual = 0;
};
// From the texts of /proc/meminfo and /proc/self/status; false when the
// memory lines are missing. The page file is memory and swap together, the
// virtual space the user address space of the process.
bool ParseMemoryStatus(const QByteArray& meminfo, const QByteArray& processStatus, TMemoryStatus& status);
bool QueryMemoryStatus(TMemoryStatus& status);

// A path that fits the width: its first folder, "/..." and as much of its
// end as fits.
QString ShortenPathToWidth(const QString& path, const QFont& font, int width);

// The line of a folder in the detail tree.
QString FolderTreeText(const QString& folder, const TFileUsage& usage);

// The credits tab's key sequence: letters typed with Shift, Ctrl and Alt.
class TCreditsSequence
{
public:
    // One key press; true when the sequence is complete.
    bool Key(int qtKey, Qt::KeyboardModifiers modifiers);
    void Clear() { m_typed.clear(); }
    QString Typed() const { return m_typed; }

private:
    QString m_typed;
};

class TFormInfosyst : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TFormInfosyst(QWidget* parent = nullptr);

    ui::TRStatusBar* RStatusBar1 = nullptr;
    ui::TRPageControl* RPagCon1 = nullptr;
    ui::TRTabSheet* tsProgram = nullptr;
    ui::TRTabSheet* tsMisto = nullptr;
    ui::TRTabSheet* tsSlozky = nullptr;
    ui::TRTabSheet* tsSystem = nullptr;
    ui::TRTabSheet* tsTeam = nullptr;
    ui::TRLabel* RLabel51 = nullptr;
    ui::TRLabel* RLabel55 = nullptr;
    ui::TRLabel* RLabel56 = nullptr;
    ui::TRLabel* rlCredits = nullptr;
    ui::TRPanel* RPanel2 = nullptr;
    ui::TRPanel* rpDetMisto = nullptr;
    QTreeWidget* TreeViewMisto = nullptr;
    ui::TRLabel* RLabel39 = nullptr;
    ui::TRLabel* RLabel41 = nullptr;
    ui::TRLabel* RLabel42 = nullptr;
    ui::TRLabel* RLabel148 = nullptr;
    ui::TRLabel* RLabel149 = nullptr;
    ui::TRLabel* RLabel150 = nullptr;
    // The seven usage rows: caption, count, size and unit.
    struct TUsageRow {
        ui::TRLabel* caption = nullptr;
        ui::TRLabel* count = nullptr;
        ui::TRLabel* size = nullptr;
        ui::TRLabel* unit = nullptr;
    };
    TUsageRow UsageRows[7];
    ui::TRaEdit* RaEdadrh = nullptr;
    ui::TRaEdit* RaEdadrd = nullptr;
    ui::TRaEdit* RaEdadrp = nullptr;
    ui::TRaEdit* RaEdadrs = nullptr;
    ui::TRaEdit* RaEdadrch = nullptr;
    ui::TRaEdit* RaEdadrprn = nullptr;
    ui::TRaEdit* RaEdadrzal = nullptr;
    ui::TRaEdit* RaEdcestina = nullptr;
    ui::TRLabel* RLabel28 = nullptr;
    ui::TRLabel* rlSystem = nullptr;
    ui::TRLabel* rlVerze = nullptr;
    ui::TRLabel* rlProgram = nullptr;
    ui::TRLabel* rlInterniVerze = nullptr;
    ui::TRLabel* rlDatTimPrg = nullptr;
    ui::TRLabel* rlMem[8] = {}; // rlMem1 to rlMem7 at 1 to 7
    ui::TRLabel* rlTimeDate = nullptr;
    ui::TRBitBtn* rbbDetail = nullptr;
    ui::TRBitBtn* RBitBtn1 = nullptr; // "Konec" of the space tab; the other "Konec" buttons act alike
    QList<ui::TRBitBtn*> EndButtons;
    QTimer* siTimer = nullptr;

    bool TreeHasFocus() const { return m_treeFocus; }
    // Totals of the usage rows.
    TFileUsage Totals() const { return m_totals; }

    void FillInfo();
    void siTimerTimer();
    void rbbDetailClick();
    // The folder's line and its subfolders below the parent (a root when
    // none); folders already walked (through links) are not entered again.
    void FillFolderTree(const QString& folder, QTreeWidgetItem* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateControls();
    ui::TRTabSheet* CreateProgramTab();
    ui::TRTabSheet* CreateSpaceTab();
    ui::TRTabSheet* CreateFoldersTab();
    ui::TRTabSheet* CreateSystemTab();
    ui::TRTabSheet* CreateCreditsTab();
    ui::TRBitBtn* EndButton(QWidget* parent);
    void FillUsageRow(int row, const QString& folder, const QString& mask, const QString& caption);
    // Esc or the close box in the tree leaves it; otherwise the window closes.
    bool TryClose();

    bool m_treeFocus = false;
    TFileUsage m_totals;
    TCreditsSequence m_credits;
    QSet<QString> m_walked;
};

// Opens the window for the command "OPTINFOSYST".
void ShowSystemInfo();

} // namespace notice
