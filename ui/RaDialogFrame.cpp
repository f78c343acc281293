/*
 * Gives the prompt dialogs a common frame. SetUpPromptDialog has to run first, because it creates
 * the dialog's column layout that AddOkCancelRow then appends its button row to. HandFormKeysTo
 * routes the form's OnKeyDown to the dialog's own handler.
 */
#include "ui/RaDialogFrame.h"

#include "ui/RaForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

QVBoxLayout* SetUpPromptDialog(TRForm& dialog, const QString& title)
{
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    // A fixed size constraint keeps the dialog at its layout's size hint, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

TOkCancelButtons AddOkCancelRow(TRForm& dialog, QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    // The leading stretch pushes both buttons to the right edge.
    row->addStretch();
    TOkCancelButtons buttons;
    buttons.Ok = new QPushButton(QStringLiteral("OK"), &dialog);
    buttons.Ok->setObjectName(QStringLiteral("OkButton"));
    buttons.Cancel = new QPushButton(QStringLiteral("Storno"), &dialog);
    buttons.Cancel->setObjectName(QStringLiteral("CancelButton"));
    row->addWidget(buttons.Ok);
    row->addWidget(buttons.Cancel);
    layout->addLayout(row);
    // Only Storno is wired here; the caller decides what OK does.
    QObject::connect(buttons.Cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}

void HandFormKeysTo(TRForm& dialog, std::function<bool(const TKeyRecord& key)> handleKey)
{
    // Replaces any earlier OnKeyDown. Setting Key to 0 is how a handled key is marked consumed for
    // the form.
    dialog.OnKeyDown = [handleKey = std::move(handleKey)](TKeyRecord& key) {
        if (handleKey(key))
            key.Key = 0;
    };
}

} // namespace ui
