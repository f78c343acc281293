/*
 * Runs Qt's font dialog modally with an added Apply button that hands the dialog's current font to
 * a callback.
 */
#include "ui/RaFontDialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>

namespace ui {

std::optional<QFont> RunFontDialog(QWidget* parent, const QFont& start, const QString& objectName,
                                   bool fixedPitchOnly, const std::function<void(const QFont&)>& apply)
{
    QFontDialog dialog(start, parent);
    dialog.setObjectName(objectName);
    // Qt's own dialog builds real widgets, the button box among them, for findChild to find.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (fixedPitchOnly)
        dialog.setOption(QFontDialog::MonospacedFonts);
    dialog.setWindowTitle(QStringLiteral("Písmo"));
    // Without a button box there is no Apply button, and the dialog works otherwise unchanged.
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* button = box->addButton(QStringLiteral("&Použít"), QDialogButtonBox::ApplyRole);
        button->setObjectName(QStringLiteral("ApplyButton"));
        // Capturing by reference holds because clicks arrive only inside exec, while dialog and
        // apply are still alive.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &apply] {
            if (apply)
                apply(dialog.currentFont());
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

} // namespace ui
