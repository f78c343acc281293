// The paper-format dialog: the name and the sizes of one paper format, the
// sizes shown in the designer's display unit.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace report {

struct TFormatPapiru;

class TDlgFormatPapiru : public QDialog
{
public:
    explicit TDlgFormatPapiru(QWidget* parent = nullptr);

    QLineEdit* EditNazev;
    QLineEdit* EditSirka;
    QLineEdit* EditVyska;
    QLabel* LabelUnits;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    int Unit = 0;
    int GivenWidth = 0;  // 1/100 inch
    int GivenHeight = 0; // 1/100 inch

    // The size an edit gives, in 1/100 inch.
    int EditedSize(const QLineEdit* edit, int given) const;
    // False (with a message that gives the allowed range, the edit focused)
    // while a size is 0 or below, or beyond what a paper can be.
    bool SizesValid();
    // "Šířka i výška papíru musí být od 1 do 100000 (0,01 inch)." in the
    // dialog's unit.
    QString SizeRangeText() const;
};

// Shows the dialog for a format; on OK the name and the sizes are taken back
// (a size that is not a number keeps its value); OK is refused while a size
// is 0 or below or beyond the largest paper. Returns IdOk or IdCancel.
int EditPaperFormat(TFormatPapiru& format, bool editable, int unit, const QString& unitName);

} // namespace report
