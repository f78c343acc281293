// The design the designer edits: a template of its own, without widgets,
// that reads and writes template lines. The edited report is asked the
// data questions (fields, pictures, paint boxes) and is not touched: its
// template and functions change only when the design is given to it.
//
//     TDesignDocument doc;
//     doc.SetReport(&report);            // the report to ask, its paper for a detail
//     doc.LoadDesign(report.Predloha()); // unreadable lines are skipped and counted
//     doc.WriteDesign(lines);            // the whole design, in the writer's order
//
// Every value read is bounded where it is read: the header lines through the
// engine's reader (the paper as TTemplatePaper fits it, heights 0-100000),
// element lengths and positions to +-100000 (1/100 inch), a unit of 0-4,
// raster steps above 0.
#pragma once

#include "designer/ListVariant.h"
#include "report/template/SestModel.h"

#include <QStringList>

#include <functional>

namespace report {
class TSestavaTyp;
}

namespace designer {

constexpr int MaxDesignLength = 100000;
constexpr int MaxDescriptionLength = 64;

// The template the document keeps its design in; its data questions go to
// the edited report.
class TDesignModel : public report::TTemplateModel
{
public:
    report::TSestavaTyp* Report = nullptr;

    int FieldCount() const override;
    int FieldIndex(const QString& name) const override;
    QString GetFieldCaption(int field) const override;
    int GetFieldType(int field) const override;
    bool GetFieldPicture(int field, report::TPicture& picture) override;
    bool LoadPictureByName(const QString& name, report::TPicture& picture) override;
    void DoPaintBox(QPainter& canvas, int source, int width, int height) override;
    // A detail's design prints on its master's paper.
    bool IsDetailReport() const override;
};

// The raster of the design: the integer steps in the designer unit and the
// same steps in 1/100 inch.
struct TDesignRaster
{
    bool CharRaster = false;
    int StepX = 8;
    int StepY = 8;
    double StepXInch = 8;
    double StepYInch = 8;
    int LinePitch = 0;
    int CharPitch = 1;
    bool Show = true;
    bool Snap = true;
};

// Whether an element may follow its source by this name: the name reads
// back as the same name (not empty, at most 64 characters, not beginning
// with a digit or a minus and a digit, no blanks at its ends, no line
// breaks).
bool CanFollowByName(const QString& name);

class TDesignDocument
{
public:
    TDesignDocument();
    TDesignDocument(const TDesignDocument&) = delete;
    TDesignDocument& operator=(const TDesignDocument&) = delete;

    // The report asked and written for; a detail takes its master's paper.
    void SetReport(report::TSestavaTyp* report);
    report::TSestavaTyp* Report() const { return m_model.Report; }
    // The report is a detail report: no paper of its own, no page head or foot.
    bool IsDetail() const;

    // ---- template lines

    // Builds the design from the lines onto an empty document (after
    // ClearDesign or a new one). Lines that cannot be read are skipped and
    // counted (SkippedLines); returns true.
    bool LoadDesign(const report::TPredloha& lines);
    // Clears the list and writes the whole design into it; returns true.
    bool WriteDesign(report::TPredloha& lines);
    // Removes what LoadDesign builds: elements, groups, user functions.
    void ClearDesign();
    // One element from an element line (its section tag is read and not
    // used), moved by dx, dy; none when the line cannot be read.
    report::TSiReportElement* AddElementFromLine(report::TOddilSestavy& section, const QString& line);
    report::TSiReportElement* AddElementFromLineAt(report::TOddilSestavy& section, const QString& line, int dx,
                                                   int dy);
    // The numbers (from 1) of the lines the last LoadDesign skipped.
    const QList<int>& SkippedLines() const { return m_skipped; }

    // ---- settings of the design

    QString Description;
    bool KeepDescription = false;
    TDesignRaster Raster;
    report::TTemplateModel& Model() { return m_model; }
    const report::TTemplateModel& Model() const { return m_model; }
    report::TTemplatePaper& Paper() { return m_model.Paper; }
    const report::TTemplatePaper& Paper() const { return m_model.Paper; }
    report::TTemplateBackground& Background() { return m_model.TemplateBackground; }
    // Section 0-4, then the start and end of every group; none outside.
    report::TOddilSestavy* Section(int index) const { return m_model.Oddily().GetOddil(index); }
    // The page head and foot are hidden in a detail's design.
    bool SectionShown(int index) const;
    // The unit of the edits and rulers, 0-4 (-1 before the first SetUnits).
    int Unit() const { return m_unit; }
    // Takes the unit (outside 0-4: 0) and gives the raster steps in 1/100 inch.
    void SetUnits(int unit);
    // The raster steps in 1/100 inch from the integer steps in the unit.
    void UpdateRasterUnits();
    // What the paper leaves between its margins, as the engine prints it.
    int PrintableWidth() const { return m_model.Paper.PrintableWidth(); }
    int PrintableHeight() const { return m_model.Paper.PrintableHeight(); }

    // ---- the focused element
    // The element the property strip and the element dialog act on, and
    // the selected ones (the focused among them). The design surface tells
    // the document; FocusChanged follows every change. Clearing or
    // rebuilding the design (undo, redo) drops both.
    report::TSiReportElement* FocusedElement() const { return m_focused; }
    const QList<report::TSiReportElement*>& SelectedElements() const { return m_selected; }
    void SetFocusedElement(report::TSiReportElement* element, const QList<report::TSiReportElement*>& selected = {});
    std::function<void()> FocusChanged;
    // An element's properties changed outside the surface (the strip, the
    // element dialog): the surface redraws it; nullptr when the whole design
    // changed (report settings, groups, the wizard) and is laid out anew.
    std::function<void(report::TSiReportElement*)> ElementChanged;
    void NotifyElementChanged(report::TSiReportElement* element)
    {
        if (ElementChanged)
            ElementChanged(element);
    }

    // ---- changes and undo

    TListVariant& Variants() { return m_variants; }
    bool Modified = false;
    // Writes the design into a new snapshot named after the change.
    void RecordChange(int kind);
    // Rebuild from the snapshot before or after the current one; false when
    // there is none.
    bool Undo();
    bool Redo();

private:
    // The designer's own settings of an "I" line the report's reader took.
    void ReadOwnInfo(const QString& rest);
    void ReadRaster(QString rest);
    bool Rebuild();

    TDesignModel m_model;
    TListVariant m_variants;
    QList<int> m_skipped;
    int m_unit = -1;
    report::TSiReportElement* m_focused = nullptr;
    QList<report::TSiReportElement*> m_selected;
};

} // namespace designer
