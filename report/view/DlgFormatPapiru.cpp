/*
 * Edits one paper format's name, width and height in a modal dialog, with the sizes shown and
 * typed in the designer's unit but kept in 1/100 inch. EditPaperFormat fills the edits and the
 * given sizes, runs the dialog, and on acceptance takes the name and both sizes back. The OK
 * button accepts only once SizesValid passes. SizesValid converts each edit through EditedSize
 * and, for a size out of range, shows the range built by SizeRangeText. GivenWidth and GivenHeight
 * must be set before the dialog runs, because an edit that holds no number falls back to them.
 */
#include "report/view/DlgFormatPapiru.h"

#include "platform/RUiService.h"
#include "report/print/SestPapir.h"
#include "report/draw/SestUtil.h"
#include "ui/RaTyping.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace report {

TDlgFormatPapiru::TDlgFormatPapiru(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Formát papíru"));
    setObjectName(QStringLiteral("DlgFormatPapiru"));
    auto* grid = new QGridLayout(this);
    EditNazev = new QLineEdit(this);
    EditNazev->setObjectName(QStringLiteral("EditNazev"));
    // Input is held to FormatNameMax characters here, and EditPaperFormat cuts the name to the
    // same length again when it takes it back.
    ui::RefuseUnencodableInput(EditNazev, FormatNameMax); // the name goes into the settings file
    EditSirka = new QLineEdit(this);
    EditSirka->setObjectName(QStringLiteral("EditSirka"));
    EditVyska = new QLineEdit(this);
    EditVyska->setObjectName(QStringLiteral("EditVyska"));
    LabelUnits = new QLabel(this);
    LabelUnits->setObjectName(QStringLiteral("LabelUnits"));
    grid->addWidget(new QLabel(QStringLiteral("Název formátu:"), this), 0, 0);
    grid->addWidget(EditNazev, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Šířka papíru:"), this), 1, 0);
    grid->addWidget(EditSirka, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Výška papíru:"), this), 2, 0);
    grid->addWidget(EditVyska, 2, 1);
    grid->addWidget(LabelUnits, 2, 2);
    OKBtn = new QPushButton(QStringLiteral("Konec"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Zpět"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // A size out of range leaves the dialog open with the faulty edit focused and selected; only a
    // valid pair closes it.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (SizesValid())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    OKBtn->setDefault(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

int TDlgFormatPapiru::EditedSize(const QLineEdit* edit, int given) const
{
    // a text that is no number keeps the given size exactly (no round trip through the unit)
    bool ok = false;
    // The parse only chooses the path; the value itself comes from UnitTextToInch, which also gets
    // the given size as its fallback. An empty text or "abc" returns the given size unchanged.
    edit->text().trimmed().toInt(&ok);
    return ok ? UnitTextToInch(edit->text(), given, Unit) : given;
}

QString TDlgFormatPapiru::SizeRangeText() const
{
    // the sizes typed in the dialog's unit that give 1 to MaxPaperSize (1/100 inch)
    int low = InchToUnit(1, Unit);
    // low starts from the unit value of 1/100 inch. It steps down while the smaller value still
    // converts to at least 1, then up until it converts to at least 1, so it is the smallest typed
    // value that passes whatever InchToUnit rounded to; high is found the same way against
    // MaxPaperSize.
    while (low > 1 && UnitToInch(low - 1, Unit) >= 1)
        --low;
    while (UnitToInch(low, Unit) < 1)
        ++low;
    int high = InchToUnit(MaxPaperSize, Unit);
    while (UnitToInch(high + 1, Unit) <= MaxPaperSize)
        ++high;
    while (UnitToInch(high, Unit) > MaxPaperSize)
        --high;
    // trimmed() drops the trailing space left when the unit label is empty.
    return QStringLiteral("Šířka i výška papíru musí být od %1 do %2 %3").arg(low).arg(high).arg(LabelUnits->text()).trimmed()
           + QLatin1Char('.');
}

bool TDlgFormatPapiru::SizesValid()
{
    if (!EditSirka->isEnabled())
        return true; // a built-in format is only shown
    for (QLineEdit* edit : {EditSirka, EditVyska}) {
        const int size = EditedSize(edit, edit == EditSirka ? GivenWidth : GivenHeight);
        // Each size is checked as both width and height of a paper, so every edit is judged on its
        // own range.
        if (ValidPaperSize(size, size))
            continue;
        QVector<bool> none;
        platform::Ui().MessageBox(QStringLiteral("Chyba"), SizeRangeText(), platform::MbOk | platform::MbIconHand, {},
                                  none);
        // Only the first invalid edit is reported; the height is checked only once the width
        // passes.
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

int EditPaperFormat(TFormatPapiru& format, bool editable, int unit, const QString& unitName)
{
    TDlgFormatPapiru dialog;
    dialog.Unit = unit;
    dialog.LabelUnits->setText(unitName);
    dialog.EditNazev->setText(format.Name);
    // The given sizes are set before the texts, so EditedSize has its fallback whenever it is
    // called.
    dialog.GivenWidth = format.Width;
    dialog.GivenHeight = format.Height;
    dialog.EditSirka->setText(InchToUnitText(format.Width, unit));
    dialog.EditVyska->setText(InchToUnitText(format.Height, unit));
    dialog.EditNazev->setEnabled(editable);
    dialog.EditSirka->setEnabled(editable);
    dialog.EditVyska->setEnabled(editable);
    if (dialog.exec() != QDialog::Accepted)
        return platform::IdCancel;
    format.Name = dialog.EditNazev->text().left(FormatNameMax);
    format.Width = dialog.EditedSize(dialog.EditSirka, dialog.GivenWidth);
    format.Height = dialog.EditedSize(dialog.EditVyska, dialog.GivenHeight);
    return platform::IdOk;
}

} // namespace report
