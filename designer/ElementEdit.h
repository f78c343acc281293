// What the property strip and the element dialog change in an element:
// the strip's panel for a kind, the colour combos' items, the bar widths,
// the source list of a data element, and the three dialog runners that
// fill the element dialog and take it back after OK.
#pragma once

#include "report/template/SestElement.h"

#include <QStringList>

class QWidget;

namespace designer {

class TDesignDocument;
class TDlgKonfPrvku;

// ---- the property strip's arithmetic

enum TStripPanel { spNone, spTexty, spRtf, spObraz, spCary, spObdelniky, spBarCode, spPaintBox };
// The kind panel the strip shows for the element.
TStripPanel StripPanelOf(const report::TSiReportElement& element);
// What showing the element sets in it: a rounded rectangle's arc outside
// 10-40 becomes 40. True when it changed.
bool NormaliseShownElement(report::TSiReportElement& element);
// The item of an outline or line colour combo: the palette index, -1 (no
// item) for a colour outside the palette.
int OutlineColorItem(report::TColor color);
// The item of the fill colour combo: the palette index, 17 ("jiná barva...")
// for a colour outside the palette.
int FillColorItem(report::TColor color);
// The colour of a combo item: the palette colour, the custom colour for 17.
report::TColor ColorOfItem(int item, report::TColor custom);
// The bar-width item of a module width: width - 4 for 4-16, else item 4 (8).
int BarWidthItem(int width);

// ---- the element dialog

// The items of the source combo for kinds 2-6 (empty for others), as the
// dialog lists them; captions instead of names with PopisyPol.
QStringList ElementSourceItems(const TDesignDocument& doc, int kind, bool captions);
// Whether the dialog may open for the element: a field or function source
// beyond its list keeps it closed.
bool CanEditElement(const TDesignDocument& doc, const report::TSiReportElement& element);

// The window's part of a dialog run: the owner, the unit and its name.
struct TElementDialogContext
{
    QWidget* Owner = nullptr;
    TDesignDocument* Doc = nullptr;
    int Unit = 0;
    QString UnitName; // shown as "(" + name + ")"
};

// Each shows the dialog for the element and, on OK, writes it back; true
// after OK.
bool EditTextElementProperties(const TElementDialogContext& ctx, report::TSiReportElement& element);
bool EditShapeElementProperties(const TElementDialogContext& ctx, report::TSiReportElement& element);
bool EditBarcodeElementProperties(const TElementDialogContext& ctx, report::TSiReportElement& element);
// The font dialog for the focused element; on OK the font goes to every
// text element of the set. True after OK.
bool RunFontCommand(QWidget* owner, const report::TSiReportElement& focused,
                    const QList<report::TSiReportElement*>& set);

// The dialog's values into the element (used by the runners after OK).
void TakeTextDialog(const TDlgKonfPrvku& dialog, TDesignDocument& doc, int unit,
                    report::TSiReportElement& element);
void TakeBarcodeDialog(const TDlgKonfPrvku& dialog, int unit, report::TSiReportElement& element);

} // namespace designer
