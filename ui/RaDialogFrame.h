// The frame the small prompt dialogs (the calculator, the calendar) share: a
// modal column of fixed size under a title, the row of "OK" and "Storno",
// and the form's keys handed to the dialog's own key handler.
#pragma once

#include "ui/RaKeys.h"

#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace ui {

class TRForm;

// Makes the dialog modal under the title; its layout, a column of fixed size.
QVBoxLayout* SetUpPromptDialog(TRForm& dialog, const QString& title);

struct TOkCancelButtons {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
};
// "OK" (OkButton) and "Storno" (CancelButton) at the right of a row added to
// the layout; Storno rejects the dialog, OK is the caller's.
TOkCancelButtons AddOkCancelRow(TRForm& dialog, QVBoxLayout* layout);

// Every key the form gets goes to handleKey first; a key it handled is consumed.
void HandFormKeysTo(TRForm& dialog, std::function<bool(const TKeyRecord& key)> handleKey);

} // namespace ui
