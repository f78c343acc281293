// The anchor of the start-up benchmark: a trivial Qt program with a main
// window as large as the screen's free area, as MVQuelo's is, a menu bar
// whose first menu opens by itself and, with "--background <picture>", that
// picture read at start and painted stretched over the window, as MVQuelo
// paints its background.
//
// By default the menu opens when the window first becomes active, as
// MVQuelo's does: a program's first frame has reached the display by then,
// and the popup's grab waits until the display has drawn it. With
// "--at-once" the menu opens as soon as the window shows, before the first
// frame is even painted, which no program that waits for its activation can
// match.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <cstring>

namespace {

class TBackground : public QWidget
{
public:
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (Picture.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), Picture);
    }
};

class TAnchorWindow : public QMainWindow
{
public:
    QMenu* First = nullptr;
    bool OpenOnActivation = true;

    void OpenFirstMenu()
    {
        const QRect at = menuBar()->actionGeometry(First->menuAction());
        First->popup(menuBar()->mapToGlobal(at.bottomLeft()));
    }

protected:
    bool event(QEvent* e) override
    {
        const bool result = QMainWindow::event(e);
        if (e->type() == QEvent::WindowActivate && OpenOnActivation) {
            OpenOnActivation = false;
            OpenFirstMenu();
        }
        return result;
    }
};

} // namespace

int main(int argc, char** argv)
{
    bool atOnce = false;
    const char* background = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--at-once") == 0)
            atOnce = true;
        else if (std::strcmp(argv[i], "--background") == 0 && i + 1 < argc)
            background = argv[++i];
    }
    QApplication app(argc, argv);
    TAnchorWindow window;
    auto* central = new TBackground;
    if (background)
        central->Picture = QImage(QString::fromLocal8Bit(background));
    window.setCentralWidget(central);
    window.setWindowTitle(QStringLiteral("Anchor"));
    window.First = window.menuBar()->addMenu(QStringLiteral("&Soubor"));
    window.First->addAction(QStringLiteral("&Konec"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("&Nápověda"))->addAction(QStringLiteral("&O programu"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.resize(screen->availableGeometry().size());
    window.OpenOnActivation = !atOnce;
    window.show();
    if (atOnce)
        QTimer::singleShot(0, &window, [&] { window.OpenFirstMenu(); });
    return app.exec();
}
