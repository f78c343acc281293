// The programs' file dialogs list a folder by its names alone: a file merely
// listed is never opened, neither to tell its type from its content nor to
// read an icon or a picture from it, so a file that another process holds
// by a lease, or a pipe, never holds up the listing. The file the operator
// chooses is read afterwards by the link rule, as every file is.
#pragma once

#include <QFileIconProvider>
#include <QString>

class QFileDialog;

namespace ui {

// Icons and types of the entries by their names and kinds alone.
class TNameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Sets the dialog up to list by names alone: Qt's own dialog (a desktop's
// own dialog reads what it lists), the name-only icons and types, links
// shown as they are.
void ListByNamesOnly(QFileDialog& dialog);

} // namespace ui
