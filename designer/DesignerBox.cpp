/*
 * Shared dialog helpers for the designer. These cover a message box that goes through the platform
 * UI service with no check boxes, an exception guard that turns a failed handler into an error
 * box, and the OK and "Storno" button row that every designer dialog ends with.
 */
#include "designer/DesignerBox.h"

#include "platform/RUiService.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace designer {

int DesignerBox(const QString& caption, const QString& text, unsigned style)
{
    QVector<bool> none;
    // The empty vector asks for no check boxes, and the box's button result is passed straight
    // back.
    return platform::Ui().MessageBox(caption, text, style, {}, none);
}

void Guarded(const std::function<void()>& handler)
{
    try {
        // Exceptions from the handler stop here. A std::exception shows its what() text decoded as
        // UTF-8; anything else shows a fixed message.
        handler();
    } catch (const std::exception& e) {
        DesignerBox(QStringLiteral("Chyba"), QString::fromUtf8(e.what()), platform::MbOk | platform::MbIconHand);
    } catch (...) {
        DesignerBox(QStringLiteral("Chyba"), QStringLiteral("Operaci se nepodařilo provést."),
                    platform::MbOk | platform::MbIconHand);
    }
}

void AddOkCancel(QDialog* dialog, QBoxLayout* row, const QString& okCaption, QPushButton*& ok,
                 QPushButton*& cancel)
{
    // The stretch pushes both buttons to the right end, after whatever the caller already placed
    // in the row.
    row->addStretch(1);
    ok = new QPushButton(okCaption, dialog);
    // The object names give the buttons fixed identities that do not depend on their captions.
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel = new QPushButton(QStringLiteral("Storno"), dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Enter in an edit confirms the dialog, never a button of a page hidden
    // or not focused
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    // The buttons only accept or reject; reading the dialog's values is left to whoever runs it.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace designer
