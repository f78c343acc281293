/*
 * Connects report elements to the TDlgKonfPrvku property dialog and to the property strip. Small
 * helpers map an element to a strip panel, a colour to a palette combo item, and a bar module
 * width to a combo item. Each dialog runner puts the dialog into a mode, fills its controls from
 * the element, shows it modally and, only after OK, writes the controls back through a take
 * function. In the text runner the order matters: ShowExtraPanel picks one of four option panels
 * from the kind and field type, and TakeTextDialog later reads back only the panel that
 * ExtraPanel() reports. Lengths pass through unit text in both directions, using the unit from
 * TElementDialogContext.
 */
#include "designer/ElementEdit.h"

#include "designer/DesignDocument.h"
#include "designer/DlgKonfPrvku.h"
#include "designer/EditorEnvironment.h"
#include "report/draw/SestBarc.h"
#include "report/run/SestTyp.h"
#include "ui/RaTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace designer {

namespace {

// Indexed by element kind. Entry 0 is used for any kind the table does not cover.
const char* const KindNames[14] = {"Neznámý",  "Grafický text", "Položka tabulky", "Popis položky", "Parametr",
                                   "Proměnná", "Funkce",        "Úsečka",          "Rámeček",       "Zaoblený rámeček",
                                   "Elipsa",   "Obrázek",       "Čárový kód",      "Kreslicí plocha"};

QString KindCaption(int kind)
{
    // Kinds outside 1-13 show entry 0 instead of reading past the table.
    return QString::fromUtf8(KindNames[kind >= 1 && kind <= 13 ? kind : 0]);
}

// "#", the number from 1 padded to 3 characters, the field's name or caption.
QString FieldReferenceText(const report::TSestavaTyp& report, int field, bool captions)
{
    const QString name = captions ? report.GetFieldCaption(field) : report.GetFieldName(field);
    // The number and two spaces are cut to three characters, so field 4 gives "#5  " + name and
    // field 99 gives "#100" + name, with no gap left.
    return QLatin1Char('#') + (QString::number(field + 1) + QStringLiteral("  ")).left(3) + name;
}

int Length(const QLineEdit* edit, int current, int unit)
{
    // The element's current length is passed into the conversion, and the result is clamped to
    // ±MaxDesignLength.
    return std::clamp(report::UnitTextToInch(edit->text(), current, unit), -MaxDesignLength, MaxDesignLength);
}

int Whole(const QLineEdit* edit, int fallback)
{
    bool ok = false;
    // The text is trimmed first, so " 15 " reads as 15, while empty text or "15°" gives the
    // fallback.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void FillPlace(TDlgKonfPrvku& dialog, const TElementDialogContext& ctx, const report::TSiReportElement& e,
               QLineEdit* l, QLineEdit* t, QLineEdit* w, QLineEdit* h)
{
    dialog.LabelUnits->setText(QStringLiteral("(") + ctx.UnitName + QStringLiteral(")"));
    // The dialog receives the design, the report, the SledPodle setting and the group count,
    // besides the four place edits.
    dialog.Design = &ctx.Doc->Model();
    dialog.Report = ctx.Doc->Report();
    dialog.SledPodle = EditorEnvironment().SledPodle;
    dialog.GroupCount = ctx.Doc->Model().Skupiny().Count();
    l->setText(report::InchToUnitText(e.Left, ctx.Unit));
    t->setText(report::InchToUnitText(e.Top, ctx.Unit));
    w->setText(report::InchToUnitText(e.Width, ctx.Unit));
    h->setText(report::InchToUnitText(e.Height, ctx.Unit));
}

void FillCondition(TDlgKonfPrvku& dialog, const report::TSiReportElement& e)
{
    ui::ShowStoredText(dialog.EditFnVyr, e.Condition);
    // Only the value 1 shows as checked. After OK, TakeCondition writes back 0 or 1, so any other
    // stored value becomes 0.
    dialog.CbPrintHandler->setChecked(e.PrintHandler == 1);
    ui::ShowStoredText(dialog.EditPrintIdent, e.Identifier);
}

void TakePlace(QLineEdit* l, QLineEdit* t, QLineEdit* w, QLineEdit* h, int unit, report::TSiReportElement& e)
{
    e.Left = Length(l, e.Left, unit);
    e.Top = Length(t, e.Top, unit);
    // Left and top may stay negative, but a negative width or height becomes 0.
    e.Width = std::max(Length(w, e.Width, unit), 0);
    e.Height = std::max(Length(h, e.Height, unit), 0);
}

void TakeCondition(const TDlgKonfPrvku& dialog, report::TSiReportElement& e)
{
    e.Condition = ui::StoredTextOf(dialog.EditFnVyr);
    e.PrintHandler = dialog.CbPrintHandler->isChecked() ? 1 : 0;
    e.Identifier = ui::StoredTextOf(dialog.EditPrintIdent);
}

} // namespace

// ---- the strip

TStripPanel StripPanelOf(const report::TSiReportElement& e)
{
    switch (e.Kind) {
    case report::ekField:
        // The RTF flag is tested before the picture check, so a field that has both shows the RTF
        // panel.
        if (e.GetRtf())
            return spRtf;
        return e.IsPictureValue() ? spObraz : spTexty;
    case report::ekLine: return spCary;
    case report::ekRectangle:
    case report::ekRoundRect:
    case report::ekEllipse: return spObdelniky;
    case report::ekPicture: return spObraz;
    case report::ekBarcode: return spBarCode;
    case report::ekPaintBox: return spPaintBox;
    // Detail elements have no strip panel, and any kind not listed falls back to the text panel.
    case report::ekDetail: return spNone;
    default: return spTexty;
    }
}

bool NormaliseShownElement(report::TSiReportElement& e)
{
    // For example, an arc of 5 or 55 becomes 40, while 25 is kept and the function returns false.
    if (e.Kind == report::ekRoundRect && (e.ThirdValue < 10 || e.ThirdValue > 40)) {
        e.ThirdValue = 40;
        return true;
    }
    return false;
}

int OutlineColorItem(report::TColor color)
{
    const int index = report::ColorToPaletteIndex(color);
    // The index is used only when it lies inside the palette and that entry equals the colour
    // exactly; any other colour gives -1.
    return index >= 0 && index < report::PaletteSize && report::Palette[index] == color ? index : -1;
}

int FillColorItem(report::TColor color)
{
    const int index = OutlineColorItem(color);
    // Fill combos have an extra item 17 for a colour outside the palette, where outline combos
    // show no item.
    return index >= 0 ? index : 17;
}

report::TColor ColorOfItem(int item, report::TColor custom)
{
    // Any item outside the palette, such as 17 or -1, gives the caller's custom colour.
    if (item >= 0 && item < report::PaletteSize)
        return report::Palette[item];
    return custom;
}

int BarWidthItem(int width)
{
    // A width of 4 gives item 0 and 16 gives item 12. Widths of 3 or 20 give item 4, which
    // TakeBarcodeDialog turns back into 8.
    return width >= 4 && width <= 16 ? width - 4 : 4;
}

// ---- the dialog

QStringList ElementSourceItems(const TDesignDocument& doc, int kind, bool captions)
{
    QStringList items;
    const report::TSestavaTyp* report = doc.Report();
    switch (kind) {
    case report::ekField:
    case report::ekFieldCaption:
        // Without a report, field kinds get an empty list.
        if (report)
            for (int i = 0; i < report->FieldCount(); ++i)
                items << FieldReferenceText(*report, i, captions);
        break;
    case report::ekParameter:
        if (report)
            for (int i = 0; i < report->Parametry.size(); ++i)
                items << QStringLiteral("Parametr ") + report->GetParameterCaption(i);
        break;
    case report::ekVariable:
        // Five fixed entries come first, then two per group numbered from 1, so a design with 2
        // groups lists 9 items.
        items << QStringLiteral("Datum tisku") << QStringLiteral("Čas tisku") << QStringLiteral("Číslo řádku")
              << QStringLiteral("Číslo stránky") << QStringLiteral("Počet stran");
        for (int g = 1; g <= doc.Model().Skupiny().Count(); ++g)
            items << QStringLiteral("Číslo ř. ve sk.%1").arg(g) << QStringLiteral("Číslo skupiny %1").arg(g);
        break;
    case report::ekFunction:
        for (int i = 0; i < doc.Model().Funkce().Count(); ++i)
            items << doc.Model().Funkce().GetReference(i);
        break;
    default: break;
    }
    return items;
}

bool CanEditElement(const TDesignDocument& doc, const report::TSiReportElement& e)
{
    switch (e.Kind) {
    case report::ekField:
    case report::ekFieldCaption:
        // Field sources need a report and an index below its field count. Function sources are
        // checked against the design's function list, and all other kinds always pass.
        return e.Source >= 0 && doc.Report() && e.Source < doc.Report()->FieldCount();
    case report::ekFunction: return e.Source >= 0 && e.Source < doc.Model().Funkce().Count();
    default: return true;
    }
}

void TakeTextDialog(const TDlgKonfPrvku& d, TDesignDocument& doc, int unit, report::TSiReportElement& e)
{
    const int kind = e.Kind;
    e.Font = d.WorkingFont();
    // An empty alignment combo gives -1, which the clamp turns into 0.
    e.Alignment = quint8(std::clamp(d.CBZarovnani->currentIndex(), 0, 2));
    const int chosen = d.CbIndex->currentIndex();
    // no item chosen (a source beyond the list) keeps the source
    if (kind >= report::ekField && kind <= report::ekFunction && chosen >= 0 && chosen != e.Source) {
        e.Source = chosen;
        if (kind == report::ekField) {
            report::TPicture picture;
            if (doc.Model().GetFieldType(chosen) == 17 && doc.Model().GetFieldPicture(chosen, picture))
                e.SetPicture(&picture);
            else if (e.Picture)
                e.SetPicture(nullptr);
        }
    }
    // The radio group is enabled only for field, field-caption and function kinds, so other kinds
    // never store a name. A name that CanFollowByName rejects is stored as empty.
    const bool byName = d.RGPodleNazev->isChecked() && d.RGPodle->isEnabled();
    if (kind == report::ekText) {
        e.Text = ui::StoredTextOf(d.EditText);
    } else if ((kind == report::ekField || kind == report::ekFieldCaption) && doc.Report()) {
        const QString name = doc.Report()->GetFieldName(e.Source);
        e.SetSourceName(byName && CanFollowByName(name) ? name : QString());
    } else if (kind == report::ekFunction) {
        const report::TRadekFunkce* function = doc.Model().Funkce().GetFunkce(e.Source);
        const QString name = function ? function->Name() : QString();
        e.SetSourceName(byName && CanFollowByName(name) ? name : QString());
    }
    // The panels match what EditTextElementProperties showed: 1 is the default, 2 is for field
    // types 16 and 18, 3 for types 15, 17 and 21, and 4 for functions.
    switch (d.ExtraPanel()) {
    case 1:
        e.SetMultiLine(d.CbTxMultiline->isChecked());
        e.SetBlockAlign(d.CBTxBlok->isChecked());
        e.SetVariableHeight(d.CBTxVarHeight->isChecked());
        break;
    case 2:
        // Panel 2 always sets multi-line, because it has no multi-line box of its own.
        e.SetMultiLine(true);
        e.SetBlockAlign(d.CBZarBlok->isChecked());
        e.SetVariableHeight(d.CBPromenVys->isChecked());
        e.SetRtf(d.CBRtf->isChecked());
        break;
    case 3:
        e.SetStretch(d.CBStretch->isChecked());
        e.SetKeepAspect(d.CBPomerStr->isChecked());
        break;
    case 4:
        e.SetMultiLine(d.CbFnMultiline->isChecked());
        e.SetBlockAlign(d.CBFnBlok->isChecked());
        e.SetVariableHeight(d.CBFnVarHeight->isChecked());
        break;
    default: break;
    }
    e.SetFrameLeft(d.SBCarT[0]->isChecked());
    e.SetFrameTop(d.SBCarT[1]->isChecked());
    e.SetFrameRight(d.SBCarT[2]->isChecked());
    e.SetFrameBottom(d.SBCarT[3]->isChecked());
    // The four edits are read in the order left, top, width, height.
    TakePlace(d.EdL, d.EdH, d.EdS, d.EdV, unit, e);
    // The character pitch is read with 0 as the current value and clamped to 0-10000.
    e.CharPitch = std::clamp(report::UnitTextToInch(d.ERoztec->text(), 0, unit), 0, 10000);
    e.Angle = Whole(d.EAngleT, 0);
    TakeCondition(d, e);
}

void TakeBarcodeDialog(const TDlgKonfPrvku& d, int unit, report::TSiReportElement& e)
{
    TakePlace(d.EdBcL, d.EdBcH, d.EdBcS, d.EdBcV, unit, e);
    e.SetPictureNames(ui::StoredTextOf(d.EditBcBarText));
    // When no barcode type is chosen (-1), the type becomes 0.
    e.PenStyle = std::max(d.CBBcTypBarCode->currentIndex(), 0);
    if (d.BarWidthChanged) // the width is written only when chosen: a width the list lacks stays
        e.PenWidth = std::clamp(d.CBBcSirkaBarCary->currentIndex(), 0, 12) + 4;
    // The barcode dialog keeps its checksum box in the element's stretch flag, its bar-text box in
    // the keep-aspect flag, and CBBcBarZ in the variable flag.
    e.SetStretch(d.CBBcCheckSum->isChecked());
    e.SetKeepAspect(d.CBBcBarText->isChecked());
    e.SetVariable(d.CBBcBarZ->isChecked());
    e.Angle = Whole(d.EBcAngleT, 0);
    TakeCondition(d, e);
}

bool EditTextElementProperties(const TElementDialogContext& ctx, report::TSiReportElement& e)
{
    TDesignDocument& doc = *ctx.Doc;
    if (!CanEditElement(doc, e))
        return false;
    TDlgKonfPrvku d(ctx.Owner);
    d.SetTextMode();
    d.ShowFont(e.Font);
    FillPlace(d, ctx, e, d.EdL, d.EdH, d.EdS, d.EdV);
    d.CBZarovnani->setCurrentIndex(std::clamp(int(e.Alignment), 0, 2));
    d.ERoztec->setText(report::InchToUnitText(e.CharPitch, ctx.Unit));
    d.EAngleT->setText(QString::number(e.Angle));
    FillCondition(d, e);
    // Panel 1 is the starting choice; a field of a listed type or a function kind replaces it
    // below.
    d.ShowExtraPanel(1);
    const int kind = e.Kind;
    if (kind == report::ekField) {
        const int type = doc.Model().GetFieldType(e.Source);
        if (type == 16 || type == 18) {
            d.CBZarBlok->setChecked(e.GetBlockAlign());
            d.CBPromenVys->setChecked(e.GetVariableHeight());
            d.CBRtf->setChecked(e.GetRtf());
            d.ShowExtraPanel(2);
        } else if (type == 15 || type == 17 || type == 21) {
            d.CBStretch->setChecked(e.GetStretch());
            d.CBPomerStr->setChecked(e.GetKeepAspect());
            d.ShowExtraPanel(3);
        }
    } else if (kind == report::ekFunction) {
        d.CbFnMultiline->setChecked(e.GetMultiLine());
        d.CBFnBlok->setChecked(e.GetBlockAlign());
        d.CBFnVarHeight->setChecked(e.GetVariableHeight());
        d.ShowExtraPanel(4);
    }
    // The panel-1 boxes are filled only when no other panel replaced it, which matches how
    // TakeTextDialog reads them back.
    if (d.ExtraPanel() == 1) {
        d.CbTxMultiline->setChecked(e.GetMultiLine());
        d.CBTxBlok->setChecked(e.GetBlockAlign());
        d.CBTxVarHeight->setChecked(e.GetVariableHeight());
    }
    d.SBCarT[0]->setChecked(e.GetFrameLeft());
    d.SBCarT[1]->setChecked(e.GetFrameTop());
    d.SBCarT[2]->setChecked(e.GetFrameRight());
    d.SBCarT[3]->setChecked(e.GetFrameBottom());
    d.EdTyp->setText(KindCaption(kind));
    d.CbIndex->addItems(ElementSourceItems(doc, kind, EditorEnvironment().PopisyPol));
    // A source beyond the list selects no item, and TakeTextDialog then keeps the element's
    // source.
    d.CbIndex->setCurrentIndex(e.Source >= 0 && e.Source < d.CbIndex->count() ? e.Source : -1);
    d.SourceIsField = kind == report::ekField;
    const bool named = kind == report::ekField || kind == report::ekFieldCaption || kind == report::ekFunction;
    d.RGPodle->setEnabled(named);
    (named && !e.SourceName.isEmpty() ? d.RGPodleNazev : d.RGPodleCislo)->setChecked(true);
    // Plain text elements hide the source combo and edit their value text instead, with the focus
    // placed in that edit.
    if (kind == report::ekText) {
        d.CbIndex->setEnabled(false);
        d.CbIndex->hide();
        d.EditText->show();
        ui::ShowStoredText(d.EditText, e.GetValueText());
        d.EditText->setFocus();
    }
    if (d.exec() != QDialog::Accepted)
        return false;
    TakeTextDialog(d, doc, ctx.Unit, e);
    return true;
}

bool EditShapeElementProperties(const TElementDialogContext& ctx, report::TSiReportElement& e)
{
    TDlgKonfPrvku d(ctx.Owner);
    // Shapes edit only their place and print condition.
    d.SetConditionOnlyMode();
    FillPlace(d, ctx, e, d.EdL, d.EdH, d.EdS, d.EdV);
    FillCondition(d, e);
    if (d.exec() != QDialog::Accepted)
        return false;
    TakePlace(d.EdL, d.EdH, d.EdS, d.EdV, ctx.Unit, e);
    TakeCondition(d, e);
    return true;
}

bool EditBarcodeElementProperties(const TElementDialogContext& ctx, report::TSiReportElement& e)
{
    TDlgKonfPrvku d(ctx.Owner);
    d.SetBarcodeMode();
    FillPlace(d, ctx, e, d.EdBcL, d.EdBcH, d.EdBcS, d.EdBcV);
    ui::ShowStoredText(d.EditBcBarText, e.Text);
    // A pen style outside the list selects "EAN 13" (or no item if the list lacks that entry).
    d.CBBcTypBarCode->setCurrentIndex(e.PenStyle >= 0 && e.PenStyle < d.CBBcTypBarCode->count()
                                          ? e.PenStyle
                                          : d.CBBcTypBarCode->findText(QStringLiteral("EAN 13")));
    d.CBBcSirkaBarCary->setCurrentIndex(BarWidthItem(e.PenWidth));
    // Cleared after the width combo has been filled, because TakeBarcodeDialog writes the width
    // back only when this flag is set.
    d.BarWidthChanged = false;
    d.CBBcCheckSum->setChecked(e.GetStretch());
    d.CBBcBarText->setChecked(e.GetKeepAspect());
    d.CBBcBarZ->setChecked(e.GetVariable());
    d.EBcAngleT->setText(QString::number(e.Angle));
    FillCondition(d, e);
    if (d.exec() != QDialog::Accepted)
        return false;
    TakeBarcodeDialog(d, ctx.Unit, e);
    return true;
}

bool RunFontCommand(QWidget* owner, const report::TSiReportElement& focused,
                    const QList<report::TSiReportElement*>& set)
{
    TDlgKonfPrvku d(owner);
    d.SetFontOnlyMode();
    // The dialog starts from the focused element's font. That element receives the new font only
    // if it is also in the set.
    d.ShowFont(focused.Font);
    if (d.exec() != QDialog::Accepted)
        return false;
    for (report::TSiReportElement* e : set)
        if (e && report::IsTextKind(e->Kind))
            e->Font = d.WorkingFont();
    return true;
}

} // namespace designer
