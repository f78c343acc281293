// The designer's constants shared with the report component (the section
// letters, the raster rounding, the version text) and the waiting window
// shown while the designer is being built.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QFrame;

namespace report {

// The section letters: report start, page head, body, report end, page
// foot, group start, group end.
inline const QString SectionLetters = QStringLiteral("ZHTKPSU");

// A length (1/100 inch) on the raster of step: length / step rounded to
// the even neighbour, times step rounded the same way; ERangeError
// outside 32 bits.
int RoundToRaster(double length, double step);

// "Verze 10.52.4 ze dne 11.12.2006".
QString DesignerVersionText();

// The borderless "please wait" window.
class TFormLogo : public QDialog
{
public:
    explicit TFormLogo(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
};

// Shows the window (not modal) and paints it at once.
void ShowDesignerSplash();
// Hides and frees the window when one is shown; else nothing.
void HideDesignerSplash();
// The window shown, or nullptr.
TFormLogo* DesignerSplash();

} // namespace report
