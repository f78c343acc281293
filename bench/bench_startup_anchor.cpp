// The anchor of the start-up benchmark: a trivial Qt program with a main
// window and a menu bar whose first menu opens as soon as the window shows.
#include <QApplication>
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
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        const QRect at = window.menuBar()->actionGeometry(file->menuAction());
        file->popup(window.menuBar()->mapToGlobal(at.bottomLeft()));
    });
    return app.exec();
}
