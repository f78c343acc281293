// The file chooser: a keyboard-driven list of the files matching a mask,
// optionally with the subfolders and the folder above, for one file or,
// with a mask beginning with "@", for several. The names come back as the
// folder gives them: in their own case and whole.
#pragma once

#include "ui/RaForm.h"
#include "ui/RaMemo.h"

#include <QString>
#include <QStringList>

class QPushButton;

namespace ui {

// Whether the user cancelled the last selection.
extern bool SelectionCancelled;

// One entry of the chooser's list.
struct TChooserEntry {
    enum TKind { File, Folder, Parent, Self, Blank };
    TKind Kind = Blank;
    QString Name; // the real name; the folder path for Self
    QString Text; // the text shown
};

// The entries of a folder: the files matching the pattern, hidden ones
// (names beginning with ".") left out, names aligned on their extension dot,
// sorted; then with folders the subfolders and "../" (or the folder itself
// at the root); one blank entry for none.
QList<TChooserEntry> ChooserEntries(const QString& folder, const QString& pattern, bool listFolders);

class TGnFilForm : public TRForm
{
    Q_OBJECT

public:
    explicit TGnFilForm(QWidget* parent = nullptr);

    TRPanel* ListButPan = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonCancel = nullptr;
    TRStatusBar* ListStatusBar = nullptr;
    TRListBox* ListFil = nullptr;

    void Fill(const QList<TChooserEntry>& entries);
    void Place(int x, int y);

private:
    void ListFilKeyCatch(TKeyRecord& key);
    void ShowKeysHelp();
};

// The form, created at the first use and kept.
TGnFilForm& FileChooserForm();

// mask: a path with wildcards, "@" in front for multiple selection.
// x, y: offsets from the active form's corner (both 0: centred).
// position: the entry to start on, and the entry chosen (may be null).
// result: single selection the chosen name (empty when cancelled) and count
// 1; multiple selection the marked names and their count, and on entry the
// names to mark. With listFolders the names carry their folder.
void ShowFileChooser(int x, int y, const QString& mask, int* position, int& count, bool listFolders,
                     QStringList& result, const QString& caption);

} // namespace ui
