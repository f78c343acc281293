#include "ui/RaApplication.h"

#include "base/RaExcept.h"
#include "base/RaExitLog.h"
#include "ui/RaPanels.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPushButton>
#include <QToolButton>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>

namespace ui {

namespace {

// Plugins come from Qt's own folder only, never from the program folder the
// group may add files to: a library there would run as whoever starts the
// program. Qt adds the program's folder when the application is made and
// then replays the changes made before on its list; so the folder is named
// to Qt for a moment, and the change made then takes it out again. Qt's own
// folder is asked for before the application exists, so that no "qt.conf"
// of the program folder can name another. The programs carry a "qt.conf" of
// their own among their resources, which Qt reads instead of one beside them
// (CMakeLists.txt), so that such a file moves none of Qt's other paths either.
int& KeepPluginsWithQt(int& argc)
{
    const QString programFolder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const bool hadPath = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QByteArray path = qgetenv("QT_PLUGIN_PATH");
    qputenv("QT_PLUGIN_PATH", QFile::encodeName(programFolder));
    QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    if (hadPath)
        qputenv("QT_PLUGIN_PATH", path);
    else
        qunsetenv("QT_PLUGIN_PATH");
    return argc;
}

} // namespace

TRApplication::TRApplication(int& argc, char** argv) : QApplication(KeepPluginsWithQt(argc), argv)
{
    base::SetControlPathHook(&ControlPathText);
    base::SetVisibleFormsHook(&VisibleFormLines);
    InstallFontSubstitutions();
    InstallFormFont();
    InstallQtTranslation();
}

bool InstallQtTranslation()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    loaded->setObjectName(QStringLiteral("qtbase_cs"));
    if (!loaded->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false; // the program still runs, with Qt's dialogs in English
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

void InstallFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
}

const QStringList FormFontFamilies = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};

bool InstallFormFont(const QStringList& families)
{
    for (const QString& family : families) {
        const QFont font(family, FormFontPoints);
        // a family the machine lacks is matched by another
        if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0) {
            QApplication::setFont(font);
            return true;
        }
    }
    base::ExitLog(QString(), QStringLiteral("Písmo formulářů (%1) není nainstalováno; formuláře mají písmo systému \"%2\".")
                                 .arg(families.join(QStringLiteral(", ")), QFontInfo(QApplication::font()).family()));
    return false;
}

bool TRApplication::notify(QObject* receiver, QEvent* event)
{
    return GuardedDelivery(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool TRApplication::GuardedDelivery(QObject* receiver, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        base::HandleApplicationException(receiver, std::current_exception());
        return false;
    }
}

// The text of a control that names it in reports: the captions of panels,
// buttons, forms and group boxes and the texts of one-line fields and combo
// boxes, up to the first double blank. Labels, memos, check boxes and the
// rest are named only.
static QString ControlText(QObject* control)
{
    QString text;
    if (auto* panel = qobject_cast<TRCustomPanel*>(control))
        text = panel->Caption();
    else if (auto* b = qobject_cast<QPushButton*>(control))
        text = b->text();
    else if (auto* t = qobject_cast<QToolButton*>(control))
        text = t->text();
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        text = e->text();
    else if (auto* c = qobject_cast<QComboBox*>(control))
        text = c->currentText();
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        text = g->title();
    else if (auto* w = qobject_cast<QWidget*>(control); w && w->isWindow())
        text = w->windowTitle();
    else
        return QString();
    const int cut = text.indexOf(QStringLiteral("  "));
    if (cut >= 0)
        text = text.left(cut + 1);
    return QStringLiteral("(\"") + text.trimmed() + QStringLiteral("\")");
}

QString ControlPathText(QObject* control)
{
    if (!control)
        return QString();
    QString own = control->objectName() + ControlText(control);
    if (control->parent())
        return ControlPathText(control->parent()) + QLatin1Char('.') + own;
    return own;
}

QStringList VisibleFormLines()
{
    QStringList lines;
    QWidget* active = QApplication::activeWindow();
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property("mainForm").toBool())
            main = w;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow())
            continue;
        const QString marker = w == main ? QStringLiteral("M") : w == active ? QStringLiteral("A") : QStringLiteral(" ");
        lines << marker + QStringLiteral(" - ") + w->objectName() + QStringLiteral("(\"") + w->windowTitle()
                     + QStringLiteral("\")");
    }
    return lines;
}

} // namespace ui
