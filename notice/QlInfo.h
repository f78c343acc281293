// The notice editor: the window in which one death notice for a man or a
// woman is composed, saved to a notice file, opened, cleared and given its
// fonts and print language. While it is open the notice parameters form is
// kept hidden as the source of its phrase lists, fonts and language.
#pragma once

#include "base/RaTempFiles.h"
#include "notice/QlFileStamp.h"
#include "notice/QlNoticeData.h"
#include "notice/QlPictureCache.h"
#include "report/template/SestModel.h"
#include "ui/RaForm.h"
#include "ui/RaMonitor.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QRect;
class QScrollArea;
class QScrollBar;

namespace ui {
class TRaEdit;
class TRBitBtn;
class TRButton;
class TRCheckBox;
class TRComboBox;
class TRGroupBox;
class TRListBox;
class TRMemIniFile;
class TRMemo;
class TRPageControl;
class TRStatusBar;
struct TKeyRecord;
} // namespace ui

namespace report {
class TCsvFieldSource;
class TPrintDialogNerix;
class TSestava;
struct TDataSource;
} // namespace report

namespace notice {

class TActionPanel;

// A picture of the notice shown proportionally, kept as the bytes of the
// file it came from.
class TNoticeImage : public QWidget
{
    Q_OBJECT

public:
    explicit TNoticeImage(QWidget* parent = nullptr);

    const TNoticePicture& Picture() const { return m_picture; }
    // Decodes the bytes by their content (PNG, JPEG, BMP, ICO, EMF, WMF), a
    // large photo scaled while it is read; false, with the image cleared and
    // the Czech reason in LastError, when they hold no readable picture.
    bool SetPicture(const TNoticePicture& picture);
    QString LastError() const { return m_error; }
    void Clear();
    bool IsEmpty() const { return m_picture.IsEmpty(); }
    QImage Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TNoticePicture m_picture;
    QImage m_image;
    QString m_error;
};

// A 128 x 128 preview of a frame type 0-22.
QImage FramePreview(int type);
extern const QStringList FrameTypeNames;

// The farewell time rewritten in its format ("hh" for length 2, else
// "hh:nn"); empty stays empty; nullopt when the text reads as no time.
std::optional<QString> FarewellTimeText(const QString& text, int length);

class TfrmQlInfo : public ui::TRForm
{
    Q_OBJECT

public:
    explicit TfrmQlInfo(QWidget* parent = nullptr);
    ~TfrmQlInfo() override;

    bool Man = true;
    QString FileName; // the current notice file, empty while not saved
    std::unique_ptr<base::TRMemIniFile> Translation;
    // The pictures as printed, kept between prints and previews.
    std::unique_ptr<TNoticePictureCache> PictureCache = std::make_unique<TNoticePictureCache>();

    ui::TRGroupBox* rgbZakladni = nullptr;
    ui::TRaEdit* reJmeno = nullptr;
    ui::TRaEdit* reDodatek = nullptr;
    ui::TRComboBox* rcbTypOznameni = nullptr;
    ui::TRComboBox* rcbVers = nullptr;

    ui::TRPageControl* rpcGrafika = nullptr;
    ui::TRComboBox* rcbTypRamecku = nullptr;
    QLabel* iRamecek = nullptr;
    TNoticeImage* iObrazek = nullptr;
    TNoticeImage* iPortret = nullptr;
    TNoticeImage* iPozadi = nullptr;
    ui::TRButton* rbAddObrazek = nullptr;
    ui::TRButton* rbFndObrazek = nullptr;
    ui::TRButton* rbDelObrazek = nullptr;
    ui::TRButton* rbAddPortret = nullptr;
    ui::TRButton* rbFndPortret = nullptr;
    ui::TRButton* rbDelPortret = nullptr;
    ui::TRButton* rbAddPozadi = nullptr;
    ui::TRButton* rbFndPozadi = nullptr;
    ui::TRButton* rbDelPozadi = nullptr;
    ui::TRCheckBox* rcbZamenit = nullptr;
    ui::TRCheckBox* rcbProhodit = nullptr;
    ui::TRCheckBox* rcbJasPozadi = nullptr;
    QScrollBar* sbJasPozadi = nullptr;

    ui::TRListBox* rlbOsloveni = nullptr;
    ui::TRListBox* rlbSelOsloveni = nullptr;
    ui::TRButton* rbAddOsloveni = nullptr;
    ui::TRButton* rbDelOsloveni = nullptr;
    ui::TRCheckBox* rcbPan = nullptr;

    ui::TRGroupBox* rgbZemrel = nullptr;
    ui::TRComboBox* rcbZemrel = nullptr;
    ui::TRCheckBox* rcbUmrtiDne = nullptr;
    ui::TRaEdit* reUmrti = nullptr;
    ui::TRaEdit* reVek = nullptr;
    ui::TRCheckBox* rcbNedozitych = nullptr;
    ui::TRaEdit* reZemrel = nullptr;

    ui::TRComboBox* rcbRozlouceni = nullptr;
    ui::TRCheckBox* rcbRozlouceniDne = nullptr;
    ui::TRaEdit* reDatumRozlouceni = nullptr;
    ui::TRaEdit* reCasRozlouceni = nullptr;
    ui::TRComboBox* rcbTypHod = nullptr;
    ui::TRComboBox* rcbMistoRozlouceni = nullptr;

    ui::TRComboBox* rcbJmenem = nullptr;
    ui::TRMemo* rmPozustali[3] = {};
    ui::TRComboBox* rcbOstatni = nullptr;

    // The fields above the command panel; they scroll on a screen lower
    // than the form.
    QScrollArea* FieldsArea = nullptr;
    TActionPanel* Actions = nullptr;
    ui::TRStatusBar* rsbHelp = nullptr;

    // How files are chosen: folder, mask and caption give the chosen path
    // (empty when cancelled). The file chooser unless a test replaces it.
    static std::function<QString(const QString& folder, const QString& mask, const QString& caption)> ChooseFile;
    // The platform's open dialog (caption, start folder or file, filter, with
    // the picture preview pane or not): the chosen path, empty when
    // cancelled. A test may answer in its place.
    static std::function<QString(const QString& caption, const QString& start, const QString& filter, bool preview)>
        OpenDialog;

    static constexpr int FormWidth = 760;
    // Room kept for the window's title bar and border before it is shown.
    static constexpr int AssumedFrameHeight = ui::AssumedFrameHeight;
    // Room kept visible below and above a field that takes the focus.
    static constexpr int FieldsMargin = 40;
    // The form as high as the work area allows, frame included: the fields
    // scroll when they do not fit, the command panel stays whole.
    void FitToScreen(const QRect& workArea);
    void setVisible(bool visible) override;

    void SetUpForKind(bool man);
    void UpdateCaption();
    void ClearNotice();
    bool OpenNotice();
    bool SaveNotice(bool saveAs);
    bool OpenNoticeFile(const QString& fileName);
    bool SaveNoticeFile(const QString& fileName);
    void ShowFontDialog();
    void ShowLanguageDialog();
    void RunCommand(QChar command);

    // The fields as a notice, and a notice put into the fields.
    TNotice Notice() const;
    void SetNotice(const TNotice& notice);

    // "..." chooses in the file chooser, "__" (withPreview) in the picture
    // dialog with its preview and the picture filter.
    void ChoosePicture(TNoticeImage* image, bool withPreview = false);
    void DeletePicture(TNoticeImage* image);
    // A box for each picture of the notice that could not be read.
    void ReportUnreadPictures(const TNotice& notice);
    void UpdateBackgroundControls();
    void MoveSalutation(bool intoChosen);
    void ShowFramePreview();

    // ---- the notice's report
    // Rebuilt from ReportCopy before every print; its data set is the empty
    // one-field data file DataFileName, which exists only while a print
    // command runs, in a folder of this user's own (0700) in the work folder
    // made for the command: the group may rename in the work folder.
    std::unique_ptr<report::TSestava> ptQuelo;
    std::unique_ptr<report::TSestava> ReportCopy;
    std::unique_ptr<report::TCsvFieldSource> sdfQuelo;
    std::unique_ptr<report::TDataSource> dsQuelo;
    base::TPrivateFolder DataFolder;
    QString DataFileName; // by its name, for messages
    // The built-in notice template, used when "FORMULAR/MVQuelo.pts" is missing.
    report::TPredloha rcbPredloha;

    // The notice's print dialog; it keeps the page range, copies and
    // printer chosen last while the editor is open.
    std::unique_ptr<report::TPrintDialogNerix> pdQuelo;
    // Runs pdQuelo (0 cancel, 1 preview, 2 print, 3 edit, 4 PDF): its own
    // Execute unless a test answers in its place.
    std::function<int()> ExecutePrintDialog;

    // Copies the settings and events of one report into another.
    static void AssignSestava(const report::TSestava& source, report::TSestava& target);
    // Folders, settings file, print offsets, template and preview zoom.
    void SetUpReport();
    // Preview ("N", directly) or the print dialog's loop ("T"); neither runs
    // while a date does not read, from a damaged template, nor when a text
    // that would not print whole is not accepted.
    void PrintNotice(bool directPreview);
    // The lines the notice prints from: the built-in copy, or the template
    // file's. False after the error box that names the file when it cannot
    // be read, holds lines the report cannot read or has no name element.
    bool NoticeTemplateReadable(report::TPredloha& lines);
    // The filled notice checked before any output: true when every text
    // prints whole or the operator goes on; No puts the focus into the
    // first field concerned.
    bool TextsFitOrAccepted(const report::TPredloha& lines);
    // The editor's label of a template element's field, the control that
    // holds it (none when the editor has none) and, for a mourner, the line.
    QString ElementField(const QString& identifier, QWidget** control, int* line) const;

    // False, after the error box and with the focus in the field, while a
    // date or the farewell time holds a text that reads as none.
    bool FieldsReadable();
    // The field takes the focus (its tab shown) with its text selected, and
    // keeps it after the running command.
    void FocusField(QWidget* field);

    // Changes since the last clear, open or save.
    bool Modified() const;
    // The question about unsaved changes; false when the work goes on.
    bool MayLeaveNotice();

protected:
    void Activate() override;
    void closeEvent(QCloseEvent* e) override;
    // Ctrl+PgDn and Ctrl+PgUp: the next or previous graphics tab.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildForm();
    void FillPhraseList(ui::TRComboBox* combo, const QString& grid);
    void FillSalutations(const QStringList& chosen);
    void FarewellTimeKey(ui::TKeyRecord& key);
    void LongTextKey(ui::TRComboBox* combo, ui::TKeyRecord& key);
    // A key in a mourner memo: at its line limit Enter, and the characters
    // typed after it, are refused with a beep and a status line (true).
    bool MournerKey(ui::TRMemo* memo, const QKeyEvent& key);
    // The help line of a refused line or paste in a mourner column.
    void ShowMournerLimit(const ui::TRMemo* memo);
    void MarkSaved();
    void CreateReport();
    bool OpenNoticeData();
    void CloseNoticeData();
    int PrintPass(bool directPreview);

    TNotice m_saved;
    bool m_startFocusDone = false;
    QString m_pictureDialogFile; // the picture dialog's last file
    ui::TRMemo* m_fullMourners = nullptr; // refused Enter at the line limit
    // the current file as it was read or written here
    TFileStamp m_fileStamp;
    QString m_jasCaption;
};

extern TfrmQlInfo* frmQlInfo;
void ShowNoticeEditor(bool man);

} // namespace notice
