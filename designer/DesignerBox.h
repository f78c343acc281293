// The designer's message boxes, through the system's one box service.
#pragma once

#include <QString>

namespace designer {

// A box without check boxes; returns the button (platform::TMsgResult).
int DesignerBox(const QString& caption, const QString& text, unsigned style);

} // namespace designer

class QBoxLayout;
class QDialog;
class QPushButton;

namespace designer {

// The bottom row of a designer dialog: what the caller put in `row`
// first, then a stretch and the OK and "Storno" buttons, which accept and
// reject the dialog.
void AddOkCancel(QDialog* dialog, QBoxLayout* row, const QString& okCaption, QPushButton*& ok,
                 QPushButton*& cancel);

} // namespace designer
