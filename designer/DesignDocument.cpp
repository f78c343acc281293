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

const char* const FixedTags[report::FixedSectionCount] = {"Z", "H", "T", "K", "P"};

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

bool CanFollowByName(const QString& name)
{
    if (name.isEmpty() || name.size() > report::MaxSourceNameLength || name.trimmed() != name)
        return false;
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return false;
    const QChar first = name.at(0);
    if (first.isDigit())
        return false;
    return !(first == QLatin1Char('-') && name.size() > 1 && name.at(1).isDigit());
}

// ---- the document

TDesignDocument::TDesignDocument()
{
    m_model.VersionMajor = 10;
    m_model.VersionMinor = 52;
    m_model.VersionBuild = 4;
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
    if (!report)
        return;
    m_model.Parametry = report->Parametry;
    m_model.TemplateFolder = report->TemplateFolder;
    m_model.Background = report->Background;
    m_model.PrintBackground = report->PrintBackground;
    Description = report->Popis;
    if (IsDetail() && report->MasterSestava()) {
        // the detail prints on its master's paper
        const report::TTemplatePaper& master = report->MasterSestava()->Paper;
        report::TTemplatePaper& paper = m_model.Paper;
        const int columns = paper.Columns, gap = paper.ColumnGap, twelfth = paper.Twelfth;
        paper = master;
        paper.Columns = columns;
        paper.ColumnGap = gap;
        paper.Twelfth = twelfth;
    } else {
        m_model.Paper = report->Paper;
    }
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
    return !(IsDetail() && (index == report::snPageHead || index == report::snPageFoot));
}

void TDesignDocument::SetUnits(int unit)
{
    m_unit = unit >= 0 && unit <= 4 ? unit : 0;
    m_model.DisplayUnit = m_unit;
    UpdateRasterUnits();
}

void TDesignDocument::UpdateRasterUnits()
{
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
    // what cannot be read is counted as the report counts it
    TDesignModel check;
    check.Report = m_model.Report;
    m_skipped = check.ReadReadableLines(lines);
    QList<int> functionLines;
    QHash<QString, QList<int>> elementLines; // by section tag, in list order
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.size() <= 1)
            continue;
        QString rest = line;
        const QString tag = ReadTemplateField(rest);
        if (line.at(0) == QLatin1Char('I')) {
            try {
                ReadInfoLine(rest);
            } catch (...) {
            }
        } else if (line.at(0) == QLatin1Char('F')) {
            functionLines << i;
        } else {
            elementLines[tag].append(i);
        }
    }
    // a background of no size covers the paper, also when no line gave one
    QRect& background = m_model.TemplateBackground.Rect;
    if (background.width() <= 0)
        background.setWidth(m_model.Paper.PaperWidth());
    if (background.height() <= 0)
        background.setHeight(m_model.Paper.PaperHeight());
    m_model.LoadBackgroundPicture();

    for (const int i : std::as_const(functionLines)) {
        try {
            QString rest = lines.at(i);
            ReadTemplateField(rest);
            ReadFunction(rest);
        } catch (...) {
        }
    }

    auto readSection = [&](report::TOddilSestavy& section, const QString& tag) {
        const auto it = elementLines.find(tag);
        if (it == elementLines.end())
            return;
        for (const int i : std::as_const(*it))
            AddElementFromLine(section, lines.at(i));
        elementLines.erase(it); // a repeated group number: its lines went to the first group
    };
    const bool detail = IsDetail();
    for (int s = 0; s < report::FixedSectionCount; ++s) {
        const QString tag = QString::fromLatin1(FixedTags[s]);
        if (detail && (s == report::snPageHead || s == report::snPageFoot)) {
            elementLines.remove(tag); // a detail prints no page head or foot
            continue;
        }
        readSection(*Section(s), tag);
    }
    const report::TListSkupin& groups = m_model.Skupiny();
    for (int n = 0; n < groups.Count(); ++n) {
        const report::TPolSkup* group = groups.GetSkupina(n);
        readSection(*group->StartSection, QStringLiteral("S%1").arg(group->Index));
        readSection(*group->EndSection, QStringLiteral("U%1").arg(group->Index));
    }
    return true;
}

void TDesignDocument::ReadInfoLine(const QString& rest)
{
    // the engine's reader with its bounds: version, paper, sections, groups, background
    m_model.ReadInfoLine(rest);
    // the designer's own settings: the description, the unit, the raster
    QString own = rest;
    switch (ReadTemplateInt(own, -1)) {
    case 0: {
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
    auto step = [](int value) { return value > 0 ? std::min(value, MaxDesignLength) : 8; };
    Raster.CharRaster = ReadTemplateInt(rest, 0) == 1;
    Raster.StepX = step(ReadTemplateInt(rest, env.RastrX));
    Raster.StepY = step(ReadTemplateInt(rest, env.RastrY));
    Raster.LinePitch = ReadTemplateInt(rest, 0);
    Raster.CharPitch = ReadTemplateInt(rest, 1);
    Raster.Show = ReadTemplateBool(rest, env.RastrZobrazovat);
    Raster.Snap = ReadTemplateBool(rest, env.RastrZarovnavat);
    UpdateRasterUnits();
    if (Raster.CharRaster) {
        Raster.StepX = int(std::lround(Raster.StepXInch));
        Raster.StepY = int(std::lround(Raster.StepYInch));
    }
}

void TDesignDocument::ReadFunction(QString rest)
{
    // the report's own reader: a template prints as the designer shows it
    report::TListFunkci& functions = m_model.Funkce();
    auto function = std::make_unique<report::TRadekFunkce>(functions.Count());
    function->SetDefinition(report::ReadFunctionDefinition(rest, function->GetDefinition()));
    functions.Add(std::move(function));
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
        element = &m_model.AddElementFromLine(section, line);
    } catch (...) {
        return nullptr; // the line cannot be read: no element
    }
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
    if (element && !m_selected.contains(element))
        m_selected.prepend(element);
    if (FocusChanged)
        FocusChanged();
}

void TDesignDocument::ClearDesign()
{
    if (m_focused || !m_selected.isEmpty())
        SetFocusedElement(nullptr);
    m_model.Funkce().Clear();
    m_model.ClearTemplate();
}

// ---- changes and undo

void TDesignDocument::RecordChange(int kind)
{
    WriteDesign(m_variants.AddSnapshot(ChangeName(kind)));
    Modified = true;
}

bool TDesignDocument::Rebuild()
{
    ClearDesign();
    LoadDesign(m_variants.CurrentPredloha());
    Modified = true;
    return true;
}

bool TDesignDocument::Undo()
{
    if (!m_variants.CanUndo())
        return false;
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
