// The designer window's side of the design surface: building it from the
// design, the selection, moves and sizes by edits, the raster, the z-order,
// deleting and the clipboard.
#include "designer/DesignSurface.h"
#include "designer/DesignUnits.h"
#include "designer/DesignerBox.h"
#include "designer/EditorEnvironment.h"
#include "designer/SestE.h"

#include "designer/Palette.h"
#include "base/RaCmdLine.h"
#include "base/RaCodePage.h"
#include "platform/RUiService.h"
#include "report/draw/SestUtil.h"
#include "report/run/SestTyp.h"
#include "report/template/SestModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include <climits>

namespace designer {

namespace {

// CanPaste accepts clipboard text only when its first line equals this mark. CopySelection writes
// the mark first, then the left, the top and the focused index, then one line per element.
const QString ClipboardMark = QStringLiteral("NerixEditor");
// The most element lines one paste reads from the clipboard.
constexpr int MaxPastedLines = 10000;

// The clipboard's text as lines, split on CR LF or LF.
QStringList ClipboardLines()
{
    // With no clipboard the list is empty, and CanPaste rejects it because it needs at least four
    // lines.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    QString text = clipboard->text();
    // CR LF is turned into LF before splitting. The trailing "\r\n" that CopySelection writes
    // therefore leaves one empty last line, which PasteAt trims.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

// Reads a clipboard header number: text that is not an integer gives 0, and a number is clamped to
// ±MaxDesignLength. For example, "  250 " gives 250 and "abc" gives 0.
int NumberOr0(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, -MaxDesignLength, MaxDesignLength) : 0;
}

} // namespace

QString TFormSestE::ElementHint(const report::TSiReportElement* element) const
{
    return ElementSourceText(m_report, m_doc.Model(), element->Kind, element->Source, EditorEnvironment().PopisyPol);
}

// Builds the editing area: the paper inside a scroll box, framed by four rulers in a grid. It adds
// the z-order buttons to the strip, wires the position edits and the actions, and hooks the
// document and data callbacks so that a change redraws the matching controls.
void TFormSestE::CreateSurface()
{
    auto* grid = new QGridLayout(PanelPoleEditace);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    ScrollBox1 = new TScrollBoxNerix(PanelPoleEditace);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Mid);
    Papir = new TPapir(content);
    Papir->setObjectName(QStringLiteral("Papir"));
    Papir->move(2, 2);
    Papir->setFocusPolicy(Qt::StrongFocus);
    // The paper passes its commands and notices back to the window through these two callbacks.
    Papir->SendCommand = [this](int code, QObject* control) { return DesignerCommand(code, control); };
    Papir->SendNotice = [this](int code, int a, int b) { return DesignerNotice(code, a, b); };
    ScrollBox1->setWidget(content);
    // Rulers 0 and 1 are horizontal, in the top and bottom grid rows across all three columns; 2
    // and 3 are vertical, left and right of the scroll box. UpdateRulers relies on this order,
    // treating indexes below 2 as the horizontal ones.
    Rulers[0] = new TPravitko(Qt::Horizontal, PanelPoleEditace);
    Rulers[1] = new TPravitko(Qt::Horizontal, PanelPoleEditace);
    Rulers[2] = new TPravitko(Qt::Vertical, PanelPoleEditace);
    Rulers[3] = new TPravitko(Qt::Vertical, PanelPoleEditace);
    grid->addWidget(Rulers[0], 0, 0, 1, 3);
    grid->addWidget(Rulers[2], 1, 0);
    grid->addWidget(ScrollBox1, 1, 1);
    grid->addWidget(Rulers[3], 1, 2);
    grid->addWidget(Rulers[1], 2, 0, 1, 3);
    // Scrolling shifts both rulers of that axis so their marks stay aligned with the paper.
    ScrollBox1->OnScrollH = [this](int v) {
        Rulers[0]->SetScroll(v);
        Rulers[1]->SetScroll(v);
    };
    ScrollBox1->OnScrollV = [this](int v) {
        Rulers[2]->SetScroll(v);
        Rulers[3]->SetScroll(v);
    };

    // the z-order buttons stand at the end of the position edits
    auto* strip = qobject_cast<QBoxLayout*>(PanelObjektu->layout());
    // The buttons go to positions 4 and 5 of the strip's box layout. If the strip has no box
    // layout, they are created but not placed.
    int place = 4;
    for (QToolButton** button : {&SBPrenesP, &SBPrenesZ}) {
        *button = new QToolButton(PanelObjektu);
        (*button)->setEnabled(false);
        if (strip)
            strip->insertWidget(place++, *button);
    }
    SBPrenesP->setObjectName(QStringLiteral("SBPrenesP"));
    SBPrenesP->setText(QStringLiteral("Dopředu"));
    SBPrenesP->setToolTip(QStringLiteral("Přenést dopředu"));
    SBPrenesZ->setObjectName(QStringLiteral("SBPrenesZ"));
    SBPrenesZ->setText(QStringLiteral("Dozadu"));
    SBPrenesZ->setToolTip(QStringLiteral("Přesunout dozadu"));
    connect(SBPrenesP, &QToolButton::clicked, this, [this] { SetZOrder(true); });
    connect(SBPrenesZ, &QToolButton::clicked, this, [this] { SetZOrder(false); });

    const QString hints[4] = {QStringLiteral("Levý okraj"), QStringLiteral("Horní okraj"), QStringLiteral("Šířka"),
                              QStringLiteral("Výška")};
    // Each lambda captures i by value, so each edit reports its own index: 0 left, 1 top, 2 width,
    // 3 height. ShowPositionEdit and PositionEditEntered use the same order.
    int i = 0;
    for (QLineEdit* edit : {EditX, EditY, EditW, EditH}) {
        edit->setToolTip(hints[i]);
        connect(edit, &QLineEdit::returnPressed, this, [this, i] { PositionEditEntered(i); });
        // an entry not confirmed with Enter is dropped
        connect(edit, &QLineEdit::editingFinished, this, [this, i] { ShowPositionEdit(i); });
        ++i;
    }

    // Wraps a command so that any exception it throws ends in an error box rather than escaping
    // the slot. Each action below goes through it.
    auto guarded = [this](const std::function<void()>& f) {
        return [this, f] {
            try {
                f();
            } catch (...) {
                DesignerBox(QStringLiteral("Chyba"), QStringLiteral("Operaci se nepodařilo provést."),
                            platform::MbOk | platform::MbIconHand);
            }
        };
    };
    connect(ActionDel, &QAction::triggered, this, guarded([this] { DeleteFocused(); }));
    connect(ActionCopy, &QAction::triggered, this, guarded([this] { Copy(); }));
    connect(ActionCut, &QAction::triggered, this, guarded([this] { Cut(); }));
    connect(ActionPaste, &QAction::triggered, this, guarded([this] { PasteCommand(); }));
    connect(ActionAlignAll, &QAction::triggered, this, guarded([this] { AlignAll(); }));
    connect(ActionAlignSel, &QAction::triggered, this, guarded([this] { AlignSelected(); }));
    // the strip or a dialog changed an element: it is drawn anew at its
    // place; the whole design changed: the surface is built anew
    m_doc.ElementChanged = [this](report::TSiReportElement* element) {
        if (!Papir)
            return;
        // A null element stands for a change to the whole design.
        if (!element) {
            BuildSurface();
            return;
        }
        for (TSesPrvek* control : Papir->Prvky)
            if (control->Element == element) {
                // Reapplying the control's own zoom, as SnapToRaster does after SetRect, lays the
                // control out again from the element.
                control->SetZoom(control->Zoom());
                control->setToolTip(ElementHint(element));
            }
        // Only the focused element's values are shown in the position edits, so only its change
        // refreshes them.
        if (m_focused && m_focused->Element == element)
            for (int i = 0; i < 4; ++i)
                ShowPositionEdit(i);
    };
    // a data element shows the value of the record stepped to
    m_data.OnElementChanged = [this](report::TSiReportElement& element) {
        if (Papir)
            for (TSesPrvek* control : Papir->Prvky)
                if (control->Element == &element)
                    control->UpdateFace();
    };
    // Paste is enabled or disabled as the clipboard changes, so marked text copied in another
    // window enables it too.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { UpdatePasteAction(); });
}

// ---- building

TOddil* TFormSestE::PanelOfSection(int index) const
{
    // Returns the panel whose IndexOdd equals the index, or null when there is no paper or no such
    // section.
    if (!Papir)
        return nullptr;
    for (TOddil* panel : Papir->Oddily)
        if (panel->IndexOdd == index)
            return panel;
    return nullptr;
}

// Creates the control on the panel, registers it with the paper, and sets it to the environment's
// current zoom.
TSesPrvek* TFormSestE::AddControl(TOddil* panel, report::TSiReportElement* element)
{
    auto* control = new TSesPrvek(panel);
    control->Element = element;
    control->setToolTip(ElementHint(element));
    Papir->AddPrvek(panel, control);
    control->SetZoom(EditorEnvironment().ZoomX);
    return control;
}

// Removes the control from the paper and also deletes its element from the section data, so this
// is a deletion from the design, not just from the surface. Clearing m_focused keeps it from
// pointing at the removed control.
void TFormSestE::FreeControl(TSesPrvek* control)
{
    if (!control)
        return;
    if (control == m_focused)
        m_focused = nullptr;
    // The panel is looked up while the control is still on the paper.
    TOddil* panel = Papir->FindSection(control);
    Papir->RemovePrvek(control);
    if (panel && panel->Data && control->Element)
        panel->Data->DeleteElement(control->Element);
    control->Element = nullptr;
    // The control is set to delete later rather than deleted at once.
    control->deleteLater(); // it may be in one of its own handlers
}

// Rebuilds every panel and control from the design. m_focused is reset first so that it cannot
// point at an old control.
void TFormSestE::BuildSurface()
{
    if (!Papir)
        return;
    m_focused = nullptr;
    Papir->Clear();
    const int groups = m_doc.Model().Skupiny().Count();
    for (int i = 0; i < report::FixedSectionCount; ++i)
        Papir->CreateSection(i);
    for (int g = 0; g < groups; ++g) {
        // Group g takes sections snFirstGroup+2g and snFirstGroup+2g+1; for example, group 1 uses
        // +2 and +3. The two panels just created are the last two in Oddily, and the Skupiny entry
        // records them.
        Papir->CreateSection(report::snFirstGroup + 2 * g);
        Papir->CreateSection(report::snFirstGroup + 2 * g + 1);
        Papir->Skupiny.Add({g, Papir->Oddily.at(Papir->Oddily.size() - 2), Papir->Oddily.last()});
    }
    QPixmap background;
    const auto& picture = m_doc.Model().BackgroundPicture;
    if (picture && !picture->IsEmpty()) {
        // A raster image is used as it is; otherwise a metafile, if present, is rendered to an
        // image. Every panel shares the one pixmap.
        if (!picture->Image.isNull())
            background = QPixmap::fromImage(picture->Image);
        else if (picture->Metafile)
            background = QPixmap::fromImage(picture->Metafile->Render(picture->Metafile->SizeAt(50)));
    }
    const QRect placement = BackgroundPlacement(m_doc);
    QHash<int, QPoint> offsets;
    // Holds each section's offset into the background. A section without a slice gets a null
    // QPoint from value().
    for (const TBackgroundSlice& slice : BackgroundSlices(m_doc))
        offsets.insert(slice.Section, slice.Offset);
    for (TOddil* panel : Papir->Oddily) {
        panel->Data = m_doc.Section(panel->IndexOdd);
        // The column count is at least one, so a zero or negative count in the paper still lays
        // out.
        panel->Columns = std::max(m_doc.Paper().Columns, 1);
        panel->ColumnGap = m_doc.Paper().ColumnGap;
        panel->SetDisplayOptions(m_doc.Raster.StepXInch, m_doc.Raster.StepYInch, m_doc.Raster.Show,
                                 m_doc.Raster.Snap);
        panel->Background = background;
        panel->BackgroundRect = placement;
        panel->BackgroundOffset = offsets.value(panel->IndexOdd);
        panel->setCursor(Papir->PaperCursor);
        panel->setVisible(m_doc.SectionShown(panel->IndexOdd));
        // A section missing from the design keeps its panel but gets no controls.
        if (!panel->Data)
            continue;
        for (int i = 0; i < panel->Data->GetCount(); ++i)
            AddControl(panel, panel->Data->GetElement(i));
    }
    // Zoom is applied after all controls exist. The edits are disabled because nothing is focused
    // after a rebuild.
    Papir->SetPrintableWidth(m_doc.PrintableWidth());
    ApplySurfaceZoom();
    EnablePositionEdits(false);
    ActionAlignAll->setEnabled(true);
    UpdatePasteAction();
}

void TFormSestE::ApplySurfaceZoom()
{
    if (!Papir)
        return;
    // A single zoom factor, ZoomX, is applied to the paper, to each control and then to the
    // rulers.
    const float zoom = EditorEnvironment().ZoomX;
    Papir->SetZoom(zoom);
    for (TSesPrvek* control : Papir->Prvky)
        control->SetZoom(zoom);
    UpdateRulers();
}

void TFormSestE::UpdateRulers()
{
    // Before CreateSurface has run, the rulers do not exist and there is nothing to update.
    if (!Rulers[0])
        return;
    const TEditorEnvironment& env = EditorEnvironment();
    const float zoom = env.ZoomX;
    for (int i = 0; i < 4; ++i) {
        TPravitko* ruler = Rulers[i];
        // A negative unit is shown as unit 0.
        ruler->Unit = std::max(m_doc.Unit(), 0);
        ruler->setVisible(i < 2 ? env.ShowRulesTB : env.ShowRulesLR);
        // The horizontal rulers span the vertical rulers' grid column, so their origin moves from
        // 2 to 18 when the vertical rulers are shown.
        ruler->Origin = i < 2 && env.ShowRulesLR ? 18 : 2;
        ruler->PaperWidth = m_doc.PrintableWidth();
        ruler->SetZoom(zoom);
        // Only the vertical rulers get segments, one per entry from RulerSegments. They are
        // cleared and rebuilt on every call.
        if (i >= 2) {
            ruler->ClearSegments();
            for (const TRulerSegment& s : RulerSegments(m_doc))
                ruler->AddSegment(s.Section, s.Height);
        }
    }
    ScrollBox1->SetTracking(env.TrackingH, env.TrackingV);
}

// ---- selection

int TFormSestE::SelectedCount() const
{
    return int(SelectedControls().size());
}

// Returns selected controls in paper order; a control counts as selected when it is focused or in
// the multi-selection.
QList<TSesPrvek*> TFormSestE::SelectedControls() const
{
    QList<TSesPrvek*> selected;
    if (Papir)
        for (TSesPrvek* control : Papir->Prvky)
            if (control->Focused || control->InMulti)
                selected << control;
    return selected;
}

void TFormSestE::FocusElement(TSesPrvek* e)
{
    if (!e || e == m_focused)
        return;
    // Focusing a control outside a multi-selection ends that selection, while focusing one of its
    // members keeps it.
    if (SelectedCount() > 1 && !e->InMulti)
        ClearSelection();
    if (m_focused) {
        m_focused->Focused = false;
        // The previous focus keeps its multi mark only when the new focus is also a member.
        if (!e->InMulti)
            m_focused->InMulti = false;
        m_focused->UpdateFace();
    }
    m_focused = e;
    e->Focused = true;
    e->UpdateFace();
    // the element's values in the strip
    EnablePositionEdits(true);
    for (int i = 0; i < 4; ++i)
        ShowPositionEdit(i);
    // The z-order buttons work only on a single control, so they are enabled only when the new
    // focus is not in a multi-selection.
    SBPrenesP->setEnabled(!e->InMulti);
    SBPrenesZ->setEnabled(!e->InMulti);
    TellSelection(); // the strip shows the element
    // Giving the paper focus can scroll the box. The scroll positions are read before and restored
    // after so that the view does not jump.
    if (!Papir->hasFocus() && isVisible()) {
        const int h = ScrollBox1->horizontalScrollBar()->value();
        const int v = ScrollBox1->verticalScrollBar()->value();
        Papir->setFocus();
        ScrollBox1->horizontalScrollBar()->setValue(h);
        ScrollBox1->verticalScrollBar()->setValue(v);
    }
}

void TFormSestE::AddToSelection(TSesPrvek* e)
{
    if (!e || e->Focused)
        return;
    // If nothing is focused, the first control added becomes the focus. Both it and the focused
    // control are then marked InMulti, so a multi-selection built here includes its focused
    // member.
    if (!m_focused)
        FocusElement(e);
    e->InMulti = true;
    e->UpdateFace();
    if (m_focused) {
        m_focused->InMulti = true;
        m_focused->UpdateFace();
    }
    SBPrenesP->setEnabled(false);
    SBPrenesZ->setEnabled(false);
    TellSelection();
}

void TFormSestE::RemoveFromSelection(TSesPrvek* e)
{
    // When the focused control leaves a multi-selection, the first remaining member in paper order
    // takes the focus. When only one control stays selected, it drops its multi mark and becomes a
    // single selection.
    if (e && (e->Focused || e->InMulti)) {
        if (e->Focused) {
            e->Focused = false;
            m_focused = nullptr;
        }
        if (e->InMulti) {
            e->InMulti = false;
            if (!m_focused)
                for (TSesPrvek* other : Papir->Prvky)
                    if (other->InMulti) {
                        m_focused = other;
                        other->Focused = true;
                        other->UpdateFace();
                        break;
                    }
        }
        if (SelectedCount() == 1 && m_focused) {
            m_focused->InMulti = false;
            m_focused->UpdateFace();
        }
        e->UpdateFace();
    }
    // The edits and actions are disabled in every case, even when a focus remains after the
    // removal.
    EnablePositionEdits(false);
}

void TFormSestE::ClearSelection()
{
    m_focused = nullptr;
    if (Papir)
        for (TSesPrvek* control : Papir->Prvky)
            if (control->Focused || control->InMulti) {
                control->Focused = control->InMulti = false;
                control->UpdateFace();
            }
    EnablePositionEdits(false);
}

void TFormSestE::EnablePositionEdits(bool on)
{
    for (QLineEdit* edit : {EditX, EditY, EditW, EditH})
        edit->setEnabled(on);
    // The z-order buttons are null-checked; they are created only in CreateSurface.
    for (QToolButton* button : {SBPrenesP, SBPrenesZ})
        if (button)
            button->setEnabled(on);
    for (QAction* action : {ActionDel, ActionAlignSel, ActionKonfPrv, ActionCut, ActionCopy})
        action->setEnabled(on);
    if (!on)
        TellSelection(); // the kind panels of the strip hide when nothing is focused
}

// Sends the focused element and the selected elements to the document only when either differs
// from what it holds, so an unchanged selection is not set again.
void TFormSestE::TellSelection()
{
    QList<report::TSiReportElement*> selected;
    for (TSesPrvek* control : SelectedControls())
        if (control->Element)
            selected << control->Element;
    report::TSiReportElement* focused = m_focused ? m_focused->Element : nullptr;
    if (focused != m_doc.FocusedElement() || selected != m_doc.SelectedElements())
        m_doc.SetFocusedElement(focused, selected);
}

// Moves every selected control by the same delta, refreshes the left and top edits, and records
// one change.
void TFormSestE::MoveSelected(double dx, double dy)
{
    if (!m_focused)
        return;
    for (TSesPrvek* control : SelectedControls())
        control->MoveBy(dx, dy);
    ShowPositionEdit(0);
    ShowPositionEdit(1);
    RecordChange(ckMove);
}

void TFormSestE::ResizeSelected(double dx, double dy)
{
    if (!m_focused)
        return;
    for (TSesPrvek* control : SelectedControls())
        control->ResizeBy(dx, dy);
    ShowPositionEdit(2);
    ShowPositionEdit(3);
    RecordChange(ckMove);
}

// Moves only multi-selection members other than the focused one. It records no change and
// refreshes no edit.
void TFormSestE::MoveOtherSelected(int dx, int dy)
{
    for (TSesPrvek* control : Papir->Prvky)
        if (control->InMulti && !control->Focused)
            control->MoveBy(dx, dy);
}

// Writes one edit's text from the focused control's rectangle, formatted by LengthText. Indexes
// outside 0 to 3, no focus or an element-less focus leave the edit unchanged.
void TFormSestE::ShowPositionEdit(int which)
{
    QLineEdit* edits[4] = {EditX, EditY, EditW, EditH};
    if (which < 0 || which > 3 || !m_focused || !m_focused->Element)
        return;
    const TElementRect r = m_focused->Rect();
    const int values[4] = {r.L, r.T, r.W, r.H};
    edits[which]->setText(LengthText(values[which]));
}

// The typed text is converted in the design's unit and clamped. Each target is moved or resized by
// the gap between that value and its own coordinate, so all selected controls end on the same
// value. For example, typing left 500 with controls at 100 and 300 moves them by 400 and 200.
void TFormSestE::PositionEditEntered(int which)
{
    QLineEdit* edits[4] = {EditX, EditY, EditW, EditH};
    if (which < 0 || which > 3 || !m_focused || !m_focused->Element)
        return;
    try {
        const TElementRect r = m_focused->Rect();
        const int current[4] = {r.L, r.T, r.W, r.H};
        const int value = std::clamp(report::UnitTextToInch(edits[which]->text(), current[which], m_doc.Unit()),
                                     -MaxDesignLength, MaxDesignLength);
        // In a multi-selection the value is applied even when it equals the focused control's own,
        // because other members may differ.
        if (m_focused->InMulti || value != current[which]) {
            QList<TSesPrvek*> targets;
            // With fewer than two selected, only the focus is changed; otherwise every InMulti
            // control is changed, and that includes the focus.
            if (SelectedCount() < 2)
                targets << m_focused;
            else
                for (TSesPrvek* control : Papir->Prvky)
                    if (control->InMulti)
                        targets << control;
            for (TSesPrvek* control : targets) {
                const TElementRect c = control->Rect();
                const int now[4] = {c.L, c.T, c.W, c.H};
                const double delta = double(value) - now[which];
                // the limits of a move and a resize hold for typed values too
                if (which < 2)
                    control->MoveBy(which == 0 ? delta : 0, which == 1 ? delta : 0);
                else
                    control->ResizeBy(which == 2 ? delta : 0, which == 3 ? delta : 0);
            }
            RecordChange(ckMove);
        }
    } catch (...) {
        // the edit shows the element's value
    }
    // The edit is always rewritten from the result, which the move or resize limits can make
    // differ from the typed value.
    ShowPositionEdit(which);
}

void TFormSestE::SnapToRaster(TSesPrvek* control)
{
    if (!control || !control->Element)
        return;
    // The rectangle is written back and redrawn only when snapping changed it.
    const TElementRect snapped = SnappedToRaster(control->Rect(), m_doc.Raster.StepXInch, m_doc.Raster.StepYInch);
    if (!(snapped == control->Rect())) {
        control->SetRect(snapped);
        control->SetZoom(control->Zoom());
    }
}

void TFormSestE::AlignAll()
{
    // Snaps every control on the paper, and records a move even when nothing changed.
    for (TSesPrvek* control : Papir->Prvky)
        SnapToRaster(control);
    RecordChange(ckMove);
}

void TFormSestE::AlignSelected()
{
    if (!m_focused)
        return;
    for (TSesPrvek* control : SelectedControls())
        SnapToRaster(control);
    RecordChange(ckMove);
}

void TFormSestE::SetZOrder(bool toFront)
{
    // Z-order applies only to a single focused control. Each panel is given the control to
    // reorder.
    if (!m_focused || m_focused->InMulti)
        return;
    for (TOddil* panel : Papir->Oddily)
        panel->SetZOrder(m_focused, toFront);
    // the order is what the design writes: a close must not lose it
    RecordChange(ckElement);
}

// ---- deleting

void TFormSestE::DeleteFocused()
{
    if (!m_focused)
        return;
    // A multi-selection goes to DeleteSelected, with its own confirmation; otherwise only the
    // focused control is deleted.
    if (m_focused->InMulti)
        DeleteSelected();
    else
        DeleteElement(m_focused);
    RecordChange(ckDelete); // also when the deletion was declined
}

void TFormSestE::DeleteElement(TSesPrvek* control)
{
    // The question is asked only when MazaniJedne is set; otherwise the control is deleted without
    // asking.
    if (EditorEnvironment().MazaniJedne
        && DesignerBox(QStringLiteral("Potvrzení"), QStringLiteral("Smazat vybraný prvek?"),
                       platform::MbYesNo | platform::MbIconQuestion)
               != platform::IdYes)
        return;
    FreeControl(control);
    m_focused = nullptr;
    update();
    EnablePositionEdits(false);
}

void TFormSestE::DeleteSelected()
{
    if (EditorEnvironment().MazaniVice
        && DesignerBox(QStringLiteral("Potvrzení"), QStringLiteral("Smazat všechny vybrané prvky?"),
                       platform::MbYesNo | platform::MbIconQuestion)
               != platform::IdYes)
        return;
    // Works on a copy of the list because FreeControl removes entries from Prvky. The walk goes
    // backwards.
    const QList<TSesPrvek*> controls = Papir->Prvky;
    for (int i = int(controls.size()) - 1; i >= 0; --i)
        if (controls.at(i)->InMulti)
            FreeControl(controls.at(i));
    m_focused = nullptr;
    update();
    EnablePositionEdits(false);
}

// ---- the clipboard

bool TFormSestE::CanPaste() const
{
    const QStringList lines = ClipboardLines();
    // Requires the mark plus the three header lines. A copy made by CopySelection gives at least
    // five lines, because of its trailing empty line.
    return lines.size() >= 4 && lines.first() == ClipboardMark;
}

void TFormSestE::UpdatePasteAction()
{
    // The last internal copy keeps Paste enabled even when the clipboard holds other text. PasteAt
    // then reuses m_clipLines with the header values from that copy.
    ActionPaste->setEnabled(CanPaste() || !m_clipLines.isEmpty());
}

void TFormSestE::CopySelection(TOddil* panel)
{
    if (!panel || !m_focused)
        return;
    m_clipLines.clear();
    m_clipFocus = -1;
    m_clipLeft = m_focused->Rect().L;
    m_clipTop = m_focused->Rect().T;
    for (TSesPrvek* control : panel->Prvky) {
        if (!(control->Focused || control->InMulti) || !control->Element)
            continue;
        if (control == m_focused)
            m_clipFocus = int(m_clipLines.size());
        m_clipLines << control->Element->SaveToLine(QStringLiteral("X"));
    }
    QStringList text = {ClipboardMark, QString::number(m_clipLeft), QString::number(m_clipTop),
                        QString::number(m_clipFocus)};
    text << m_clipLines;
    // Lines end in CR LF with one trailing, which ClipboardLines undoes.
    base::CopyTextToClipboard(text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TFormSestE::Copy()
{
    if (!m_focused)
        return;
    CopySelection(Papir->FindSection(m_focused));
    ActionPaste->setEnabled(true);
}

void TFormSestE::Cut()
{
    if (!m_focused)
        return;
    // The panel is taken before Copy. The cut removes only selected controls of that panel,
    // matching what CopySelection wrote.
    TOddil* panel = Papir->FindSection(m_focused);
    Copy();
    if (panel) {
        const QList<TSesPrvek*> controls = panel->Prvky;
        for (int i = int(controls.size()) - 1; i >= 0; --i)
            if (controls.at(i)->Focused || controls.at(i)->InMulti)
                FreeControl(controls.at(i));
    }
    m_focused = nullptr;
    update();
    EnablePositionEdits(false);
    RecordChange(ckCut);
}

// Paste works in two steps: the first trigger arms it, setting the paper cursor and checking the
// action, and a trigger while armed cancels it. The selection is cleared in both cases.
void TFormSestE::PasteCommand()
{
    const bool pending = m_pastePending;
    StiskniSipku();
    ClearSelection();
    if (pending) {
        EndPasteMode();
        return;
    }
    m_pastePending = true;
    Papir->SetPaperCursor(report::DesignerCursor(1));
    ActionPaste->setChecked(true);
}

// Marked clipboard text takes precedence over the last internal copy. The offset moves the copied
// reference point to x, y; for example, a copy at 100, 50 pasted at 400, 200 gives dx 300 and dy
// 150.
void TFormSestE::PasteAt(TOddil* panel, int x, int y)
{
    if (CanPaste()) {
        QStringList lines = ClipboardLines();
        m_clipLeft = NumberOr0(lines.at(1));
        m_clipTop = NumberOr0(lines.at(2));
        m_clipFocus = NumberOr0(lines.at(3));
        // Removes the four header lines so that index i in PasteLines counts element lines only.
        lines.erase(lines.begin(), lines.begin() + 4);
        // Drops the empty trailing lines left by the final line break.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.size() > MaxPastedLines) {
            lines = lines.mid(0, MaxPastedLines);
            DesignerBox(QStringLiteral("Varování"),
                        QStringLiteral("Schránka obsahuje více než %1 prvků; vloží se jen prvních %1.")
                            .arg(MaxPastedLines),
                        platform::MbOk | platform::MbIconExclamation);
        }
        m_clipLines = lines;
    }
    // The paste is recorded and the mode ended even when no line was added.
    PasteLines(panel, x - m_clipLeft, y - m_clipTop);
    RecordChange(ckPaste);
    EndPasteMode();
}

// Each line is added to the panel's section and then checked. Elements of an unknown kind, or that
// cannot be saved, are deleted again.
void TFormSestE::PasteLines(TOddil* panel, int dx, int dy)
{
    if (!panel || !panel->Data)
        return;
    const int fields = m_doc.Model().FieldCount();
    for (int i = 0; i < m_clipLines.size(); ++i) {
        // a pasted line is outside input: one that does not read, or that
        // the template could not be saved with, is left out
        report::TSiReportElement* element = m_doc.AddElementFromLineAt(*panel->Data, m_clipLines.at(i), dx, dy);
        if (!element)
            continue;
        const int kind = element->Kind;
        if (!(report::IsTextKind(kind) || report::IsGraphicKind(kind) || kind == report::ekDetail)) {
            panel->Data->DeleteElement(element); // no element of a kind the report knows
            continue;
        }
        bool saveable = false;
        try {
            // ToCp1250 sets saveable. An exception from saving or converting also counts as not
            // saveable.
            base::ToCp1250(element->SaveToLine(QStringLiteral("T")), &saveable);
        } catch (...) {
            saveable = false;
        }
        if (!saveable) {
            panel->Data->DeleteElement(element);
            continue;
        }
        if (element->Kind == report::ekField && (element->Source < 0 || element->Source >= fields))
            element->Source = 0; // a field past the list reads as the first, as the report reads it
        TSesPrvek* control = AddControl(panel, element);
        m_data.RefreshElement(*element); // a field shows the current record's value at once
        // With several lines, each pasted control is marked InMulti before FocusElement runs, so
        // focusing the marked one keeps the pasted group selected.
        if (m_clipLines.size() > 1)
            control->InMulti = true;
        // i counts skipped lines too. If the line at m_clipFocus was skipped, or m_clipFocus is
        // -1, no pasted control takes the focus.
        if (i == m_clipFocus)
            FocusElement(control);
    }
}

void TFormSestE::EndPasteMode()
{
    // Disarms paste mode, restores the arrow cursor and unchecks the action. A paste and a cancel
    // both end here.
    m_pastePending = false;
    if (Papir)
        Papir->SetPaperCursor(QCursor(Qt::ArrowCursor));
    ActionPaste->setChecked(false);
}

} // namespace designer
