// The notice parameters and their file "MVQuelo.ini" in the program folder:
// company name for printing, the maker's credit line, the two print
// offsets, the print language, the fonts of the three text kinds, the age
// limit of old notice files and the sixteen phrase lists (eight parts of a
// notice, for a man and a woman). One form is both their editor and their
// only holder in memory; other windows create it hidden and use its
// controls.
#pragma once

#include "notice/QlFileStamp.h"
#include "notice/QlNoticeData.h"
#include "ui/RaForm.h"

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QGridLayout;
class QTabWidget;

namespace ui {
class TRaEdit;
class TRCheckBox;
class TRComboBox;
class TRIniFile;
class TRLabel;
class TRMemIniFile;
class TRSpeedButton;
class TRStatusBar;
class TRStringGrid;
class TRPageControl;
} // namespace ui

namespace notice {

class TActionPanel;

// The cell editor of the phrase grids: at most 255 characters, and only
// characters Windows-1250 holds (others are refused with a message).
class TPhraseCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// Limits a text control to what a stored value can hold: 255 characters
// and Windows-1250; a refused character is reported in Czech.
void LimitToStoredText(QWidget* lineEditOrCombo);

// The three rows "Verš", "Jméno", "Texty" of the font controls (name list,
// size list, bold and italic toggles), named like their keys.
void BuildFontRows(QWidget* group, QGridLayout* grid, ui::TRComboBox* (&names)[3], ui::TRComboBox* (&sizes)[3],
                   ui::TRSpeedButton* (&bold)[3], ui::TRSpeedButton* (&italic)[3]);
// The fonts the three rows show.
TNoticeFonts ReadFontRows(ui::TRComboBox* const (&names)[3], ui::TRComboBox* const (&sizes)[3],
                          ui::TRSpeedButton* const (&bolds)[3], ui::TRSpeedButton* const (&italics)[3]);

// The names of the sixteen grids, in the order of their sections.
const QStringList& PhraseGridNames();

class TfrmQlParam : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TfrmQlParam(QWidget* parent = nullptr);
    ~TfrmQlParam() override;

    std::unique_ptr<base::TRMemIniFile> ParamIni;

    ui::TRPageControl* rpcParam = nullptr;
    ui::TRaEdit* reNazevFirmy = nullptr;
    ui::TRCheckBox* rcbMivo = nullptr;
    ui::TRaEdit* reLevyPosun = nullptr;
    ui::TRaEdit* reHorniPosun = nullptr;
    ui::TRComboBox* rcbJazyk = nullptr;
    ui::TRLabel* rlJazyk = nullptr;
    ui::TRaEdit* reSmazat = nullptr;
    ui::TRComboBox* FontName[3] = {};
    ui::TRComboBox* FontSize[3] = {};
    ui::TRSpeedButton* FontBold[3] = {};
    ui::TRSpeedButton* FontItalic[3] = {};
    QList<ui::TRStringGrid*> Grids; // in the order of PhraseGridNames
    QList<QTabWidget*> SubPages;
    TActionPanel* Actions = nullptr;
    ui::TRStatusBar* rsbHelp = nullptr;

    ui::TRStringGrid* Grid(const QString& name) const;
    // The non-empty cells of the grid, right-trimmed, top to bottom.
    QStringList GridLines(const QString& name) const;

    void LoadSettings();
    // False after an error box naming the file and the reason.
    bool SaveSettings();
    void LoadFonts(const base::TCustomIniFile* ini, const QString& section);
    void LoadLanguage(const base::TCustomIniFile* ini, const QString& section, bool fallBackToMain);
    void DefaultFonts();
    void DefaultLanguage();
    void LoadGrid(ui::TRStringGrid* grid);
    void SaveGrid(ui::TRStringGrid* grid);
    void MigrateOldKeys();
    static void FillFontNames(ui::TRComboBox* combo);
    static void FillFontSizes(ui::TRComboBox* combo, int first, int last);
    static void ValidateFontName(ui::TRComboBox* combo, const QString& name);

    // The fonts as the controls hold them, and set into them.
    TNoticeFonts Fonts() const;
    void SetFonts(const TNoticeFonts& fonts);
    QString Language() const;
    void SetLanguage(const QString& language);

    // Why "MVQuelo.ini" was not read when the form was made (a file in use,
    // the box's first line): the form holds the defaults. Empty when it was
    // read.
    const QString& Unread() const { return m_unread; }

    // Edits since the last load or save.
    bool Modified() const { return m_modified; }
    // "*", Esc or the close box with unsaved edits: the question whether to
    // save; false when the form stays open.
    bool MayClose();

protected:
    void Activate() override;
    void closeEvent(QCloseEvent* e) override;
    // Ctrl+PgDn and Ctrl+PgUp: the next or previous phrase list.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildGeneralTab(QWidget* page);
    void BuildGridTab(const QString& caption, int index);
    void WatchEdits();

    bool m_modified = false;
    bool m_loading = false;
    QString m_unread;
    // "MVQuelo.ini" as it was read or written here
    TFileStamp m_fileStamp;
    std::function<void(int delta)> m_stepList;
};

extern TfrmQlParam* frmQlParam;

void CreateNoticeParametersForm();
void FreeNoticeParametersForm();
void ShowNoticeParameters();

// "MVQuelo.ini" in the program folder, the path cut to 71 characters.
QString ParametersFilePath();
// The age limit of old notices ("reSmazat") through the parameters' loader:
// 0 when it is empty, no number or the file is missing.
int ParametersAgeLimit();

} // namespace notice
