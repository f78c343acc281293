/*
 * The notice editor window: it builds the entry fields of a death notice (basic data, graphics
 * pages, salutations, death line, farewell, mourners) in a scrolling area above a command panel
 * and a help status bar. Notice gathers every field into a TNotice and SetNotice puts one back.
 * Changes are found by comparing Notice with the snapshot MarkSaved takes after a clear, an open
 * or a save. Commands from the panel go through RunCommand to open, save, clear, preview, print,
 * fonts and language. ShowNoticeEditor creates the window, sets it up for a man or a woman, clears
 * it and runs it modally; the parameters form it relies on for phrase lists, fonts and language
 * lives from its constructor to its destructor.
 */
#include "notice/QlInfo.h"

#include "base/RaCommon.h"
#include "base/RaFields.h"
#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "notice/QlActionPanel.h"
#include "notice/QlFill.h"
#include "notice/QlFontDialogs.h"
#include "notice/QlHelpers.h"
#include "notice/QlNoticeFile.h"
#include "notice/QlOpenDialogs.h"
#include "notice/QlParam.h"
#include "platform/RMetafileIo.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "report/draw/SestCanm.h"
#include "report/draw/SestUtil.h"
#include "report/run/Sestavy.h"
#include "report/view/SestDlg.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaControls.h"
#include "ui/RaEdit.h"
#include "ui/RaFileChooser.h"
#include "ui/RaHelpLines.h"
#include "ui/RaKeys.h"
#include "ui/RaMemo.h"
#include "ui/RaMonitor.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"
#include "ui/RaSmallComponents.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace notice {

// Points to the editor only while ShowNoticeEditor runs it; null before and after.
TfrmQlInfo* frmQlInfo = nullptr;

namespace {

// ChoosePicture cuts the picture folder path to this many characters.
constexpr int PictureFolderLength = 68;
// The question MayLeaveNotice asks before unsaved changes are left.
const QString SaveQuestion = QStringLiteral("Úmrtní oznámení nebylo uloženo. Uložit?");

// The default ChooseFile: the file chooser on folder + mask. Cancelling, no result or a blank
// first entry give an empty string. A relative choice is put under the folder, e.g. folder
// "/p/OBRAZKY/" and "a.bmp" give "/p/OBRAZKY/a.bmp"; an absolute one is returned as chosen.
QString ChooseWithFileChooser(const QString& folder, const QString& mask, const QString& caption)
{
    int position = 0;
    int count = 0;
    QStringList result;
    ui::ShowFileChooser(0, 0, folder + mask, &position, count, true, result, caption);
    if (ui::SelectionCancelled || result.isEmpty() || result.first().trimmed().isEmpty())
        return QString();
    const QString chosen = result.first();
    return QFileInfo(chosen).isAbsolute() ? chosen : folder + chosen;
}

// Both paths go through ResolvePath and then become absolute before comparing; SaveNoticeFile uses
// this to tell whether it writes over the file this window has open.
bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(platform::ResolvePath(a)).absoluteFilePath() == QFileInfo(platform::ResolvePath(b)).absoluteFilePath();
}

ui::TRLabel* Label(QWidget* parent, const QString& text)
{
    auto* label = new ui::TRLabel(parent);
    label->setText(text);
    return label;
}

// An entry field with its help key, limited by LimitToStoredText as the phrase combos are.
ui::TRaEdit* TextEdit(QWidget* parent, const QString& name, const QString& help)
{
    auto* edit = new ui::TRaEdit(parent, name);
    edit->HelpKey = help;
    LimitToStoredText(edit);
    return edit;
}

// An editable drop-down of phrases: typed text is not added as an item (NoInsert), and the box is
// sized for about 30 characters.
ui::TRComboBox* PhraseCombo(QWidget* parent, const QString& name, const QString& help)
{
    auto* combo = new ui::TRComboBox(parent, name);
    combo->SetStyle(ui::csDropDown);
    combo->HelpKey = help;
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(30);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    LimitToStoredText(combo);
    return combo;
}

ui::TRCheckBox* Check(QWidget* parent, const QString& name, const QString& text, const QString& help)
{
    auto* box = new ui::TRCheckBox(parent);
    box->setObjectName(name);
    box->setText(text);
    box->HelpKey = help;
    return box;
}

// Fixed 32 pixels wide: used for the "...", "__", "X", "<<" and ">>" buttons.
ui::TRButton* SmallButton(QWidget* parent, const QString& name, const QString& text, const QString& help)
{
    auto* button = new ui::TRButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->HelpKey = help;
    button->setFixedWidth(32);
    return button;
}

// A date field of at most 8 characters, with AutoMaxLen off so that the length set here is the one
// used.
ui::TRaEdit* DateEdit(QWidget* parent, const QString& name, const QString& help)
{
    auto* edit = new ui::TRaEdit(parent, name);
    edit->AutoMaxLen = false;
    edit->SetTypEdit(ui::teDatum);
    edit->SetMaxLength(8);
    edit->HelpKey = help;
    edit->setMaximumWidth(80);
    return edit;
}

// The memo's lines for the notice. Empty text gives no lines rather than one empty line, and one
// trailing line break is dropped, so "a\nb\n" gives ["a", "b"], not three lines.
QStringList MemoLines(const ui::TRMemo* memo)
{
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

// Replaceable choosers: ChoosePicture without preview calls ChooseFile, and OpenNotice and
// ChoosePicture with preview call OpenDialog.
std::function<QString(const QString&, const QString&, const QString&)> TfrmQlInfo::ChooseFile = ChooseWithFileChooser;
std::function<QString(const QString&, const QString&, const QString&, bool)> TfrmQlInfo::OpenDialog =
    [](const QString& caption, const QString& start, const QString& filter, bool preview) {
        // The dialog is owned by whichever window is active when it opens.
        return RunOpenDialog(QApplication::activeWindow(), caption, start, filter, preview);
    };

// ---- pictures

TNoticeImage::TNoticeImage(QWidget* parent) : QWidget(parent)
{
    // Never smaller than the 128-pixel frame preview; it takes any room the page gives.
    setMinimumSize(128, 128);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// On success the picture and its image replace what was shown and true is returned. Empty bytes,
// or bytes ReadNoticePicture cannot read, clear the widget (the previous picture is lost too) and
// give false, with the reason in LastError.
bool TNoticeImage::SetPicture(const TNoticePicture& picture)
{
    m_error.clear();
    QImage image;
    if (!picture.Bytes.isEmpty()) {
        // a photo is read scaled to what the notice can print
        image = ReadNoticePicture(picture.Bytes, LargestPictureSize, &m_error);
    }
    if (image.isNull()) {
        Clear();
        return false;
    }
    m_picture = picture;
    m_image = image;
    update();
    return true;
}

void TNoticeImage::Clear()
{
    m_picture = TNoticePicture();
    m_image = QImage();
    update();
}

// A grey border, and the image shrunk or grown to fit 4 pixels inside it, aspect kept and centred.
// E.g. a 200×132 widget and a 400×200 image: the fit box is 196×128, the width limits, giving
// 196×98 at (2, 17).
void TNoticeImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_image.isNull())
        return;
    const QSize size = m_image.size().scaled(this->size() - QSize(4, 4), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

// The frame types in order, so an index is the type number stored as TypRamecku; FramePreview
// draws from the words in each name.
const QStringList FrameTypeNames = {
    QStringLiteral("00 - bez rámečku"),
    QStringLiteral("01 - silný jednoduchý černý"),
    QStringLiteral("02 - silný jednoduchý šedý"),
    QStringLiteral("03 - silný dvojitý černý"),
    QStringLiteral("04 - silný dvojitý šedý"),
    QStringLiteral("05 - silný dvojitý černo/šedý"),
    QStringLiteral("06 - silný dvojitý šedo/černý"),
    QStringLiteral("07 - silný jednoduchý levo/dolní černý"),
    QStringLiteral("08 - silný jednoduchý levo/dolní šedý"),
    QStringLiteral("09 - silný dvojitý levo/dolní černý"),
    QStringLiteral("10 - silný dvojitý levo/dolní černo/šedý"),
    QStringLiteral("11 - silný dvojitý levo/dolní šedo/černý"),
    QStringLiteral("12 - slabý jednoduchý černý"),
    QStringLiteral("13 - slabý jednoduchý šedý"),
    QStringLiteral("14 - slabý dvojitý černý"),
    QStringLiteral("15 - slabý dvojitý šedý"),
    QStringLiteral("16 - slabý dvojitý černo/šedý"),
    QStringLiteral("17 - slabý dvojitý šedo/černý"),
    QStringLiteral("18 - slabý jednoduchý levo/dolní černý"),
    QStringLiteral("19 - slabý jednoduchý levo/dolní šedý"),
    QStringLiteral("20 - slabý dvojitý levo/dolní černý"),
    QStringLiteral("21 - slabý dvojitý levo/dolní černo/šedý"),
    QStringLiteral("22 - slabý dvojitý levo/dolní šedo/černý"),
};

// A 128×128 white image; type 0 and any type outside the list stay plain white. The outer line
// sits 10 pixels in, 107 pixels square, with a 6-pixel pen for thick and 2 for thin. A double
// frame adds a second line further in: 10 + 6 + 5 = 21 for thick, 10 + 2 + 4 = 16 for thin.
QImage FramePreview(int type)
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (type <= 0 || type >= FrameTypeNames.size())
        return image;
    // the two digits' words: thick or thin, single or double, all sides or
    // left and bottom only, and the colours of the outer and inner line
    const QString name = FrameTypeNames.at(type);
    const bool thick = name.contains(QStringLiteral("silný"));
    const bool twin = name.contains(QStringLiteral("dvojitý"));
    const bool leftBottom = name.contains(QStringLiteral("levo/dolní"));
    const QColor black(0, 0, 0), grey(150, 150, 150);
    QColor outer = black, inner = black;
    // "černo/šedý" and "šedo/černý" are tested before the bare "šedý" because "černo/šedý" also
    // ends in "šedý"; in the other order a black-and-grey frame would be drawn all grey.
    if (name.endsWith(QStringLiteral("černo/šedý")))
        inner = grey;
    else if (name.endsWith(QStringLiteral("šedo/černý")))
        outer = grey;
    else if (name.endsWith(QStringLiteral("šedý")))
        outer = inner = grey;
    // The pen width also sets the gap to the inner line below.
    const int pen = thick ? 6 : 2;
    QPainter painter(&image);
    const auto draw = [&](int inset, const QColor& colour) {
        painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const QRect r(inset, inset, 127 - 2 * inset, 127 - 2 * inset);
        // Left-and-bottom types draw only those two sides of the same rectangle.
        if (leftBottom) {
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        } else {
            painter.drawRect(r);
        }
    };
    draw(10, outer);
    if (twin)
        draw(10 + pen + (thick ? 5 : 4), inner);
    return image;
}

// The farewell time as stored: blank input is accepted as an empty time, and unreadable input
// gives no value. Length 2 gives hours only, any other gives "HH:MM". E.g. "9" with length 5 gives
// "09:00", and "14:30" with length 2 gives "14".
std::optional<QString> FarewellTimeText(const QString& text, int length)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    QDateTime value = ParseDateTimeText(trimmed, QDateTime());
    if (!value.isValid()) {
        // a bare hour, as "9" or "14"
        bool ok = false;
        const int hour = trimmed.toInt(&ok);
        // One or two digits only, so "009" or "24" are refused.
        if (!ok || hour < 0 || hour > 23 || trimmed.size() > 2)
            return std::nullopt;
        // Only the time part of this value is read below.
        value = QDateTime(QDate(1899, 12, 30), QTime(hour, 0));
    }
    const QTime time = value.time();
    if (length == 2)
        return QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// ---- the form

TfrmQlInfo::TfrmQlInfo(QWidget* parent) : ui::TRForm(parent)
{
    // The parameters form is created first and freed in the destructor. Settings it could not read
    // are reported once, and work goes on with defaults.
    setObjectName(QStringLiteral("frmQlInfo"));
    setWindowTitle(QStringLiteral("Zadání údajů a tvorba úmrtního oznámení"));
    // the settings the window reads as it opens wait once for files in use
    const platform::TFileInUseAction action;
    CreateNoticeParametersForm();
    if (!frmQlParam->Unread().isEmpty())
        base::ErrorBox(frmQlParam->Unread(), QStringLiteral("Pokračuje se s výchozím nastavením parametrů."), false);
    // The print-language file for the notice's translations.
    Translation = OpenGuardedLanguageFile();
    BuildForm();
    CreateReport();
    // After BuildForm, because it walks the controls just built to give them hints, plain fonts
    // and level labels; the label pass is asked for.
    PrepareProgramForm(*this, true);
    DoCreate();
}

TfrmQlInfo::~TfrmQlInfo()
{
    // Pairs with CreateNoticeParametersForm in the constructor.
    FreeNoticeParametersForm();
}

void TfrmQlInfo::BuildForm()
{
    // FitToScreen widens this by the scroll bar's width when the fields have to scroll.
    setFixedWidth(FormWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 2);
    auto* rpZadani = new ui::TRPanel(this);
    rpZadani->setObjectName(QStringLiteral("rpZadani"));
    rpZadani->DirPgUp = QStringLiteral("reJmeno");
    rpZadani->DirPgDn = QStringLiteral("RComBRid");
    rpZadani->DirEsc = QStringLiteral("RComBRid");
    auto* zadani = new QVBoxLayout(rpZadani);
    zadani->setContentsMargins(2, 2, 2, 2);
    auto* upper = new QGridLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    zadani->addLayout(upper);
    // the fields scroll when the screen is lower than the form; the command
    // panel below them stays in view
    FieldsArea = new QScrollArea(this);
    FieldsArea->setObjectName(QStringLiteral("FieldsArea"));
    FieldsArea->setFrameShape(QFrame::NoFrame);
    FieldsArea->setFocusPolicy(Qt::NoFocus);
    FieldsArea->setWidgetResizable(true);
    FieldsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(FieldsArea);

    // basic data
    rgbZakladni = new ui::TRGroupBox(rpZadani);
    rgbZakladni->setObjectName(QStringLiteral("rgbZakladni"));
    rgbZakladni->setTitle(QStringLiteral("Základní údaje"));
    auto* basic = new QGridLayout(rgbZakladni);
    // The "Ixx" help keys choose the help line shown as each control's hint and in the status bar.
    reJmeno = TextEdit(rgbZakladni, QStringLiteral("reJmeno"), QStringLiteral("I01"));
    reDodatek = TextEdit(rgbZakladni, QStringLiteral("reDodatek"), QStringLiteral("I02"));
    rcbTypOznameni = PhraseCombo(rgbZakladni, QStringLiteral("rcbTypOznameni"), QStringLiteral("I03"));
    rcbVers = PhraseCombo(rgbZakladni, QStringLiteral("rcbVers"), QStringLiteral("I04"));
    basic->addWidget(Label(rgbZakladni, QStringLiteral("Jméno")), 0, 0);
    basic->addWidget(reJmeno, 0, 1);
    basic->addWidget(Label(rgbZakladni, QStringLiteral("Dodatek ke jménu")), 1, 0);
    basic->addWidget(reDodatek, 1, 1);
    basic->addWidget(Label(rgbZakladni, QStringLiteral("Typ oznámení")), 2, 0);
    basic->addWidget(rcbTypOznameni, 2, 1);
    basic->addWidget(Label(rgbZakladni, QStringLiteral("Verš")), 3, 0);
    basic->addWidget(rcbVers, 3, 1);
    // Basic data sits top left and salutations below it, with the graphics box spanning both rows
    // on the right.
    upper->addWidget(rgbZakladni, 0, 0);

    // graphics
    auto* rgbGrafika = new ui::TRGroupBox(rpZadani);
    rgbGrafika->setObjectName(QStringLiteral("rgbGrafika"));
    rgbGrafika->setTitle(QStringLiteral("Grafické prvky"));
    auto* graphicsLayout = new QVBoxLayout(rgbGrafika);
    rpcGrafika = new ui::TRPageControl(rgbGrafika);
    rpcGrafika->setObjectName(QStringLiteral("rpcGrafika"));
    graphicsLayout->addWidget(rpcGrafika);
    {
        auto* page = new ui::TRTabSheet(rpcGrafika);
        page->setObjectName(QStringLiteral("tsRamecek"));
        auto* l = new QGridLayout(page);
        // Its items are FrameTypeNames, so the current index is the frame type; every change
        // redraws the preview beside it.
        rcbTypRamecku = new ui::TRComboBox(page, QStringLiteral("rcbTypRamecku"));
        rcbTypRamecku->SetStyle(ui::csOwnerDrawFixed);
        rcbTypRamecku->addItems(FrameTypeNames);
        rcbTypRamecku->HelpKey = QStringLiteral("I09");
        iRamecek = new QLabel(page);
        iRamecek->setObjectName(QStringLiteral("iRamecek"));
        iRamecek->setFixedSize(128, 128);
        l->addWidget(Label(page, QStringLiteral("Typ rámečku")), 0, 0);
        l->addWidget(rcbTypRamecku, 1, 0);
        l->addWidget(iRamecek, 0, 1, 3, 1);
        l->setRowStretch(2, 1);
        rpcGrafika->AddPage(page, QStringLiteral("Rámeček"));
        connect(rcbTypRamecku, &QComboBox::currentIndexChanged, this, [this] { ShowFramePreview(); });
    }
    // One picture page: the image with "..." (file chooser), "__" (dialog with preview) and "X"
    // (remove) beside it. The new widgets are written into the members passed by reference. The
    // grid is returned so the caller can put its own control in row 4, under the picture.
    const auto picturePage = [this](const QString& pageName, const QString& caption, const QString& stem,
                                    TNoticeImage*& image, ui::TRButton*& add, ui::TRButton*& find,
                                    ui::TRButton*& del, const QStringList& helps) {
        auto* page = new ui::TRTabSheet(rpcGrafika);
        page->setObjectName(pageName);
        auto* l = new QGridLayout(page);
        image = new TNoticeImage(page);
        image->setObjectName(QStringLiteral("i") + stem);
        // the page holds the picture and, below it, its check box
        image->setMinimumHeight(96);
        add = SmallButton(page, QStringLiteral("rbAdd") + stem, QStringLiteral("..."), helps.at(0));
        find = SmallButton(page, QStringLiteral("rbFnd") + stem, QStringLiteral("__"), helps.at(1));
        del = SmallButton(page, QStringLiteral("rbDel") + stem, QStringLiteral("X"), helps.at(2));
        l->addWidget(image, 0, 0, 4, 1);
        l->addWidget(add, 0, 1);
        l->addWidget(find, 1, 1);
        l->addWidget(del, 2, 1);
        rpcGrafika->AddPage(page, caption);
        // The handlers capture the widget pointer by value, not the reference to the member.
        TNoticeImage* target = image;
        add->OnClick = [this, target](QObject*) { ChoosePicture(target); };
        find->OnClick = [this, target](QObject*) { ChoosePicture(target, true); };
        del->OnClick = [this, target](QObject*) { DeletePicture(target); };
        return l;
    };
    QGridLayout* pageLayout = picturePage(QStringLiteral("tsObrazek"), QStringLiteral("Strana"), QStringLiteral("Obrazek"),
                                          iObrazek, rbAddObrazek, rbFndObrazek, rbDelObrazek,
                                          {QStringLiteral("I05"), QStringLiteral("I06"), QStringLiteral("I07")});
    // Parented on the page, as the image is, so it shows and hides with that tab.
    rcbZamenit = Check(iObrazek->parentWidget(), QStringLiteral("rcbZamenit"), QStringLiteral("Zaměnit pozici obrázku s veršem"),
                       QStringLiteral("I08"));
    pageLayout->addWidget(rcbZamenit, 4, 0, 1, 2);
    pageLayout = picturePage(QStringLiteral("tsPortret"), QStringLiteral("Střed"), QStringLiteral("Portret"), iPortret,
                             rbAddPortret, rbFndPortret, rbDelPortret,
                             {QStringLiteral("I42"), QStringLiteral("I43"), QStringLiteral("I44")});
    rcbProhodit = Check(iPortret->parentWidget(), QStringLiteral("rcbProhodit"), QStringLiteral("Zaměnit pozici obrázku s veršem"),
                        QStringLiteral("I46"));
    pageLayout->addWidget(rcbProhodit, 4, 0, 1, 2);
    pageLayout = picturePage(QStringLiteral("tsPozadi"), QStringLiteral("Pozadí"), QStringLiteral("Pozadi"), iPozadi,
                             rbAddPozadi, rbFndPozadi, rbDelPozadi,
                             {QStringLiteral("I38"), QStringLiteral("I39"), QStringLiteral("I40")});
    // Kept apart because UpdateBackgroundControls rebuilds the caption with the percentage after
    // it.
    m_jasCaption = QStringLiteral("Vlastní zesvětlení obrázku");
    rcbJasPozadi = Check(iPozadi->parentWidget(), QStringLiteral("rcbJasPozadi"), m_jasCaption, QStringLiteral("I45"));
    auto* brightness = new ui::TRScrollBar(Qt::Horizontal, iPozadi->parentWidget());
    brightness->setObjectName(QStringLiteral("sbJasPozadi"));
    brightness->HelpKey = QStringLiteral("I45");
    sbJasPozadi = brightness;
    // 0 to 255; UpdateBackgroundControls shows the value as a percentage of this range.
    sbJasPozadi->setRange(0, 255);
    sbJasPozadi->setPageStep(8);
    sbJasPozadi->setMinimumWidth(80);
    // the scroll bar beside its check box, level with it, so that Tab goes
    // from the one to the other
    auto* brightnessRow = new QHBoxLayout;
    brightnessRow->addWidget(rcbJasPozadi, 0, Qt::AlignTop);
    brightnessRow->addWidget(sbJasPozadi, 1, Qt::AlignTop);
    pageLayout->addLayout(brightnessRow, 4, 0, 1, 2);
    // The check box and the bar both refresh which of them is enabled and the percentage in the
    // caption.
    connect(rcbJasPozadi, &QCheckBox::toggled, this, [this] { UpdateBackgroundControls(); });
    connect(sbJasPozadi, &QScrollBar::valueChanged, this, [this] { UpdateBackgroundControls(); });
    // The height is fixed so the picture pages do not push the fields below them down.
    rgbGrafika->setFixedHeight(230);
    upper->addWidget(rgbGrafika, 0, 1, 2, 1);

    // salutations
    auto* rgbOsloveni = new ui::TRGroupBox(rpZadani);
    rgbOsloveni->setObjectName(QStringLiteral("rgbOsloveni"));
    rgbOsloveni->setTitle(QStringLiteral("Oslovení"));
    auto* sal = new QGridLayout(rgbOsloveni);
    // The chosen salutations; rlbSelOsloveni holds the ones still available for the notice's sex.
    rlbOsloveni = new ui::TRListBox(rgbOsloveni);
    rlbOsloveni->setObjectName(QStringLiteral("rlbOsloveni"));
    rlbOsloveni->setToolTip(QStringLiteral("Vybraná oslovení"));
    SetHelpKeyword(rlbOsloveni, QStringLiteral("I10"));
    rlbSelOsloveni = new ui::TRListBox(rgbOsloveni);
    rlbSelOsloveni->setObjectName(QStringLiteral("rlbSelOsloveni"));
    SetHelpKeyword(rlbSelOsloveni, QStringLiteral("I13"));
    // "<<" moves the current available line into the chosen list, ">>" moves a chosen one back.
    rbAddOsloveni = SmallButton(rgbOsloveni, QStringLiteral("rbAddOsloveni"), QStringLiteral("<<"), QStringLiteral("I11"));
    rbDelOsloveni = SmallButton(rgbOsloveni, QStringLiteral("rbDelOsloveni"), QStringLiteral(">>"), QStringLiteral("I12"));
    rcbPan = Check(rgbOsloveni, QStringLiteral("rcbPan"), QStringLiteral("Pan"), QStringLiteral("I14"));
    // Tab and Shift+Tab stop on the lists and their buttons along the rows:
    // the two lists level, then "<<" and ">>" below their tops; the arrows
    // choose a line, the buttons (or Enter in a list) move it across
    for (ui::TRListBox* list : {rlbOsloveni, rlbSelOsloveni}) {
        list->setFixedHeight(70);
        list->TabStop = true;
        list->TabOnly = true;
    }
    for (ui::TRButton* button : {rbAddOsloveni, rbDelOsloveni})
        button->TabOnly = true;
    auto* moves = new QVBoxLayout;
    moves->setContentsMargins(0, 6, 0, 0);
    moves->addStretch(1);
    moves->addWidget(rbAddOsloveni);
    moves->addWidget(rbDelOsloveni);
    moves->addStretch(1);
    sal->addWidget(rlbOsloveni, 0, 0, Qt::AlignTop);
    sal->addLayout(moves, 0, 1);
    sal->addWidget(rlbSelOsloveni, 0, 2, Qt::AlignTop);
    sal->addWidget(rcbPan, 1, 0);
    rbAddOsloveni->OnClick = [this](QObject*) { MoveSalutation(true); };
    rbDelOsloveni->OnClick = [this](QObject*) { MoveSalutation(false); };
    // A double click moves a line out of the list it is in: from the available list into the
    // chosen one, and from the chosen list back.
    connect(rlbSelOsloveni, &QListWidget::itemDoubleClicked, this, [this] { MoveSalutation(true); });
    connect(rlbOsloveni, &QListWidget::itemDoubleClicked, this, [this] { MoveSalutation(false); });
    for (ui::TRListBox* list : {rlbOsloveni, rlbSelOsloveni})
        list->OnKeyCatch = [this, list](QObject*, ui::TKeyRecord& key, bool&) {
            // Enter does the same as a double click on the list it is pressed in; the key is then
            // cleared so it goes no further.
            if (key.Key == ui::VK_RETURN && key.Modifiers == Qt::NoModifier) {
                MoveSalutation(list == rlbSelOsloveni);
                key.Key = 0;
            }
        };
    upper->addWidget(rgbOsloveni, 1, 0);

    // death line
    rgbZemrel = new ui::TRGroupBox(rpZadani);
    rgbZemrel->setObjectName(QStringLiteral("rgbZemrel"));
    rgbZemrel->setTitle(QStringLiteral("Zemřel"));
    auto* death = new QGridLayout(rgbZemrel);
    rcbZemrel = PhraseCombo(rgbZemrel, QStringLiteral("rcbZemrel"), QStringLiteral("I16"));
    rcbUmrtiDne = Check(rgbZemrel, QStringLiteral("rcbUmrtiDne"), QStringLiteral("dne"), QStringLiteral("I34"));
    reUmrti = DateEdit(rgbZemrel, QStringLiteral("reUmrti"), QStringLiteral("I17"));
    // The age: at most three characters, typed as a word value and right-aligned.
    reVek = new ui::TRaEdit(rgbZemrel, QStringLiteral("reVek"));
    reVek->AutoMaxLen = false;
    reVek->SetTypEdit(ui::teWord);
    reVek->SetMaxLength(3);
    reVek->SetTypOConv({});
    reVek->SetAlignment(Qt::AlignRight);
    reVek->setMaximumWidth(45);
    rcbNedozitych = Check(rgbZemrel, QStringLiteral("rcbNedozitych"), QStringLiteral("nedožitých"), QStringLiteral("I18"));
    reZemrel = TextEdit(rgbZemrel, QStringLiteral("reZemrel"), QStringLiteral("I41"));
    death->addWidget(rcbZemrel, 0, 0, 1, 7);
    death->addWidget(rcbUmrtiDne, 1, 0);
    death->addWidget(reUmrti, 1, 1);
    death->addWidget(Label(rgbZemrel, QStringLiteral("ve věku")), 1, 2);
    death->addWidget(rcbNedozitych, 1, 3);
    death->addWidget(reVek, 1, 4);
    death->addWidget(Label(rgbZemrel, QStringLiteral("let")), 1, 5);
    death->setColumnStretch(6, 1);
    death->addWidget(reZemrel, 2, 0, 1, 7);
    // F5 in this box opens a larger prompt for long text (LongTextKey).
    rcbZemrel->OnKeyCatch = [this](QObject*, ui::TKeyRecord& key, bool&) { LongTextKey(rcbZemrel, key); };
    zadani->addWidget(rgbZemrel);

    // farewell
    auto* rgbRozlouceni = new ui::TRGroupBox(rpZadani);
    rgbRozlouceni->setObjectName(QStringLiteral("rgbRozlouceni"));
    rgbRozlouceni->setTitle(QStringLiteral("Poslední rozloučení"));
    auto* farewell = new QGridLayout(rgbRozlouceni);
    rcbRozlouceni = PhraseCombo(rgbRozlouceni, QStringLiteral("rcbRozlouceni"), QStringLiteral("I21"));
    rcbRozlouceniDne = Check(rgbRozlouceni, QStringLiteral("rcbRozlouceniDne"), QStringLiteral("dne"), QStringLiteral("I35"));
    reDatumRozlouceni = DateEdit(rgbRozlouceni, QStringLiteral("reDatumRozlouceni"), QStringLiteral("I22"));
    // Its maximum length is the time format: 2 for hours only, 5 for "HH:MM". F5 switches between
    // them (FarewellTimeKey), and Notice stores the length as CasRozlouceniFormat.
    reCasRozlouceni = new ui::TRaEdit(rgbRozlouceni, QStringLiteral("reCasRozlouceni"));
    reCasRozlouceni->AutoMaxLen = false;
    reCasRozlouceni->SetMaxLength(5);
    reCasRozlouceni->SetTypOConv({});
    reCasRozlouceni->HelpKey = QStringLiteral("I23");
    reCasRozlouceni->setMaximumWidth(60);
    // The hour word after the time; its index is stored as TypHod.
    rcbTypHod = new ui::TRComboBox(rgbRozlouceni, QStringLiteral("rcbTypHod"));
    rcbTypHod->SetStyle(ui::csOwnerDrawFixed);
    rcbTypHod->addItems({QStringLiteral("hod."), QStringLiteral("hodin"), QStringLiteral("hodinu"), QStringLiteral("hodiny"),
                         QStringLiteral("h.")});
    rcbTypHod->HelpKey = QStringLiteral("I36");
    rcbMistoRozlouceni = PhraseCombo(rgbRozlouceni, QStringLiteral("rcbMistoRozlouceni"), QStringLiteral("I24"));
    farewell->addWidget(rcbRozlouceni, 0, 0, 1, 6);
    farewell->addWidget(rcbRozlouceniDne, 1, 0);
    farewell->addWidget(reDatumRozlouceni, 1, 1);
    farewell->addWidget(Label(rgbRozlouceni, QStringLiteral("v")), 1, 2);
    farewell->addWidget(reCasRozlouceni, 1, 3);
    farewell->addWidget(rcbTypHod, 1, 4);
    farewell->setColumnStretch(5, 1);
    farewell->addWidget(rcbMistoRozlouceni, 2, 0, 1, 6);
    rcbRozlouceni->OnKeyCatch = [this](QObject*, ui::TKeyRecord& key, bool&) { LongTextKey(rcbRozlouceni, key); };
    reCasRozlouceni->OnKeyCatch = [this](QObject*, ui::TKeyRecord& key, bool&) { FarewellTimeKey(key); };
    // A bad time keeps the focus here, with a message and the text selected. A good one is
    // rewritten in the field's format before leaving, e.g. "14" becomes "14:00" at length 5.
    reCasRozlouceni->OnBeforeExit = [this](QObject*, ui::TKeyRecord&, bool& noExit) {
        const std::optional<QString> time = FarewellTimeText(reCasRozlouceni->Text(), reCasRozlouceni->MaxLength());
        if (!time) {
            noExit = true;
            base::ErrorBox(QStringLiteral("Chybně zadaný čas!"), QString(), false);
            reCasRozlouceni->selectAll();
        } else {
            reCasRozlouceni->SetText(*time);
        }
    };
    zadani->addWidget(rgbRozlouceni);

    // mourners
    auto* rgbPozustali = new ui::TRGroupBox(rpZadani);
    rgbPozustali->setObjectName(QStringLiteral("rgbPozustali"));
    rgbPozustali->setTitle(QStringLiteral("Jménem pozůstalých"));
    auto* mourners = new QGridLayout(rgbPozustali);
    rcbJmenem = PhraseCombo(rgbPozustali, QStringLiteral("rcbJmenem"), QStringLiteral("I25"));
    mourners->addWidget(rcbJmenem, 0, 0, 1, 3);
    // Three mourner columns of at most nine lines each; a paste the memo refuses shows that limit
    // in the status bar.
    for (int i = 0; i < 3; ++i) {
        rmPozustali[i] = new ui::TRMemo(rgbPozustali);
        rmPozustali[i]->setObjectName(QStringLiteral("rmPozustali%1").arg(i + 1));
        rmPozustali[i]->MaxLines = 9;
        rmPozustali[i]->setFixedHeight(120);
        rmPozustali[i]->OnPasteRefused = [this, memo = rmPozustali[i]](QObject*) { ShowMournerLimit(memo); };
        mourners->addWidget(rmPozustali[i], 1, i);
    }
    rcbOstatni = PhraseCombo(rgbPozustali, QStringLiteral("rcbOstatni"), QStringLiteral("I27"));
    mourners->addWidget(rcbOstatni, 2, 0, 1, 3);
    zadani->addWidget(rgbPozustali);
    // the fields take the area's width, as they took the form's
    rpZadani->setMinimumWidth(1);
    FieldsArea->setWidget(rpZadani);
    // the field that takes the focus is scrolled into view
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* fields = FieldsArea->widget();
        if (!now || !fields->isAncestorOf(now))
            return;
        // the whole field, not only its caret, with some room around it
        const QRect field(now->mapTo(fields, QPoint(0, 0)), now->size());
        FieldsArea->ensureVisible(0, field.center().y(), 0, field.height() / 2 + FieldsMargin);
    });

    // the action panel
    Actions = new TActionPanel(this,
                               {QStringLiteral(" "), QStringLiteral("U - Uložit soubor"), QStringLiteral("A - Uložit jako..."),
                                QStringLiteral("O - Otevřít soubor"), QStringLiteral("X - Vyčistit údaje"),
                                QStringLiteral("N - Náhled oznámení"), QStringLiteral("T - Tisk oznámení"),
                                QStringLiteral("F - Nastavení písma"), QStringLiteral("J - Nastavení jazyka"),
                                QStringLiteral("*  - Konec práce")},
                               {{QStringLiteral("U"), QStringLiteral("- uložit soubor")},
                                {QStringLiteral("A"), QStringLiteral("- uložit jako...")},
                                {QStringLiteral("O"), QStringLiteral("- otevřít soubor")},
                                {QStringLiteral("X"), QStringLiteral("- vyčistit údaje")},
                                {QStringLiteral("N"), QStringLiteral("- náhled oznámení")},
                                {QStringLiteral("T"), QStringLiteral("- tisk oznámení")},
                                {QStringLiteral("F"), QStringLiteral("- nastavení písma")},
                                {QStringLiteral("*"), QStringLiteral("- konec práce")},
                                {QStringLiteral("F8"), QStringLiteral("- nabídka")}},
                               3);
    Actions->setObjectName(QStringLiteral("rpTlac"));
    // Matched to the buttons by index, one key per button; at() requires at least as many keys as
    // buttons.
    const QStringList buttonHelps = {QStringLiteral("I28"), QStringLiteral("I29"), QStringLiteral("I30"),
                                     QStringLiteral("I31"), QStringLiteral("I32"), QStringLiteral("I33"),
                                     QStringLiteral("I37"), QStringLiteral("O14"), QStringLiteral("O23")};
    for (int i = 0; i < Actions->Buttons.size(); ++i)
        Actions->Buttons.at(i)->HelpKey = buttonHelps.at(i);
    // The last button puts the focus on the command list and, only when that worked, posts Left to
    // it.
    Actions->Buttons.last()->OnClick = [this](QObject*) {
        if (ui::TryFocusControl(this, Actions->RComBRid))
            ui::PostKey(Actions->RComBRid, ui::VK_LEFT);
    };
    Actions->OnCommand = [this](QChar command) { RunCommand(command); };
    layout->addWidget(Actions);

    rsbHelp = CreateHelpStatusBar(this);
    layout->addWidget(rsbHelp);

    // PgDn goes to the command list, PgUp back to the name
    auto* toCommands = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(toCommands, &QShortcut::activated, this, [this] { ui::TryFocusControl(this, Actions->RComBRid); });
    auto* toName = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    connect(toName, &QShortcut::activated, this, [this] { ui::TryFocusControl(this, reJmeno); });
    // Ctrl+PgDn and Ctrl+PgUp turn the graphics tabs and go to the frame
    // list or the picture's "..." button; the controls take every key, so
    // the keys are looked at before they reach them
    qApp->installEventFilter(this);
    // Hovering over the chosen list shows its tool tip in the status bar.
    connect(rlbOsloveni, &QListWidget::itemEntered, this, [this] { rsbHelp->SetSimpleText(rlbOsloveni->toolTip()); });
    // Brings the frame preview and the background controls in line with the empty fields.
    ShowFramePreview();
    UpdateBackgroundControls();
}

// The fields take whatever height the work area leaves after the frame, margins, two spacings, the
// command panel and the status bar, but at least twice FieldsMargin. E.g. a 768-high area, a 30
// frame and 150 for the rest leave 588; fields 700 high then scroll in a 588-high area, while
// fields 500 high fit without a bar.
void TfrmQlInfo::FitToScreen(const QRect& workArea)
{
    QWidget* fields = FieldsArea->widget();
    const int full = fields->sizeHint().height();
    auto* layout = static_cast<QBoxLayout*>(this->layout());
    const QMargins margins = layout->contentsMargins();
    const int rest = margins.top() + margins.bottom() + 2 * layout->spacing() + Actions->sizeHint().height()
                     + static_cast<QWidget*>(rsbHelp)->sizeHint().height();
    const int frame = ui::FrameHeightOf(this);
    const int room = std::max(FieldsMargin * 2, workArea.height() - frame - rest);
    const bool scrolls = full > room;
    FieldsArea->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FieldsArea->setFixedHeight(std::min(full, room));
    // the scroll bar takes its width beside the fields, not from them
    setFixedWidth(FormWidth + (scrolls ? FieldsArea->verticalScrollBar()->sizeHint().width() : 0));
    adjustSize();
}

void TfrmQlInfo::setVisible(bool visible)
{
    // Fitted once, when the window goes from hidden to shown, on its own screen or else the
    // primary one.
    if (visible && !isVisible()) {
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        if (shown)
            FitToScreen(shown->availableGeometry());
    }
    ui::TRForm::setVisible(visible);
}

// The phrase list from the parameters grid, sorted without regard to case, with an empty first
// item so the phrase can be left blank. The typed text is kept, and signals are held back during
// the refill, then restored to their earlier state. Without the parameters form only the empty
// item remains.
void TfrmQlInfo::FillPhraseList(ui::TRComboBox* combo, const QString& grid)
{
    QStringList lines = frmQlParam ? frmQlParam->GridLines(grid) : QStringList();
    lines.sort(Qt::CaseInsensitive);
    const QString text = combo->Text();
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItem(QString());
    combo->addItems(lines);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    combo->blockSignals(blocked);
}

// Available lines are the sex's grid minus every line equal to a chosen one, duplicates included;
// the chosen ones keep the order given.
void TfrmQlInfo::FillSalutations(const QStringList& chosen)
{
    const QString grid = Man ? QStringLiteral("rsgOsloveniMuz") : QStringLiteral("rsgOsloveniZena");
    QStringList available = frmQlParam ? frmQlParam->GridLines(grid) : QStringList();
    available.sort(Qt::CaseInsensitive);
    for (const QString& item : chosen)
        available.removeAll(item);
    rlbSelOsloveni->clear();
    rlbSelOsloveni->addItems(available);
    rlbOsloveni->clear();
    rlbOsloveni->addItems(chosen);
}

// Man is set first because UpdateCaption and FillSalutations read it. Every phrase list is
// refilled from the sex's grids, and no salutation stays chosen.
void TfrmQlInfo::SetUpForKind(bool man)
{
    Man = man;
    UpdateCaption();
    rcbPan->setText(man ? QStringLiteral("Pan") : QStringLiteral("Paní"));
    rcbPan->HelpKey = man ? QStringLiteral("I14") : QStringLiteral("I15");
    rgbZemrel->setTitle(man ? QStringLiteral("Zemřel") : QStringLiteral("Zemřela"));
    reVek->HelpKey = man ? QStringLiteral("I19") : QStringLiteral("I20");
    const QString sex = man ? QStringLiteral("Muz") : QStringLiteral("Zena");
    FillPhraseList(rcbTypOznameni, QStringLiteral("rsgTyp") + sex);
    FillPhraseList(rcbVers, QStringLiteral("rsgVers") + sex);
    FillPhraseList(rcbZemrel, QStringLiteral("rsgZemrel") + sex);
    FillPhraseList(rcbRozlouceni, QStringLiteral("rsgRozlouceni") + sex);
    FillPhraseList(rcbMistoRozlouceni, QStringLiteral("rsgMisto") + sex);
    FillPhraseList(rcbJmenem, QStringLiteral("rsgJmenem") + sex);
    FillPhraseList(rcbOstatni, QStringLiteral("rsgOstatni") + sex);
    FillSalutations({});
}

void TfrmQlInfo::UpdateCaption()
{
    QString caption = QStringLiteral("Zadání údajů a tvorba úmrtního oznámení pro ") +
                      (Man ? QStringLiteral("muže") : QStringLiteral("ženu"));
    // A blank name shows "[neuloženo]"; otherwise only the file's name shows, without its folder.
    if (FileName.trimmed().isEmpty())
        caption += QStringLiteral(" - [neuloženo]");
    else
        caption += QStringLiteral(" - [") + QFileInfo(FileName).fileName() + QLatin1Char(']');
    setWindowTitle(caption);
}

// The notice as the fields hold it now. A combo with no selection (-1) counts as 0, and the age is
// trimmed. The time format is 2 only when the field's length is 2, otherwise 5. Fonts and language
// come from the parameters form when it exists.
TNotice TfrmQlInfo::Notice() const
{
    TNotice n;
    n.Obrazek = iObrazek->Picture();
    n.Zamenit = rcbZamenit->isChecked();
    n.TypRamecku = std::max(0, rcbTypRamecku->currentIndex());
    n.Portret = iPortret->Picture();
    n.Prohodit = rcbProhodit->isChecked();
    n.Pozadi = iPozadi->Picture();
    n.JasPozadi = rcbJasPozadi->isChecked();
    n.SbJasPozadi = sbJasPozadi->value();
    n.Jmeno = reJmeno->Text();
    n.Dodatek = reDodatek->Text();
    n.TypOznameni = rcbTypOznameni->currentText();
    n.Vers = rcbVers->currentText();
    for (int i = 0; i < rlbOsloveni->count(); ++i)
        n.Osloveni.append(rlbOsloveni->item(i)->text());
    n.Pan = rcbPan->isChecked();
    n.Zemrel = rcbZemrel->currentText();
    n.UmrtiDne = rcbUmrtiDne->isChecked();
    n.Umrti = reUmrti->Text();
    n.Nedozitych = rcbNedozitych->isChecked();
    n.Vek = reVek->Text().trimmed();
    n.ZemrelDalsi = reZemrel->Text();
    n.Rozlouceni = rcbRozlouceni->currentText();
    n.RozlouceniDne = rcbRozlouceniDne->isChecked();
    n.DatumRozlouceni = reDatumRozlouceni->Text();
    n.CasRozlouceni = reCasRozlouceni->Text();
    n.TypHod = std::max(0, rcbTypHod->currentIndex());
    n.MistoRozlouceni = rcbMistoRozlouceni->currentText();
    n.CasRozlouceniFormat = reCasRozlouceni->MaxLength() == 2 ? 2 : 5;
    n.Jmenem = rcbJmenem->currentText();
    for (int i = 0; i < 3; ++i)
        n.Pozustali[i] = MemoLines(rmPozustali[i]);
    n.Ostatni = rcbOstatni->currentText();
    if (frmQlParam) {
        n.Fonts = frmQlParam->Fonts();
        n.Jazyk = frmQlParam->Language();
    }
    return n;
}

void TfrmQlInfo::SetNotice(const TNotice& n)
{
    // A picture that cannot be read leaves its page empty; OpenNoticeFile reports these through
    // ReportUnreadPictures.
    iObrazek->SetPicture(n.Obrazek);
    iPortret->SetPicture(n.Portret);
    iPozadi->SetPicture(n.Pozadi);
    rcbZamenit->setChecked(n.Zamenit);
    rcbTypRamecku->SetItemIndex(n.TypRamecku);
    rcbProhodit->setChecked(n.Prohodit);
    rcbJasPozadi->setChecked(n.JasPozadi);
    sbJasPozadi->setValue(n.SbJasPozadi);
    reJmeno->SetText(n.Jmeno);
    reDodatek->SetText(n.Dodatek);
    rcbTypOznameni->setEditText(n.TypOznameni);
    rcbVers->setEditText(n.Vers);
    // Rebuilds both salutation lists for the notice's chosen lines.
    FillSalutations(n.Osloveni);
    rcbPan->setChecked(n.Pan);
    rcbZemrel->setEditText(n.Zemrel);
    rcbUmrtiDne->setChecked(n.UmrtiDne);
    reUmrti->SetText(n.Umrti);
    rcbNedozitych->setChecked(n.Nedozitych);
    reVek->SetText(n.Vek);
    reZemrel->SetText(n.ZemrelDalsi);
    rcbRozlouceni->setEditText(n.Rozlouceni);
    rcbRozlouceniDne->setChecked(n.RozlouceniDne);
    reDatumRozlouceni->SetText(n.DatumRozlouceni);
    // The format is set before the text so that a five-character time fits.
    reCasRozlouceni->SetMaxLength(n.CasRozlouceniFormat);
    reCasRozlouceni->SetText(n.CasRozlouceni);
    rcbTypHod->SetItemIndex(n.TypHod);
    rcbMistoRozlouceni->setEditText(n.MistoRozlouceni);
    rcbJmenem->setEditText(n.Jmenem);
    for (int i = 0; i < 3; ++i)
        rmPozustali[i]->setPlainText(n.Pozustali[i].join(QLatin1Char('\n')));
    rcbOstatni->setEditText(n.Ostatni);
    if (frmQlParam) {
        // the parameters form holds the notice's fonts and language
        frmQlParam->SetFonts(n.Fonts);
        frmQlParam->SetLanguage(n.Jazyk);
    }
    // Afterwards, because the background picture and its check box have both just changed.
    UpdateBackgroundControls();
    ShowFramePreview();
}

void TfrmQlInfo::MarkSaved()
{
    // The snapshot Modified compares against; fonts and language are part of it.
    m_saved = Notice();
}

bool TfrmQlInfo::Modified() const
{
    // Any field that differs from the snapshot, including fonts and language, counts as a change.
    return !(Notice() == m_saved);
}

void TfrmQlInfo::ClearNotice()
{
    // An empty in-memory settings file under a random name in the work folder, so that
    // ReadNoticeIni gives every field its default for the sex.
    base::TRMemIniFile empty(base::CfgWorkDir + base::RandomName8() + QStringLiteral(".$$$"));
    empty.Clear();
    SetNotice(ReadNoticeIni(empty, Man, true));
    if (frmQlParam) {
        // After SetNotice, which set the notice's own fonts and language, the parameters' defaults
        // take their place.
        frmQlParam->DefaultFonts();
        frmQlParam->DefaultLanguage();
    }
    FileName.clear();
    m_pictureDialogFile.clear();
    m_fileStamp = TFileStamp();
    UpdateCaption();
    // Last, so the cleared form counts as unchanged.
    MarkSaved();
}

// On failure the window is left as it was and false is returned. On success the fields, file name
// and stamp are taken, and the result counts as saved.
bool TfrmQlInfo::OpenNoticeFile(const QString& fileName)
{
    const platform::TFileInUseAction action; // its stamp and its load wait once for a file in use
    TNotice notice;
    QString error;
    // taken before reading: a change made while it is read is asked about
    // at the next save rather than overwritten
    const TFileStamp stamp = FileStampOf(fileName);
    int panel = 0;
    // The wait panel stays up only while the file loads.
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá otevření úmrtního oznámení"), QString());
    std::unique_ptr<base::TRMemIniFile> ini;
    const TNoticeLoad result = LoadNoticeData(fileName, Man, false, notice, error, &ini);
    base::CloseInfoPanel(panel);
    if (result != TNoticeLoad::Loaded) {
        // the box names the file, whatever is wrong with it
        base::ErrorBox(error, error.contains(fileName) ? QString() : fileName, false);
        return false;
    }
    SetNotice(notice);
    ReportUnreadPictures(notice);
    if (frmQlParam) {
        // the notice's own fonts and language; what it lacks comes from the parameters
        frmQlParam->LoadFonts(ini.get(), QStringLiteral("rgbPismo"));
        frmQlParam->LoadLanguage(ini.get(), QStringLiteral("rgbTisk"), true);
    }
    FileName = fileName;
    m_fileStamp = stamp;
    UpdateCaption();
    MarkSaved();
    return true;
}

// Unsaved changes are asked about first; the dialog starts at the open file or the data folder,
// and cancelling changes nothing.
bool TfrmQlInfo::OpenNotice()
{
    if (!MayLeaveNotice())
        return false;
    const QString chosen = OpenDialog(QStringLiteral("Otevřít soubor"), FileName.isEmpty() ? base::CfgDataDir : FileName,
                                      NoticeDialogFilter(), false);
    if (chosen.isEmpty())
        return false;
    return OpenNoticeFile(chosen);
}

// The check for a change made elsewhere runs only when writing over the file this window has open;
// a save under another name writes without it. After a failure the file name and stamp stay as
// they were.
bool TfrmQlInfo::SaveNoticeFile(const QString& fileName)
{
    const platform::TFileInUseAction action; // the stamps and the save wait once for a file in use
    // another station may have saved this notice since it was opened or
    // saved here
    if (!FileName.isEmpty() && SamePath(fileName, FileName) && !MayOverwriteChangedFile(fileName, m_fileStamp))
        return false;
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá uložení úmrtního oznámení"), QString());
    QString error;
    const bool saved = SaveNoticeData(fileName, Notice(), Man, error);
    base::CloseInfoPanel(panel);
    if (!saved) {
        base::ErrorBox(QStringLiteral("Úmrtní oznámení nelze uložit do souboru ") + fileName, error, false);
        return false;
    }
    FileName = fileName;
    // The stamp is taken again after the write so the next save compares against this one.
    m_fileStamp = FileStampOf(fileName);
    UpdateCaption();
    MarkSaved();
    base::InfoBox(QStringLiteral("Uložení úmrtního oznámení bylo provedeno"), QString());
    return true;
}

// The steps run in order: the date and time fields must be readable (dates are rewritten in full),
// then FindNoticeProblem must find nothing, else its control gets the focus. Without a file name
// the name prompt is forced, starting from a name made of the deceased's name and death date in
// the data folder. The prompt must return 1 and a non-blank name, and the notice extension is
// added before writing.
bool TfrmQlInfo::SaveNotice(bool saveAs)
{
    if (!FieldsReadable())
        return false;
    const TNoticeProblem problem = FindNoticeProblem(Notice());
    if (!problem.Text.isEmpty()) {
        base::ErrorBox(problem.Text, problem.Advice, false);
        if (auto* field = findChild<QWidget*>(problem.Control); field && !problem.Control.isEmpty())
            FocusField(field);
        return false;
    }
    QString name = FileName;
    const bool forced = name.trimmed().isEmpty();
    if (saveAs || forced) {
        if (forced)
            name = base::CfgDataDir + ProposedNoticeFileName(reJmeno->Text(), reUmrti->Text());
        const QString title = saveAs ? QStringLiteral("Uložit soubor jako...") : QStringLiteral("Uložit soubor");
        if (ui::PromptSaveFileName(title, name, 255, QStringLiteral("Soubor s úmrtním oznámením (*.qle)"), NoticeExtension)
            != 1)
            return false;
        if (name.trimmed().isEmpty())
            return false;
    }
    return SaveNoticeFile(WithNoticeExtension(name));
}

void TfrmQlInfo::ShowFontDialog()
{
    ShowNoticeFontDialog();
}

void TfrmQlInfo::ShowLanguageDialog()
{
    ShowNoticeLanguageDialog();
}

// Letters from the command panel. '*' closes, and closeEvent asks about unsaved changes; 'X'
// clears only when unsaved changes may be left; 'N' previews and 'T' prints. Any other letter is
// ignored.
void TfrmQlInfo::RunCommand(QChar command)
{
    switch (command.unicode()) {
    case '*':
        close();
        break;
    case 'A':
        SaveNotice(true);
        break;
    case 'U':
        SaveNotice(false);
        break;
    case 'O':
        OpenNotice();
        break;
    case 'X':
        if (MayLeaveNotice())
            ClearNotice();
        break;
    case 'F':
        ShowFontDialog();
        break;
    case 'J':
        ShowLanguageDialog();
        break;
    case 'N':
        PrintNotice(true);
        break;
    case 'T':
        PrintNotice(false);
        break;
    default:
        break;
    }
}

// The picture folder under the program folder, cut to PictureFolderLength. The preview dialog
// starts at the last file it chose; the plain chooser shows "*.*" in the folder.
void TfrmQlInfo::ChoosePicture(TNoticeImage* image, bool withPreview)
{
    const QString folder = (base::CfgProgramDir + QStringLiteral("OBRAZKY/")).left(PictureFolderLength);
    const QString caption = QStringLiteral("Vyberte obrázek");
    QString chosen;
    if (withPreview) {
        chosen = OpenDialog(caption, m_pictureDialogFile.isEmpty() ? folder : m_pictureDialogFile,
                            PictureDialogFilter(), true);
        if (!chosen.isEmpty())
            m_pictureDialogFile = chosen;
    } else {
        chosen = ChooseFile(folder, QStringLiteral("*.*"), caption);
    }
    if (!chosen.isEmpty()) {
        // the choice is an action of its own, as each preview in the dialog
        const platform::TFileInUseAction action;
        // a picture folder is the group's: what a member placed there (a
        // link, a pipe, a device) is never read
        TNoticePicture picture;
        QString reason;
        // At most MaxMetafileBytes are read.
        const platform::TPlacedRead read =
            platform::ReadPlacedFile(platform::ResolvePath(chosen), platform::MaxMetafileBytes, picture.Bytes, &reason);
        if (read == platform::TPlacedRead::Missing)
            reason = QStringLiteral("Soubor nelze otevřít.");
        picture.FileName = QFileInfo(chosen).fileName();
        // A read that gave a reason is not decoded; a decode failure gives the image's own reason.
        if (reason.isEmpty() && !image->SetPicture(picture))
            reason = image->LastError();
        if (!reason.isEmpty()) {
            // Any failure removes the picture that page showed before, then names the file with
            // the reason.
            DeletePicture(image);
            base::ErrorBox(QStringLiteral("Obrázek nelze načíst: ") + chosen, reason, false);
        }
    }
    // Runs for the background page even when nothing was chosen.
    if (image == iPozadi)
        UpdateBackgroundControls();
}

// After SetNotice: a picture the notice holds that left its page empty could not be read. Each one
// gets its own box with the reason and a note that it was left out.
void TfrmQlInfo::ReportUnreadPictures(const TNotice& notice)
{
    const std::pair<const TNoticePicture*, TNoticeImage*> pictures[] = {
        {&notice.Obrazek, iObrazek}, {&notice.Portret, iPortret}, {&notice.Pozadi, iPozadi}};
    for (const auto& [stored, image] : pictures)
        if (!stored->IsEmpty() && image->IsEmpty())
            base::ErrorBox(QStringLiteral("Obrázek uložený v oznámení nelze načíst: ") + stored->FileName,
                           image->LastError() + QStringLiteral(" Obrázek byl vynechán."), false);
}

// Removing the background also unchecks the brightness and sets it back to the bar's minimum.
void TfrmQlInfo::DeletePicture(TNoticeImage* image)
{
    image->Clear();
    if (image == iPozadi) {
        rcbJasPozadi->setChecked(false);
        sbJasPozadi->setValue(sbJasPozadi->minimum());
        UpdateBackgroundControls();
    }
}

// The check box works only with a background picture, and the bar only while the check box is
// enabled and checked. The caption shows the value as a share of the 0–255 range, e.g. 128 gives
// 128 / 255 × 100 = "50.2%".
void TfrmQlInfo::UpdateBackgroundControls()
{
    rcbJasPozadi->setEnabled(!iPozadi->IsEmpty());
    sbJasPozadi->setEnabled(rcbJasPozadi->isEnabled() && rcbJasPozadi->isChecked());
    const double percent = double(sbJasPozadi->value() - sbJasPozadi->minimum()) /
                           double(sbJasPozadi->maximum() - sbJasPozadi->minimum()) * 100.0;
    rcbJasPozadi->setText(m_jasCaption + QStringLiteral(" (") + QString::number(percent, 'f', 1) + QStringLiteral("%)"));
}

// Moves the current line to the end of the other list; the available list is not sorted again. No
// current line, or a zero or blank one, does nothing. Only a move into the chosen list is checked:
// the chosen lines with the new one must pass StoredListProblem, or the move is refused with a
// message.
void TfrmQlInfo::MoveSalutation(bool intoChosen)
{
    ui::TRListBox* source = intoChosen ? rlbSelOsloveni : rlbOsloveni;
    ui::TRListBox* target = intoChosen ? rlbOsloveni : rlbSelOsloveni;
    const int row = source->currentRow();
    if (row < 0 || base::IsZeroOrBlank(source->item(row)->text()))
        return;
    if (intoChosen) {
        QStringList chosen;
        for (int i = 0; i < target->count(); ++i)
            chosen.append(target->item(i)->text());
        chosen.append(source->item(row)->text());
        const QString problem = StoredListProblem(chosen);
        if (!problem.isEmpty()) {
            base::ErrorBox(QStringLiteral("Oslovení: ") + problem, QString(), false);
            return;
        }
    }
    target->addItem(source->item(row)->text());
    // takeItem hands the item over, so it is deleted here once its text has been copied.
    delete source->takeItem(row);
}

void TfrmQlInfo::ShowFramePreview()
{
    // With no selection (-1) the preview is plain white.
    iRamecek->setPixmap(QPixmap::fromImage(FramePreview(rcbTypRamecku->currentIndex())));
}

// F5 switches the format between 2 and 5, rewrites a readable time in it and swallows the key;
// switching "14:30" to 2 gives "14", and switching back gives "14:00". F8 puts in the present time
// in the current format and turns the key into Enter.
void TfrmQlInfo::FarewellTimeKey(ui::TKeyRecord& key)
{
    if (key.Key == ui::VK_F5 && key.Modifiers == Qt::NoModifier) {
        reCasRozlouceni->SetMaxLength(reCasRozlouceni->MaxLength() == 2 ? 5 : 2);
        if (const auto time = FarewellTimeText(reCasRozlouceni->Text(), reCasRozlouceni->MaxLength()))
            reCasRozlouceni->SetText(*time);
        reCasRozlouceni->selectAll();
        key.Key = 0;
    } else if (key.Key == ui::VK_F8 && key.Modifiers == Qt::NoModifier) {
        const QTime now = QTime::currentTime();
        reCasRozlouceni->SetText(reCasRozlouceni->MaxLength() == 2 ? now.toString(QStringLiteral("hh"))
                                                                    : now.toString(QStringLiteral("hh:mm")));
        key.Key = ui::VK_RETURN;
    }
}

// F5 opens a text prompt limited to StoredValueLimit; only the result 1 takes the text over.
// Either way the text is selected afterwards and the key is swallowed.
void TfrmQlInfo::LongTextKey(ui::TRComboBox* combo, ui::TKeyRecord& key)
{
    if (key.Key != ui::VK_F5 || key.Modifiers != Qt::NoModifier)
        return;
    QString text = combo->currentText();
    if (base::AskString(QStringLiteral("Zadejte text:"), text, StoredValueLimit) == 1)
        combo->setEditText(text);
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
    key.Key = 0;
}

bool TfrmQlInfo::MayLeaveNotice()
{
    // Saving from the question is an ordinary save and may ask for a name; a save that fails or is
    // cancelled keeps the window.
    return MayLeaveUnsaved(Modified(), SaveQuestion, [this] { return SaveNotice(false); });
}

void TfrmQlInfo::Activate()
{
    // The help lines and the status bar are bound again at every activation.
    ui::AssignHelpContext(this, &HelpLinesFile, &HelpLinesKey, rsbHelp);
    ui::RefreshBoundControls(this);
    // work starts in the name once; the editor's own boxes, prompts and
    // dialogs give the focus back where it was
    if (!m_startFocusDone) {
        m_startFocusDone = true;
        reJmeno->setFocus();
        reJmeno->selectAll();
    }
    ui::TRForm::Activate();
}

// Each date must pass CheckValue, else it gets the focus and false is returned; a blank date is
// left as it is. Then the time must be readable by FarewellTimeText.
bool TfrmQlInfo::FieldsReadable()
{
    for (ui::TRaEdit* date : {reUmrti, reDatumRozlouceni}) {
        if (!date->CheckValue(QString(), true)) {
            FocusField(date);
            return false;
        }
        // a date still being typed ("15.03.2026") is taken as leaving it would
        if (!base::IsBlank(date->Text()))
            date->SetText(date->GetConvertedText());
    }
    if (!FarewellTimeText(reCasRozlouceni->Text(), reCasRozlouceni->MaxLength())) {
        base::ErrorBox(QStringLiteral("Chybně zadaný čas!"), QString(), false);
        FocusField(reCasRozlouceni);
        return false;
    }
    return true;
}

void TfrmQlInfo::FocusField(QWidget* field)
{
    // A field lying directly on a graphics page first brings that tab forward, so the focus does
    // not go to a hidden control.
    if (QWidget* page = field->parentWidget(); page && rpcGrafika->indexOf(page) >= 0)
        rpcGrafika->setCurrentWidget(page);
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    // Called after every focus move done here.
    Actions->KeepFocusAfterCommand();
}

void TfrmQlInfo::ShowMournerLimit(const ui::TRMemo* memo)
{
    // The limit comes from the memo, nine for each mourner column.
    rsbHelp->ShowHelpText(QStringLiteral("Sloupec pozůstalých má nejvýše %1 řádků - další jméno napište do jiného sloupce.")
                               .arg(memo->MaxLines));
}

// True swallows the key. Enter in a full column is refused and marks the column. Printable typing
// in that marked column is refused too, so the next name is not added to the last line. Any other
// key that is not a modifier alone (an arrow, Backspace) clears the mark and goes through. E.g.
// nine lines: Enter beeps, "J" beeps, Backspace works and clears the mark.
bool TfrmQlInfo::MournerKey(ui::TRMemo* memo, const QKeyEvent& key)
{
    // Shift+Enter and Ctrl+Enter start a line as Enter does
    const bool enter = (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
                       && (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier))
                              == Qt::NoModifier;
    const bool typing = !key.text().isEmpty() && key.text().at(0).isPrint()
                        && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Shift and the other modifiers alone change nothing
    const bool modifier = key.key() == Qt::Key_Shift || key.key() == Qt::Key_Control || key.key() == Qt::Key_Alt
                          || key.key() == Qt::Key_AltGr || key.key() == Qt::Key_Meta || key.key() == Qt::Key_CapsLock;
    if (enter && memo->MaxLines > 0 && memo->LineCount() >= memo->MaxLines) {
        // the column is full: the next name must not be glued to the last one
        m_fullMourners = memo;
    } else if (typing && m_fullMourners == memo) {
        // a name typed after the refused Enter
    } else {
        if (!typing && !modifier)
            m_fullMourners = nullptr;
        return false;
    }
    base::BeepWarning();
    ShowMournerLimit(memo);
    return true;
}

bool TfrmQlInfo::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses and focus losses of the three mourner memos are looked at; leaving a memo
    // clears its full-column mark.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::FocusOut) {
        for (ui::TRMemo* memo : rmPozustali) {
            if (watched != memo)
                continue;
            if (e->type() == QEvent::FocusOut)
                m_fullMourners = nullptr;
            else if (MournerKey(memo, *static_cast<QKeyEvent*>(e)))
                return true;
        }
    }
    return ui::TRForm::eventFilter(watched, e);
}

void TfrmQlInfo::closeEvent(QCloseEvent* e)
{
    // The question is asked only while the window is visible; a refusal ignores the close and the
    // window stays open.
    if (isVisible() && !MayLeaveNotice()) {
        e->ignore();
        return;
    }
    ui::TRForm::closeEvent(e);
}

void ShowNoticeEditor(bool man)
{
    frmQlInfo = new TfrmQlInfo;
    // SetUpForKind comes before ClearNotice, because the cleared defaults and the salutation lists
    // depend on the sex; ClearNotice then leaves the empty form counting as unsaved-free.
    frmQlInfo->SetUpForKind(man);
    frmQlInfo->ClearNotice();
    // Blocks until the window closes; the window is deleted and the pointer reset only after that.
    frmQlInfo->RunModal();
    delete frmQlInfo;
    frmQlInfo = nullptr;
}

} // namespace notice
