/*
 * Builds the application's main window: a menu bar, a client area and a help status bar. The
 * client area holds a stretched background, one or two logos and two white maker labels. The
 * shipped pictures are read on worker threads while the window is built, and TStretchImage paints
 * each one once its read has finished. Resizes of the form or the client area refit the background
 * and move the labels. They do nothing while the menu is being rebuilt, and SetRebuilding(false)
 * catches up once. Closing or hiding the window ends the program.
 */
#include "ui/RaFrmMnu.h"

#include "base/RaCommon.h"
#include "platform/RPath.h"
#include "ui/RaMonitor.h"
#include "ui/RaPanels.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaTextExtent.h"
#include "ui/RaWMenu.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <chrono>

namespace ui {

// Replaceable reader for the optional second logo; when it is null, the second logo stays hidden.
std::function<QImage(const QString& fileName)> MetafilePictureLoader = [](const QString& fileName) {
    return ReadShippedPicture(fileName);
};

namespace {

// The tiled background is stacked to at least this many rows when the picture fits at least twice.
constexpr int BackgroundRows = 150;
constexpr int LabelMargin = 20;
const QLatin1String SecondLogoFile("logoscnd.wmf");
// the pictures shipped beside the program; the drawn ones stand in without them
const QLatin1String BackgroundFile("mivoback.png");
const QLatin1String LogoFile("mivologo.png");

// Sizes are set in pixels, so the text keeps the same height whatever the screen's dots per inch.
QFont FormFont(int pixels, bool italic = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setItalic(italic);
    return font;
}

void MakeWhiteTransparent(TRLabel* label, const QFont& font)
{
    label->setFont(font);
    // No background of its own is painted, so the picture behind shows around the white text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
}

} // namespace

// ---- the stretched picture

TStretchImage::TStretchImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage TStretchImage::Picture() const
{
    TakeLoadedPicture();
    return m_picture;
}

void TStretchImage::SetPicture(const QImage& picture)
{
    // A pending read is finished before being discarded, so an older load can never replace the
    // new picture.
    if (m_loading.valid())
        m_loading.wait(); // its result is not wanted any more
    m_loading = {};
    m_picture = picture;
    m_sized = QImage();
    update();
}

void TStretchImage::LoadPicture(const QString& path, std::function<QImage(const QImage&)> finish)
{
    SetPicture(QImage());
    m_finish = std::move(finish);
    // The worker thread only reads the file. The finishing function runs later on the painting
    // thread, inside TakeLoadedPicture.
    m_loading = std::async(std::launch::async, [this, path] {
        const QImage read = ReadShippedPicture(path);
        // painted once it is there; the window does not wait for it
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
        return read;
    });
}

void TStretchImage::TakeLoadedPicture() const
{
    if (!m_loading.valid())
        return;
    // get() consumes the future, so the finishing function runs once and later calls return at the
    // valid() check.
    const QImage read = m_loading.get();
    m_picture = m_finish ? m_finish(read) : read;
}

// The picture is scaled once for each size of the widget, not at every
// paint: a paint then copies only the part it repaints.
void TStretchImage::paintEvent(QPaintEvent* e)
{
    // Checks without waiting: a paint that comes before the read finishes draws nothing. The
    // queued update posted by the worker then repaints.
    if (m_loading.valid() && m_loading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return; // what lies below shows until the picture is read
    TakeLoadedPicture();
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // For example, at 800×600 the picture is scaled once. Later paints of a 10×10 damaged area
    // copy only that rectangle until the size changes.
    if (m_sized.size() != size())
        m_sized = m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(this);
    painter.drawImage(e->rect(), m_sized, e->rect());
}

QImage TileBackground(const QImage& picture)
{
    const int height = picture.height();
    if (height <= 0)
        return picture; // nothing to repeat
    // The 30-row default background gives 150 / 30 = 5 copies, 150 rows. A picture taller than 75
    // rows gives fewer than two copies and is used as it is.
    const int copies = BackgroundRows / height;
    if (copies < 2)
        return picture;
    QImage tiled(picture.width(), copies * height, picture.format());
    QPainter painter(&tiled);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < copies; ++i)
        painter.drawImage(0, i * height, picture);
    return tiled;
}

// ---- the form

TFrmMnu::TFrmMnu(QWidget* parent) : TRForm(parent)
{
    setObjectName(QStringLiteral("FrmMnu"));
    setProperty("mainForm", true);
    // Registers this form as the one whose activation may be deferred.
    SetApplicationMainForm(this);
    // the window hides while a command runs: the program ends by closing it
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setFont(FormFont(11));
    resize(525, 346);
    // Sets a normal size first, so un-maximising returns to 525×346.
    setWindowState(windowState() | Qt::WindowMaximized);
    CreateComponents();
    OnCreate = [this] { FormCreate(); };
    OnActivate = [this] { FormActivate(); };
    OnKeyDown = [](TKeyRecord& key) {
        if (key.Key == VK_F1 && key.Modifiers == Qt::NoModifier)
            key.Key = 0; // the main window has no help to call
    };
}

TFrmMnu::~TFrmMnu() = default;

void TFrmMnu::CreateComponents()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    RaMenc = new TRMainMenu(this);
    RaMenc->setObjectName(QStringLiteral("RaMenc"));
    RaMenc->OwnerDrawn = true;
    RaMenc->MinOnRun = true;
    layout->setMenuBar(RaMenc);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    // The filter catches size changes of the client area alone, for example when the menu bar's
    // height changes.
    m_client->installEventFilter(this);
    layout->addWidget(m_client, 1);

    HlpStatusBar = new TRStatusBar(this);
    HlpStatusBar->setObjectName(QStringLiteral("HlpStatusBar"));
    HlpStatusBar->SetSimplePanel(true);
    HlpStatusBar->setFont(FormFont(11));
    layout->addWidget(HlpStatusBar);

    MivoBack = new TStretchImage(m_client);
    MivoBack->setObjectName(QStringLiteral("MivoBack"));
    Image1 = new TStretchImage(m_client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 207, 82);
    // the shipped pictures are read while the window is being made
    MivoBack->LoadPicture(ShippedFilePath(BackgroundFile), [](const QImage& read) {
        return TileBackground(read.isNull() ? DefaultBackground() : read);
    });
    Image1->LoadPicture(ShippedFilePath(LogoFile),
                        [](const QImage& read) { return read.isNull() ? DefaultLogo() : read; });
    LogoImage2 = new TStretchImage(m_client);
    LogoImage2->setObjectName(QStringLiteral("LogoImage2"));
    LogoImage2->setGeometry(16, 119, 207, 82);
    // Shown only when FormCreate loads a second logo.
    LogoImage2->hide();
    MivoLabel1 = new TRLabel(m_client);
    MivoLabel1->setObjectName(QStringLiteral("MivoLabel1"));
    MivoLabel2 = new TRLabel(m_client);
    MivoLabel2->setObjectName(QStringLiteral("MivoLabel2"));
}

void TFrmMnu::FormCreate()
{
    m_rebuilding = false;
    MivoBack->setGeometry(m_client->rect());
    // Created before the logos and lowered here, so both logos and labels draw above it.
    MivoBack->lower();
    MakeWhiteTransparent(MivoLabel2, FormFont(13, true));
    MivoLabel2->setText(MakerText());
    MakeWhiteTransparent(MivoLabel1, FormFont(13));
    MivoLabel1->setText(SignText());
    // Existence is checked on the bare name, while the loader gets the resolved path. A load that
    // yields nothing leaves the logo hidden.
    if (base::FileExistsS(SecondLogoFile)) {
        const QImage logo = MetafilePictureLoader ? MetafilePictureLoader(platform::ResolvePath(SecondLogoFile))
                                                  : QImage();
        if (!logo.isNull()) {
            LogoImage2->SetPicture(logo);
            LogoImage2->show();
        }
    }
    FormResize();
}

void TFrmMnu::FormActivate()
{
    PlaceOnConfiguredMonitor(this, false);
    RaMenc->LoadFirstMenu();
}

void TFrmMnu::FormResize()
{
    if (m_rebuilding)
        return;
    const QFont font = MivoLabel2->font();
    // Both bars are children of the form, so this is the status bar's top in client-area
    // coordinates.
    const int statusTop = HlpStatusBar->geometry().top() - m_client->geometry().top();
    MivoLabel2->adjustSize();
    // Right-aligned 20 pixels from the edge, four text lines above the status bar less the margin,
    // one line for each line of MakerText. A client width of 800 and a label width of 200 give x =
    // 580.
    MivoLabel2->move(m_client->width() - MivoLabel2->width() - LabelMargin,
                     statusTop - 4 * TextHeightS(font, QStringLiteral("A")) - LabelMargin);
    MivoLabel1->adjustSize();
    // The sign sits left of the maker text by its own width plus two spaces, measured with the
    // maker label's font, on the same top line.
    MivoLabel1->move(MivoLabel2->x() - TextWidthS(font, MivoLabel1->text() + QStringLiteral("  ")), MivoLabel2->y());
}

void TFrmMnu::SetRebuilding(bool rebuilding)
{
    m_rebuilding = rebuilding;
    if (rebuilding)
        return;
    MivoBack->setGeometry(m_client->rect());
    FormResize();
}

void TFrmMnu::resizeEvent(QResizeEvent* e)
{
    TRForm::resizeEvent(e);
    // Does not call FormResize while rebuilding, since that method would return at once.
    if (m_rebuilding)
        return; // the background keeps its size until the menu is rebuilt
    MivoBack->setGeometry(m_client->rect());
    FormResize();
}

bool TFrmMnu::eventFilter(QObject* watched, QEvent* e)
{
    // The null check matters because the filter is installed before MivoBack exists, and a resize
    // can arrive in between.
    if (watched == m_client && e->type() == QEvent::Resize && !m_rebuilding && MivoBack) {
        MivoBack->setGeometry(m_client->rect());
        FormResize();
    }
    return TRForm::eventFilter(watched, e);
}

void TFrmMnu::closeEvent(QCloseEvent* e)
{
    // the window's own close button; the program's own closing asked the menu already
    if (e->spontaneous() && RaMenc)
        RaMenc->DoExitMenu(exmSysKonec);
    TRForm::closeEvent(e);
}

void TFrmMnu::done(int result)
{
    TRForm::done(result);
    // Quitting is explicit because closing the last window no longer ends the program.
    if (!isVisible())
        QCoreApplication::quit();
}

QImage TFrmMnu::DefaultBackground()
{
    QImage picture(64, 30, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
    gradient.setColorAt(1, QColor(0x1b, 0x30, 0x55));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QImage TFrmMnu::DefaultLogo()
{
    // Same size as Image1's geometry, so the drawn logo needs no stretching.
    QImage picture(207, 82, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.setFont(FormFont(36, true));
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("MVQuelo"));
    return picture;
}

QString TFrmMnu::MakerMail()
{
    return ReadMakerSettings().Mail;
}

QString TFrmMnu::MakerWeb()
{
    return ReadMakerSettings().Web;
}

// Company, address, mail and web (without the scheme and the closing "/"):
// the program opens the last two on a click.
QString TFrmMnu::MakerText()
{
    const TMakerSettings maker = ReadMakerSettings();
    QString web = maker.Web;
    web.remove(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://")));
    while (web.endsWith(QLatin1Char('/')))
        web.chop(1);
    return maker.Company + QLatin1Char('\n') + maker.Address + QLatin1Char('\n') + maker.Mail + QLatin1Char('\n') + web;
}

QString TFrmMnu::SignText()
{
    return QStringLiteral("©");
}

} // namespace ui
