/*
 * TDesignModel answers field, picture and paint-box questions by forwarding them to the edited
 * report when one is set, and gives empty defaults otherwise. TDesignDocument builds its design by
 * passing template lines through the model's reader. It then applies the designer-only settings of
 * "I" lines, gives a background of no size the paper's size, and clamps element positions. Writing
 * copies the description, version, unit and raster into the model, writes the template and appends
 * each detail's lines. RecordChange stores snapshots in the variant list, and Undo and Redo step
 * through them, rebuilding the design by clearing it and loading the current snapshot.
 */
#include "designer/DesignDocument.h"

#include "designer/DesignUnits.h"
#include "designer/EditorEnvironment.h"
#include "report/draw/SestUtil.h"
#include "report/run/SestTyp.h"

#include <QHash>

#include <algorithm>

namespace designer {

using report::ReadTemplateBool;
using report::ReadTemplateField;
using report::ReadTemplateInt;

namespace {

// Clamps a length or position to -MaxDesignLength..MaxDesignLength: 250000 becomes 100000 and
// -120000 becomes -100000.
int Length(int value)
{
    return std::clamp(value, -MaxDesignLength, MaxDesignLength);
}

} // namespace

// ---- the model's data questions go to the report

int TDesignModel::FieldCount() const
{
    return Report ? Report->FieldCount() : 0;
}

int TDesignModel::FieldIndex(const QString& name) const
{
    return Report ? Report->FieldIndex(name) : -1;
}

QString TDesignModel::GetFieldCaption(int field) const
{
    return Report ? Report->GetFieldCaption(field) : QString();
}

int TDesignModel::GetFieldType(int field) const
{
    return Report ? Report->GetFieldType(field) : 0;
}

bool TDesignModel::GetFieldPicture(int field, report::TPicture& picture)
{
    return Report && Report->GetFieldPicture(field, picture);
}

bool TDesignModel::LoadPictureByName(const QString& name, report::TPicture& picture)
{
    // Without a report this falls back to the base template model's loading, while the other
    // questions answer empty.
    return Report ? Report->LoadPictureByName(name, picture) : TTemplateModel::LoadPictureByName(name, picture);
}

void TDesignModel::DoPaintBox(QPainter& canvas, int source, int width, int height)
{
    if (Report)
        Report->DoPaintBox(canvas, source, width, height);
}

bool TDesignModel::IsDetailReport() const
{
    return Report && Report->IsDetail();
}

// Rejects names that could read back differently: empty, too long, padded with blanks, holding a
// line break, or starting like a number.
bool CanFollowByName(const QString& name)
{
    if (name.isEmpty() || name.size() > report::MaxSourceNameLength || name.trimmed() != name)
        return false;
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return false;
    const QChar first = name.at(0);
    if (first.isDigit())
        return false;
    // A lone "-" and "-a" pass; "-3x" fails because it starts like a negative number.
    return !(first == QLatin1Char('-') && name.size() > 1 && name.at(1).isDigit());
}

// ---- the document

TDesignDocument::TDesignDocument()
{
    // WriteDesign sets the same version numbers again before every write.
    m_model.VersionMajor = 10;
    m_model.VersionMinor = 52;
    m_model.VersionBuild = 4;
    // The raster starts from the editor environment, and SetUnits(0) derives its inch steps, so
    // m_unit is 0 after construction.
    const TEditorEnvironment& env = EditorEnvironment();
    Raster.StepX = env.RastrX;
    Raster.StepY = env.RastrY;
    Raster.Show = env.RastrZobrazovat;
    Raster.Snap = env.RastrZarovnavat;
    SetUnits(0);
}

void TDesignDocument::SetReport(report::TSestavaTyp* report)
{
    m_model.Report = report;
    // A null report only drops the link; the paper and settings taken earlier stay in the model.
    if (!report)
        return;
    m_model.LastLineEnded = report->LastLineEnded;
    m_model.Parametry = report->Parametry;
    m_model.TemplateFolder = report->TemplateFolder;
    m_model.Background = report->Background;
    m_model.PrintBackground = report->PrintBackground;
    Description = report->Popis;
    if (IsDetail() && report->MasterSestava()) {
        // the detail prints on its master's paper
        const report::TTemplatePaper& master = report->MasterSestava()->Paper;
        report::TTemplatePaper& paper = m_model.Paper;
        // The detail keeps its own columns, gap and twelfth and takes everything else from the
        // master; they are saved first because the assignment overwrites them.
        const int columns = paper.Columns, gap = paper.ColumnGap, twelfth = paper.Twelfth;
        paper = master;
        paper.Columns = columns;
        paper.ColumnGap = gap;
        paper.Twelfth = twelfth;
    } else {
        m_model.Paper = report->Paper;
    }
    // Fit runs on both branches, so a master's paper is fitted as well.
    m_model.Paper.Fit();
}

bool TDesignDocument::IsDetail() const
{
    return m_model.Report && m_model.Report->IsDetail();
}

bool TDesignDocument::SectionShown(int index) const
{
    const report::TOddilSestavy* section = Section(index);
    if (!section || !section->Visible)
        return false;
    // In a detail's design the page head and foot are hidden even when their sections are visible.
    return !(IsDetail() && (index == report::snPageHead || index == report::snPageFoot));
}

void TDesignDocument::SetUnits(int unit)
{
    // A unit outside 0-4, for example 7 or -1, becomes 0.
    m_unit = unit >= 0 && unit <= 4 ? unit : 0;
    m_model.DisplayUnit = m_unit;
    UpdateRasterUnits();
}

void TDesignDocument::UpdateRasterUnits()
{
    // A character raster takes its inch steps from the pitches and ignores StepX, StepY and the
    // unit.
    if (Raster.CharRaster) {
        Raster.StepXInch = CharRasterStepX(Raster.CharPitch);
        Raster.StepYInch = CharRasterStepY(Raster.LinePitch);
        return;
    }
    Raster.StepXInch = RasterStepInInch(Raster.StepX, m_unit);
    Raster.StepYInch = RasterStepInInch(Raster.StepY, m_unit);
}

// ---- reading

bool TDesignDocument::LoadDesign(const report::TPredloha& lines)
{
    // the report's reader: a template shows as it prints, and what it
    // cannot read is skipped and counted as the report counts it
    m_skipped = m_model.ReadReadableLines(lines);
    // the designer's own settings of the header lines it read
    for (int i = 0; i < lines.size(); ++i) {
        // Lines of one character, or not starting with 'I', are passed over before any field is
        // parsed.
        if (lines.at(i).size() <= 1 || lines.at(i).at(0) != QLatin1Char('I'))
            continue;
        QString rest = lines.at(i);
        // Skipped lines are numbered from 1, hence i + 1; an "I" line the report's reader skipped
        // is not applied here either.
        if (ReadTemplateField(rest) == QLatin1String("I") && !m_skipped.contains(i + 1))
            ReadOwnInfo(rest);
    }
    // a background of no size covers the paper, also when no line gave one
    QRect& background = m_model.TemplateBackground.Rect;
    // A width or height of zero or less is replaced by the paper's.
    if (background.width() <= 0)
        background.setWidth(m_model.Paper.PaperWidth());
    if (background.height() <= 0)
        background.setHeight(m_model.Paper.PaperHeight());
    m_model.LoadBackgroundPicture();
    // positions within the design's bounds
    for (int s = 0; s < m_model.Oddily().Count(); ++s) {
        const report::TOddilSestavy* section = m_model.Oddily().GetOddil(s);
        for (int e = 0; e < section->GetCount(); ++e) {
            report::TSiReportElement* element = section->GetElement(e);
            element->Left = Length(element->Left);
            element->Top = Length(element->Top);
        }
    }
    return true;
}

void TDesignDocument::ReadOwnInfo(const QString& rest)
{
    // the description, the unit, the raster
    QString own = rest;
    // An unreadable first field gives -1 and the line is ignored; unknown kinds are ignored as
    // well.
    switch (ReadTemplateInt(own, -1)) {
    case 0: {
        // The description is cut to 64 characters, and it is not used when it is empty or when
        // KeepDescription is set.
        const QString description = ReadTemplateField(own).left(MaxDescriptionLength);
        if (!description.isEmpty() && !KeepDescription)
            Description = description;
        break;
    }
    case 5: SetUnits(ReadTemplateInt(own, 0)); break;
    case 6: ReadRaster(own); break;
    default: break;
    }
}

void TDesignDocument::ReadRaster(QString rest)
{
    const TEditorEnvironment& env = EditorEnvironment();
    // Steps of zero or less fall back to 8, and larger ones are capped: 0 gives 8, and 150000
    // gives 100000.
    auto step = [](int value) { return value > 0 ? std::min(value, MaxDesignLength) : 8; };
    Raster.CharRaster = ReadTemplateInt(rest, 0) == 1;
    Raster.StepX = step(ReadTemplateInt(rest, env.RastrX));
    Raster.StepY = step(ReadTemplateInt(rest, env.RastrY));
    Raster.LinePitch = ReadTemplateInt(rest, 0);
    Raster.CharPitch = ReadTemplateInt(rest, 1);
    Raster.Show = ReadTemplateBool(rest, env.RastrZobrazovat);
    Raster.Snap = ReadTemplateBool(rest, env.RastrZarovnavat);
    UpdateRasterUnits();
    // For a character raster the integer steps are replaced by the rounded inch steps computed
    // just above, so the order matters: 12.6 becomes 13.
    if (Raster.CharRaster) {
        Raster.StepX = int(std::lround(Raster.StepXInch));
        Raster.StepY = int(std::lround(Raster.StepYInch));
    }
}

report::TSiReportElement* TDesignDocument::AddElementFromLine(report::TOddilSestavy& section, const QString& line)
{
    return AddElementFromLineAt(section, line, 0, 0);
}

report::TSiReportElement* TDesignDocument::AddElementFromLineAt(report::TOddilSestavy& section, const QString& line,
                                                                int dx, int dy)
{
    report::TSiReportElement* element = nullptr;
    try {
        // Any exception from the model's reader is caught and turned into nullptr.
        element = &m_model.AddElementFromLine(section, line);
    } catch (...) {
        return nullptr; // the line cannot be read: no element
    }
    // dx and dy are clamped before adding, and the sum is clamped again: a Left of 90000 moved by
    // 30000 gives 100000.
    element->Left = Length(element->Left + Length(dx));
    element->Top = Length(element->Top + Length(dy));
    return element;
}

// ---- writing

bool TDesignDocument::WriteDesign(report::TPredloha& lines)
{
    m_model.Popis = Description;
    m_model.VersionMajor = 10;
    m_model.VersionMinor = 52;
    m_model.VersionBuild = 4;
    // A unit of -1 is written as 0.
    m_model.DisplayUnit = std::max(m_unit, 0);
    report::TTemplateRaster& r = m_model.Raster;
    r.CharRaster = Raster.CharRaster;
    r.RasterX = Raster.StepX;
    r.RasterY = Raster.StepY;
    r.LinePitch = Raster.LinePitch;
    r.CharPitch = Raster.CharPitch;
    // the two display switches of the raster line are the designer's own
    report::DesignerSwitches().First = Raster.Show ? 1 : 0;
    report::DesignerSwitches().Second = Raster.Snap ? 1 : 0;
    m_model.WriteTemplate(lines);
    if (report::TSestavaTyp* report = m_model.Report) {
        const report::TListDetailu& details = report->Detaily();
        for (int n = 0; n < details.Count(); ++n) {
            // Each detail's template lines follow the design, prefixed "D0,", "D1," and so on in
            // the details' order.
            const QString tag = QStringLiteral("D%1,").arg(n);
            for (const QString& line : details.GetDetail(n)->Predloha())
                lines << tag + line;
        }
    }
    return true;
}

void TDesignDocument::SetFocusedElement(report::TSiReportElement* element,
                                        const QList<report::TSiReportElement*>& selected)
{
    m_focused = element;
    m_selected = selected;
    // A focused element missing from the selection is put first in it; one already in it keeps its
    // place.
    if (element && !m_selected.contains(element))
        m_selected.prepend(element);
    if (FocusChanged)
        FocusChanged();
}

void TDesignDocument::ClearDesign()
{
    // The focus is dropped first, so FocusChanged fires before the elements it points at are
    // removed.
    if (m_focused || !m_selected.isEmpty())
        SetFocusedElement(nullptr);
    m_model.Funkce().Clear();
    m_model.ClearTemplate();
}

// ---- changes and undo

void TDesignDocument::RecordChange(int kind)
{
    // The snapshot holds the design as it stands after the change.
    WriteDesign(m_variants.AddSnapshot(ChangeName(kind)));
    Modified = true;
}

bool TDesignDocument::Rebuild()
{
    ClearDesign();
    // Rebuild loads whichever snapshot is current, and it marks the design modified even when undo
    // returns to the first snapshot.
    LoadDesign(m_variants.CurrentPredloha());
    Modified = true;
    return true;
}

bool TDesignDocument::Undo()
{
    if (!m_variants.CanUndo())
        return false;
    // The step happens before Rebuild so that the rebuild reads the earlier snapshot.
    m_variants.StepBack();
    return Rebuild();
}

bool TDesignDocument::Redo()
{
    if (!m_variants.CanRedo())
        return false;
    m_variants.StepForward();
    return Rebuild();
}

} // namespace designer
