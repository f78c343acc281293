/*
 * Rounds lengths to a raster, builds the designer's version string and manages one splash window
 * kept in a function-local QPointer. ShowDesignerSplash creates that window on first use and
 * repaints it at once, so it appears before the caller's long work blocks the event loop.
 * HideDesignerSplash deletes it and clears the pointer, and DesignerSplash returns it or nullptr.
 * The window is a frameless dialog with a drawn picture and two fixed labels, centred on the
 * primary screen.
 */
#include "report/view/SestLogo.h"

#include "report/draw/SestUtil.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <cmath>
#include <limits>

namespace report {

// On a step of 20, length 130 gives 6.5, which rounds to 6, so the result is 120; 150 gives 7.5,
// which rounds to 8, so the result is 160. A zero step yields an infinite or NaN value that fails
// isfinite and throws.
int RoundToRaster(double length, double step)
{
    const double n = std::nearbyint(length / step); // halves to the even neighbour
    const double result = std::nearbyint(n * step);
    if (!std::isfinite(result) || result < double(std::numeric_limits<qint32>::min()) ||
        result > double(std::numeric_limits<qint32>::max()))
        throw ERangeError();
    return int(result);
}

QString DesignerVersionText()
{
    return QStringLiteral("%1 %2.%3.%4 %5 %6")
        .arg(QStringLiteral("Verze"))
        .arg(10)
        .arg(52)
        .arg(4)
        .arg(QStringLiteral("ze dne"), QStringLiteral("11.12.2006"));
}

namespace {

QPointer<TFormLogo>& SplashWindow()
{
    // The QPointer turns null by itself when the window is destroyed elsewhere, so the checks
    // below do not follow a dangling pointer.
    static QPointer<TFormLogo> window;
    return window;
}

// A 32 x 32 picture: a sheet with a pencil stroke.
QPixmap LogoPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(5, 2, 20, 27);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    for (int y = 8; y < 26; y += 4)
        p.drawLine(9, y, 21, y);
    p.setPen(QPen(QColor(160, 0, 0), 3));
    p.drawLine(17, 28, 29, 14);
    return pixmap;
}

} // namespace

TFormLogo::TFormLogo(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormLogo"));
    setFixedSize(250, 96);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 250, 96);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 28, 32, 32);
    Image1->setPixmap(LogoPicture());
    Label1 = new QLabel(QStringLiteral("Čekejte prosím,"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(88, 24, 129, 16);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(QStringLiteral("připravuji editační modul..."), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(64, 48, 177, 16);
    Label2->setAlignment(Qt::AlignCenter);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(125, 48));
}

void ShowDesignerSplash()
{
    QPointer<TFormLogo>& window = SplashWindow();
    if (!window)
        window = new TFormLogo();
    window->show();
    window->repaint();
}

void HideDesignerSplash()
{
    QPointer<TFormLogo>& window = SplashWindow();
    if (!window)
        return;
    window->hide();
    delete window.data();
    window = nullptr;
}

TFormLogo* DesignerSplash()
{
    return SplashWindow().data();
}

} // namespace report
