#include "ui/RaFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace ui {

QIcon TNameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // the kind is what the listing's own look at the entry said (no open)
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString TNameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Jednotka");
    if (info.isDir())
        return QStringLiteral("Složka");
    if (info.isSymLink())
        return QStringLiteral("Odkaz");
    if (!info.isFile())
        return QStringLiteral("Zvláštní soubor"); // a pipe, a device, a socket: never opened
    // the kind by the name's extension, never by the content
    const QList<QMimeType> kinds = QMimeDatabase().mimeTypesForFileName(info.fileName());
    if (!kinds.isEmpty())
        return kinds.first().comment().isEmpty() ? kinds.first().name() : kinds.first().comment();
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Soubor") : QStringLiteral("Soubor %1").arg(suffix.toUpper());
}

void ListByNamesOnly(QFileDialog& dialog)
{
    // one provider for every dialog, never destroyed: a dialog's listing
    // thread may still use it while the dialog goes
    static auto* const provider = new TNameOnlyIconProvider;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setIconProvider(provider);
}

} // namespace ui
