// The anchor of the start-up benchmark: a trivial Qt program with a main
// window as large as the screen's free area, as MVQuelo's is, and a menu bar
// whose first menu opens as soon as the window shows.
#include <QApplication>
#include <QScreen>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Anchor"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&Soubor"));
    file->addAction(QStringLiteral("&Konec"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("&Nápověda"))->addAction(QStringLiteral("&O programu"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.resize(screen->availableGeometry().size());
    window.show();
    QTimer::singleShot(0, &window, [&] {
        const QRect at = window.menuBar()->actionGeometry(file->menuAction());
        file->popup(window.menuBar()->mapToGlobal(at.bottomLeft()));
    });
    return app.exec();
}
