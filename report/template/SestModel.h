// The in-memory form of a report template: the template lines, the
// sections with their elements, the groups, the user functions and the
// detail reports, with the reader and the writer of whole templates.
//
// TTemplateModel is the template side of the report component: the report
// derives from it and answers the data questions (fields, pictures of
// fields, paint boxes) by overriding its hooks. Assigning the lines
// (SetPredloha) rebuilds the model; WriteTemplate writes it back.
//
//     TTemplateModel model;
//     model.SetPredloha(lines);             // throws ERangeError when unreadable
//     TOddilSestavy* body = model.Oddily().GetOddil(2);
//     for (int i = 0; i < body->GetCount(); ++i)
//         body->GetElement(i)->GetValueText();
#pragma once

#include "report/expr/UserFunctions.h"
#include "report/template/SestElement.h"
#include "report/template/TemplatePaper.h"

#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

namespace report {

// The template lines in their order.
using TPredloha = QStringList;

// Section numbers.
enum TSectionNumber : qint32 {
    snReportStart = 0, snPageHead = 1, snBody = 2, snReportEnd = 3, snPageFoot = 4,
    snFirstGroup = 5, // 5 + 2g start of group g, 6 + 2g its end
};
constexpr int FixedSectionCount = 5;
constexpr int GroupSectionValue = 50;

// Section options of I,3 (bit 0 and bit 1; their meaning is per section).
enum TSectionOption : qint32 { soBit0 = 1, soBit1 = 2 };

class TOddilSestavy
{
public:
    explicit TOddilSestavy(int number = 0);
    ~TOddilSestavy();
    TOddilSestavy(const TOddilSestavy&) = delete;
    TOddilSestavy& operator=(const TOddilSestavy&) = delete;

    int GetCount() const { return int(m_elements.size()); }
    // None outside the list.
    TSiReportElement* GetElement(int n) const;
    TSiReportElement& AddElement(std::unique_ptr<TSiReportElement> element);
    // Removes and frees the element; false when it is not in this section.
    bool DeleteElement(const TSiReportElement* element);
    // Moves the element to the end (front) or the start (back) of the list.
    void MoveElement(const TSiReportElement* element, bool toEnd);
    void Clear();
    // The height when visible, else 0.
    int VisibleHeight() const { return Visible ? Height : 0; }

    qint32 Number = 0;
    qint32 Height = 0;
    qint32 GroupValue = 0; // 50 for group sections
    bool Visible = true;
    qint32 Options = 0;    // TSectionOption bits of I,3
    qint32 Columns = 1;    // copies taken when I,3 is read; printing uses the report's
    qint32 ColumnGap = 0;

private:
    std::vector<std::unique_ptr<TSiReportElement>> m_elements;
};

// The sections of a report: 0-4 fixed, then start and end of every group.
class TListOddilu
{
public:
    TListOddilu();
    int Count() const { return int(m_sections.size()); }
    // None outside the list.
    TOddilSestavy* GetOddil(int n) const;
    int IndexOf(const TOddilSestavy* section) const;
    TOddilSestavy& Add(std::unique_ptr<TOddilSestavy> section);
    // Removes and frees a group section (never a fixed one).
    void Remove(const TOddilSestavy* section);
    void ClearElements();

private:
    std::vector<std::unique_ptr<TOddilSestavy>> m_sections;
};

// One group.
struct TPolSkup
{
    qint32 Index = 0;     // g of I,4
    QString Expression;   // after FieldNameToReference
    bool NewPage = false;
    QString LastValue;
    bool Changed = false;
    TOddilSestavy* StartSection = nullptr; // owned by the section list
    TOddilSestavy* EndSection = nullptr;
    qint32 RowInGroup = 1;
    qint32 GroupNumber = 1;
};

// The groups, outermost first; named "Skupina 1", "Skupina 2", ...
class TListSkupin
{
public:
    int Count() const { return int(m_groups.size()); }
    // None outside the list.
    TPolSkup* GetSkupina(int n) const;
    QString Name(int n) const;
    // The group whose start or end section this is; none for other sections.
    TPolSkup* GroupOfSection(const TOddilSestavy* section) const;
    TPolSkup& Add(std::unique_ptr<TPolSkup> group, const QString& name);
    std::unique_ptr<TPolSkup> Take(int n);
    // Once per printed record, after the groups were evaluated.
    void CountRecord();

private:
    std::vector<std::unique_ptr<TPolSkup>> m_groups;
    QStringList m_names;
};

// One shift point of a section band: the growing elements that begin at
// Top, and the greatest Top + Height - 1 of them.
struct TPosuv
{
    std::vector<const TSiReportElement*> Elements;
    qint32 Top = 0;
    qint32 Bottom = 0;
};

// The shift points of one section, ordered by top; band 0 runs from the
// section's top to point 0's bottom, band n from point n - 1's bottom to
// point n's, the last band (n = Count) to the section's height.
class TPosuvy
{
public:
    explicit TPosuvy(int sectionHeight = 0) : SectionHeight(sectionHeight) {}
    void AddPoint(const TSiReportElement* element, int top, int bottom);
    int Count() const { return int(m_points.size()); }
    const TPosuv& Point(int i) const { return m_points.at(size_t(i)); }
    int BandTop(int n) const;
    int BandHeight(int n) const;
    bool IsInBand(const TSiReportElement& element, int n) const;

    qint32 SectionHeight = 0;

private:
    std::vector<TPosuv> m_points;
};

// Raster of I,6.
struct TTemplateRaster
{
    bool CharRaster = false;
    qint32 RasterX = 8;
    qint32 RasterY = 8;
    qint32 LinePitch = 0;  // 1: 4 lines per inch, 2: 3, else 6
    qint32 CharPitch = 1;  // 1: 12 characters per inch, 2: 17, else 10
    double CellWidth = 10.0;
    double CellHeight = 100.0 / 6;
};

// Background of I,7.
struct TTemplateBackground
{
    bool Own = false;       // the template's settings apply
    bool Print = false;
    bool Partial = false;   // covers only the rectangle ("Celý papír" off)
    QRect Rect;             // as written; see TTemplateModel::BackgroundRect
    QString PictureName;
};

// The designer's two display switches of I,6, kept process-wide.
struct TDesignerSwitches
{
    qint32 First = 0;
    qint32 Second = 0;
};
TDesignerSwitches& DesignerSwitches();

class TTemplateModel;

// Detail reports attached to a report, in attaching order (not owned).
class TListDetailu
{
public:
    int Count() const { return int(m_details.size()); }
    TTemplateModel* GetDetail(int n) const;
    void Add(TTemplateModel* detail);
    void Remove(TTemplateModel* detail);

private:
    std::vector<TTemplateModel*> m_details;
};

class TTemplateModel
{
public:
    TTemplateModel();
    virtual ~TTemplateModel();
    TTemplateModel(const TTemplateModel&) = delete;
    TTemplateModel& operator=(const TTemplateModel&) = delete;

    // ---- the data side (the report component overrides these)

    virtual int FieldCount() const { return 0; }
    // 0-based index of the field, -1 when there is none of that name.
    virtual int FieldIndex(const QString& name) const;
    virtual QString GetFieldCaption(int field) const;
    // Field types of the data bridge (15, 17, 21 pictures; 16, 18 memos).
    virtual int GetFieldType(int field) const;
    virtual bool GetFieldPicture(int field, TPicture& picture);
    // Loads a picture file through the path layer; a file refused (see
    // LoadPictureFile) leaves the reason in LastPictureRefusal.
    virtual bool LoadPictureByName(const QString& name, TPicture& picture);
    QString LastPictureRefusal;
    // Why the background picture was refused, as PictureRefusal of an element.
    QString BackgroundRefusal;
    // The picture elements of every section (and of the details) whose
    // pictures were refused: one line each, naming the element and why.
    QStringList PictureRefusals() const;
    // Draws paint box `source` of the given size on the canvas.
    virtual void DoPaintBox(QPainter& canvas, int source, int width, int height);

    // ---- the template

    // Replaces the lines and rebuilds the model; ERangeError when a line
    // cannot be read (the lines read so far stay in the model).
    virtual void SetPredloha(const TPredloha& lines);
    const TPredloha& Predloha() const { return m_lines; }
    // Builds the model from the lines; returns true.
    bool ParseTemplate();
    // Reads the lines onto the model as it stands (a new or cleared one; the
    // settings the lines do not give stay) as far as they can be read, without
    // touching the page settings: a line the reader refuses and an element
    // line of no section of this template (a detail's "D" lines aside) are
    // skipped. Returns the skipped lines' numbers (from 1), in order.
    QList<int> ReadReadableLines(const TPredloha& lines);
    // Whether the lines came whole from their file: false when its last line
    // has no line end (see TemplateFromBytes). Such a line with fewer fields
    // than a line of its kind has, or with a quote it does not close, was cut:
    // the reader takes it as a line it cannot read.
    bool LastLineEnded = true;
    // The number (from 1) of the last line when the last reading found it
    // cut, else 0.
    int CutLineNumber() const { return m_cutLine; }
    // Frees every section's elements and the groups; keeps the lines.
    void ClearTemplate();
    // The whole template in the writer's order (every line without its end).
    void WriteTemplate(TPredloha& lines) const;

    // Applies one "I" line (the line after its tag) as the template reader
    // does, every value bounded; the page settings are not touched.
    void ReadInfoLine(QStringView rest);
    TSiReportElement& AddElementFromLine(TOddilSestavy& section, const QString& line);
    TPolSkup& AddGroup(int g, const QString& expression, bool startVisible, int startHeight, bool endVisible,
                       int endHeight, bool newPage);
    // Removes group n with its two sections; an index outside is ignored.
    void DeleteGroup(int n);
    // Removes user function i; references to the functions behind it move
    // down in functions, conditions, texts, group expressions and the
    // numeric sources of function elements (an element on the removed
    // function prints nothing).
    void DeleteFunction(int i);
    // The tag of a section's element lines: "Z", "H", "T", "K", "P",
    // "S" + position, "U" + position; empty for a section not in the model.
    QString SectionTag(const TOddilSestavy* section) const;

    TListOddilu& Oddily() { return m_sections; }
    const TListOddilu& Oddily() const { return m_sections; }
    TListSkupin& Skupiny() { return m_groups; }
    const TListSkupin& Skupiny() const { return m_groups; }
    TListFunkci& Funkce() { return m_functions; }
    const TListFunkci& Funkce() const { return m_functions; }
    TListDetailu& Detaily() { return m_details; }
    const TListDetailu& Detaily() const { return m_details; }

    // A detail report reads no paper and no page head or foot.
    TTemplateModel* MasterSestava() const { return m_master; }
    void SetMasterSestava(TTemplateModel* master);
    virtual bool IsDetailReport() const { return m_master != nullptr; }

    // Number of report variables: five and two per group.
    int VariableCount() const { return 5 + 2 * m_groups.Count(); }
    // Templates up to version 1.x build 2 numbered variables without the
    // page count.
    bool HasOldVariableNumbers() const { return VersionMajor <= 1 && VersionBuild < 3; }

    // The background picture's name (the template's own or Background) loaded
    // into BackgroundPicture; an empty name empties it.
    void LoadBackgroundPicture();
    // The background rectangle; a width or height of 0 is the paper's.
    QRect BackgroundRect() const;
    bool BackgroundWanted() const { return TemplateBackground.Own ? TemplateBackground.Print : PrintBackground; }
    bool IsCharacterRaster() const { return Raster.CharRaster; }
    // Puts the paper of I,2 into the process-wide page settings (a detail
    // report has none of its own).
    void ApplyPaper() const;

    // Settings of the component.
    QString Popis;           // description
    QStringList Parametry;   // report parameters (kind 4)
    QString TemplateFolder;  // the template file's folder ("" or ending in "/")
    bool PrintMonochrome = false;
    QString Background;
    bool PrintBackground = false;
    std::optional<TPicture> BackgroundPicture;

    // Settings of the template.
    qint32 VersionMajor = 10;
    qint32 VersionMinor = 0;
    qint32 VersionBuild = 4;
    TTemplatePaper Paper;
    bool PaperRead = false; // the template has its own paper line
    TTemplateRaster Raster;
    TTemplateBackground TemplateBackground;
    qint32 DisplayUnit = 0; // the designer's, of I,5

private:
    // skipped: null throws at the first unreadable line, else gets its index.
    void ReadLines(QList<qsizetype>* skipped);
    void ParseSectionInfo(QStringView rest);
    void ParsePaper(QStringView rest);
    void ParseRaster(QStringView rest);
    void ParseFunctionLine(QStringView rest);
    void ResetTemplateSettings();

    TPredloha m_lines;
    TListOddilu m_sections;
    TListSkupin m_groups;
    TListFunkci m_functions;
    TListDetailu m_details;
    TTemplateModel* m_master = nullptr;
    int m_cutLine = 0;
};

// The user function of an "F" line (the line after its kind field) over
// the given definition's name; missing values take the reader's defaults.
TFunctionDefinition ReadFunctionDefinition(QStringView rest, TFunctionDefinition definition);

// "počet: 3; řádky 4, 9, 12" of the skipped line numbers, the first ten
// named; a cut line (CutLineNumber) is named as cut.
QString SkippedLinesText(const QList<int>& lines, int cutLine = 0);

// ---- template files: Windows-1250 lines, written with CR LF, read with
// CR, LF or CR LF

// True when the last line has its line end (or there is none).
bool TemplateFromBytes(const QByteArray& bytes, TPredloha& lines);
// False with a Czech error text when a line holds a character Windows-1250
// cannot hold.
bool TemplateToBytes(const TPredloha& lines, QByteArray& bytes, QString* error = nullptr);
// A template file is far smaller than this; a larger one is refused.
constexpr qint64 TemplateFileMaxBytes = qint64(256) << 20;
// Through the path layer, by the link rule, a regular file only (never a
// pipe or a device, nor another user's link); false with a Czech error text
// naming the file, and missing set when no file stands at the name; code
// gets the result code of the failure (ErrSharingViolation: the file is in
// use, not damaged). lastLineEnded as TemplateFromBytes returns it.
bool LoadTemplateFile(const QString& fileName, TPredloha& lines, QString* error = nullptr, bool* missing = nullptr,
                      bool* lastLineEnded = nullptr, int* code = nullptr);
// Through a temporary file and rename; an existing file stays as it was
// when the save fails.
bool SaveTemplateFile(const QString& fileName, const TPredloha& lines, QString* error = nullptr);

} // namespace report
