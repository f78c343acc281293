/*
 * Holds a report template's model and converts it to and from text lines and file bytes. Reading
 * sorts the lines by their first field, the tag. It then reads the info lines, which set the
 * paper, raster and background and create the groups, then the function lines and the element
 * lines of the fixed sections and of each group's start and end section. Last, it hands each
 * detail's "Dn,"-prefixed lines to that detail model. WriteTemplate writes the same parts in that
 * order. Sections, groups, shift points and master–detail links sit in small owning lists, and a
 * model and its details point at each other, with SetMasterSestava keeping both sides in step.
 * Files are Windows-1250 bytes with CR LF line ends.
 */
#include "report/template/SestModel.h"

#include "base/RaCodePage.h"
#include "base/RaReplaceFile.h"
#include "platform/RFile.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "report/expr/ValueLists.h"
#include "report/print/SestPapir.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// The tags of the fixed sections, by section index; an element line of a fixed section starts with
// its tag, and both SectionTag and ReadLines look the tag up here.
const char* const FixedTags[FixedSectionCount] = {"Z", "H", "T", "K", "P"};

// A height or width of a template (sections, groups, the background) as it is read.
int ReadLength(QStringView& rest)
{
    // A missing field gives the default 0 and negatives become 0: a read of -5 gives 0, and
    // anything above MaxPaperLength gives MaxPaperLength.
    return std::clamp(ReadTemplateInt(rest, 0), 0, MaxPaperLength);
}

// A position of a template (the background's) as it is read.
int ReadPosition(QStringView& rest)
{
    // Unlike lengths, positions may be negative down to -MaxPaperLength, so a background can start
    // left of or above the paper.
    return std::clamp(ReadTemplateInt(rest, 0), -MaxPaperLength, MaxPaperLength);
}

void RenumberText(QString& text, int first, int last)
{
    text = RenumberFunctionReferences(text, first, last);
}

QString Bool01(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// A tag of one letter followed by a number ("S0", "D1").
bool IsNumberedTag(const QString& tag, QLatin1Char letter)
{
    // The letter alone, or a tag with any non-digit after it, is not numbered: "S" and "S1a" fail,
    // "S12" passes.
    if (tag.size() < 2 || tag[0] != letter)
        return false;
    return std::all_of(tag.begin() + 1, tag.end(), [](QChar c) { return c.isDigit(); });
}

// Only lines of these tags carry an element: the fixed section tags and the group section tags
// "Sn" and "Un"; detail lines "Dn" are not element lines.
bool IsElementTag(const QString& tag)
{
    for (const char* fixed : FixedTags)
        if (tag == QLatin1String(fixed))
            return true;
    return IsNumberedTag(tag, QLatin1Char('S')) || IsNumberedTag(tag, QLatin1Char('U'));
}

// The fields the writer writes on a line of this line's kind, the tag
// included; 0 for a line of no kind the reader knows.
int WholeLineFields(QStringView line)
{
    // The view is consumed field by field; after this it holds the rest of the line past the tag.
    const QString tag = ReadTemplateField(line);
    if (tag == QLatin1String("I")) {
        // the paper line of the first versions has no paper size, and the
        // older ones no twelfths
        constexpr int InfoFields[] = {3, 5, 9, 6, 9, 3, 9, 10};
        bool ok = false;
        const int number = ReadTemplateField(line).trimmed().toInt(&ok);
        if (!ok)
            return InfoFields[0]; // no number: shorter than any info line
        return number >= 0 && number < int(std::size(InfoFields)) ? InfoFields[number] : 0;
    }
    if (tag == QLatin1String("F"))
        return 12;
    if (tag == QLatin1String("D") || tag == QLatin1String("S") || tag == QLatin1String("U"))
        return 2; // alone, the tag of a detail or group line cut before its number
    // A detail line wraps a whole line of the detail's template, so it needs that inner line's
    // count plus one for the "Dn" tag: "D0,F,..." needs 13 fields. An inner line of unknown kind
    // gives 0.
    if (IsNumberedTag(tag, QLatin1Char('D'))) {
        if (line.isEmpty())
            return 3; // the tag, and at least the tag and a field of the detail's line
        const int inner = WholeLineFields(line);
        return inner > 0 ? inner + 1 : 0;
    }
    if (IsElementTag(tag)) {
        bool ok = false;
        const int kind = ReadTemplateField(line).trimmed().toInt(&ok);
        // An unreadable kind counts as kind 0 (ekNone), and LineFieldCount decides the count for
        // it.
        return TSiReportElement::LineFieldCount(ok ? kind : ekNone);
    }
    return 0;
}

// A last line without its line end was cut when it holds fewer fields than
// a line of its kind, or its last field opens a quote it does not close.
bool IsCutLine(const QString& line)
{
    // TemplateFieldCount also reports whether the last field leaves a quote open; such a line is
    // cut whatever its field count.
    bool unclosed = false;
    const int fields = TemplateFieldCount(line, &unclosed);
    return unclosed || fields < WholeLineFields(line);
}

} // namespace

// One set of switches is shared by every model. ParseRaster overwrites it from any template read,
// details included, and WriteTemplate writes its current values, so the last raster line read
// decides what later writes store.
TDesignerSwitches& DesignerSwitches()
{
    static TDesignerSwitches switches;
    return switches;
}

// ---- sections

TOddilSestavy::TOddilSestavy(int number) : Number(number) {}
TOddilSestavy::~TOddilSestavy() = default;

TSiReportElement* TOddilSestavy::GetElement(int n) const
{
    // An index out of range gives nullptr rather than failing, so callers loop up to GetCount or
    // check the result.
    return n >= 0 && n < GetCount() ? m_elements[size_t(n)].get() : nullptr;
}

TSiReportElement& TOddilSestavy::AddElement(std::unique_ptr<TSiReportElement> element)
{
    // The section owns its elements. The returned reference stays valid while the element stays in
    // the section, since the vector moves only the pointers.
    m_elements.push_back(std::move(element));
    return *m_elements.back();
}

bool TOddilSestavy::DeleteElement(const TSiReportElement* element)
{
    // Found by address; an element of another section gives false and is left untouched.
    const auto it = std::find_if(m_elements.begin(), m_elements.end(),
                                 [element](const auto& e) { return e.get() == element; });
    if (it == m_elements.end())
        return false;
    m_elements.erase(it);
    return true;
}

void TOddilSestavy::MoveElement(const TSiReportElement* element, bool toEnd)
{
    const auto it = std::find_if(m_elements.begin(), m_elements.end(),
                                 [element](const auto& e) { return e.get() == element; });
    if (it == m_elements.end())
        return;
    std::unique_ptr<TSiReportElement> moved = std::move(*it);
    m_elements.erase(it);
    // The element's place in the list is the order WriteTemplate writes it in; toEnd false puts it
    // first.
    if (toEnd)
        m_elements.push_back(std::move(moved));
    else
        m_elements.insert(m_elements.begin(), std::move(moved));
}

void TOddilSestavy::Clear()
{
    m_elements.clear();
}

TListOddilu::TListOddilu()
{
    // The fixed sections exist from construction and take the numbers 0 to FixedSectionCount - 1,
    // the same as their index; AddGroup appends group sections after them.
    for (int i = 0; i < FixedSectionCount; ++i)
        m_sections.push_back(std::make_unique<TOddilSestavy>(i));
}

TOddilSestavy* TListOddilu::GetOddil(int n) const
{
    return n >= 0 && n < Count() ? m_sections[size_t(n)].get() : nullptr;
}

int TListOddilu::IndexOf(const TOddilSestavy* section) const
{
    // from the end: the sections of the last groups are the ones looked for most
    for (int i = Count() - 1; i >= 0; --i)
        if (m_sections[size_t(i)].get() == section)
            return i;
    return -1;
}

TOddilSestavy& TListOddilu::Add(std::unique_ptr<TOddilSestavy> section)
{
    m_sections.push_back(std::move(section));
    return *m_sections.back();
}

void TListOddilu::Remove(const TOddilSestavy* section)
{
    // Fixed sections, and a section not in the list (index -1), are never removed; a removed
    // section is destroyed together with its elements.
    const int i = IndexOf(section);
    if (i >= FixedSectionCount)
        m_sections.erase(m_sections.begin() + i);
}

void TListOddilu::ClearElements()
{
    // Empties every section, fixed and group alike, but keeps the sections themselves;
    // ClearTemplate then removes the group sections through DeleteGroup.
    for (const auto& section : m_sections)
        section->Clear();
}

// ---- groups

TPolSkup* TListSkupin::GetSkupina(int n) const
{
    return n >= 0 && n < Count() ? m_groups[size_t(n)].get() : nullptr;
}

QString TListSkupin::Name(int n) const
{
    // m_names runs parallel to m_groups, and Add and Take change both, so index n names group n.
    return n >= 0 && n < Count() ? m_names.at(n) : QString();
}

// A linear search over the start and end sections; a fixed section gives nullptr.
TPolSkup* TListSkupin::GroupOfSection(const TOddilSestavy* section) const
{
    for (const auto& group : m_groups)
        if (group->StartSection == section || group->EndSection == section)
            return group.get();
    return nullptr;
}

TPolSkup& TListSkupin::Add(std::unique_ptr<TPolSkup> group, const QString& name)
{
    m_groups.push_back(std::move(group));
    m_names << name;
    return *m_groups.back();
}

std::unique_ptr<TPolSkup> TListSkupin::Take(int n)
{
    if (n < 0 || n >= Count())
        return nullptr;
    // Hands ownership of the group to the caller. Its sections stay in the section list, so
    // DeleteGroup removes them separately.
    std::unique_ptr<TPolSkup> group = std::move(m_groups[size_t(n)]);
    m_groups.erase(m_groups.begin() + n);
    m_names.removeAt(n);
    return group;
}

// Counts one more record for every group, outer groups first. A group whose Changed flag is set
// restarts its row at 1 and advances its number, and that number itself restarts at 1 when the
// group just before it also changed. With A and B both changed and B at number 4, A advances while
// B goes to row 1 and number 1; if only B changed, B goes to number 5.
void TListSkupin::CountRecord()
{
    bool outerChanged = false;
    for (const auto& group : m_groups) {
        ++group->RowInGroup;
        if (group->Changed) {
            group->RowInGroup = 1;
            ++group->GroupNumber;
            if (outerChanged)
                group->GroupNumber = 1;
        }
        // Only the group immediately before is looked at, not every outer group.
        outerChanged = group->Changed;
    }
}

// ---- shift points

void TPosuvy::AddPoint(const TSiReportElement* element, int top, int bottom)
{
    // Points stay sorted by Top. A point starting at or below the last point's bottom is appended;
    // one with the Top of an existing point joins it and widens its bottom; any other is inserted
    // before the first point with a greater Top. With points 0..50 and 100..120, adding 100..140
    // turns the second into 100..140, and adding top 60 inserts a new point between them.
    if (m_points.empty() || top >= m_points.back().Bottom) {
        m_points.push_back(TPosuv{{element}, top, bottom});
        return;
    }
    for (auto it = m_points.begin(); it != m_points.end(); ++it) {
        if (it->Top == top) {
            it->Elements.push_back(element);
            it->Bottom = std::max(it->Bottom, bottom);
            return;
        }
    }
    const auto before = std::find_if(m_points.begin(), m_points.end(), [top](const TPosuv& p) { return p.Top > top; });
    m_points.insert(before, TPosuv{{element}, top, bottom});
}

// Band n starts at the bottom of point n - 1; band 0, and any n out of range, start at 0.
int TPosuvy::BandTop(int n) const
{
    if (n <= 0 || n > Count())
        return 0;
    return m_points[size_t(n - 1)].Bottom;
}

// With point bottoms at 100 and 180 in a section 300 high, band 0 is 100 high, band 1 is 80 and
// band 2, the last, is 120. With no points, the whole section is band 0.
int TPosuvy::BandHeight(int n) const
{
    if (m_points.empty())
        return n == 0 ? SectionHeight : 0;
    if (n == 0)
        return m_points[0].Bottom;
    if (n > 0 && n < Count())
        return m_points[size_t(n)].Bottom - m_points[size_t(n - 1)].Bottom;
    if (n == Count())
        return SectionHeight - m_points.back().Bottom;
    return 0;
}

// An element lies in the band of the first point that ends below the element's top, and the last
// band takes elements starting at or below the last point's bottom. An element that belongs to a
// point itself is in no band, because its own point is the first one it ends before and the last
// band starts below it.
bool TPosuvy::IsInBand(const TSiReportElement& element, int n) const
{
    const int count = Count();
    if (n == count && count > 0)
        return element.Top >= m_points.back().Bottom;
    for (int k = 0; k < count; ++k) {
        const TPosuv& point = m_points[size_t(k)];
        if (point.Bottom > element.Top) {
            const bool own = std::find(point.Elements.begin(), point.Elements.end(), &element) != point.Elements.end();
            return k == n && !own;
        }
    }
    return false;
}

// ---- detail list

TTemplateModel* TListDetailu::GetDetail(int n) const
{
    return n >= 0 && n < Count() ? m_details[size_t(n)] : nullptr;
}

void TListDetailu::Add(TTemplateModel* detail)
{
    // Null and already listed details are ignored, so SetMasterSestava can add without checking
    // first.
    if (detail && std::find(m_details.begin(), m_details.end(), detail) == m_details.end())
        m_details.push_back(detail);
}

void TListDetailu::Remove(TTemplateModel* detail)
{
    // Removes every entry of the detail; an unknown detail leaves the list as it was.
    m_details.erase(std::remove(m_details.begin(), m_details.end(), detail), m_details.end());
}

// ---- the model

TTemplateModel::TTemplateModel() = default;

TTemplateModel::~TTemplateModel()
{
    // ClearTemplate deletes the groups and their sections while the model is whole. This model
    // then leaves its master's list, and each detail's back pointer is cleared directly, because
    // SetMasterSestava would change m_details while it is being walked.
    ClearTemplate();
    SetMasterSestava(nullptr);
    for (int i = m_details.Count() - 1; i >= 0; --i)
        m_details.GetDetail(i)->m_master = nullptr;
}

// The base model knows no fields: no index, caption, type or field picture.
int TTemplateModel::FieldIndex(const QString&) const
{
    return -1;
}

QString TTemplateModel::GetFieldCaption(int) const
{
    return QString();
}

int TTemplateModel::GetFieldType(int) const
{
    return 0;
}

bool TTemplateModel::GetFieldPicture(int, TPicture&)
{
    return false;
}

// One line per refusal: the background's first, then each picture element, named by its Identifier
// or, without one, by its position, then the lines of every detail in turn. A detail entry equal
// to this model is skipped so the method does not call itself.
QStringList TTemplateModel::PictureRefusals() const
{
    QStringList lines;
    if (!BackgroundRefusal.isEmpty())
        lines << QStringLiteral("Pozadí předlohy - ") + BackgroundRefusal;
    for (int s = 0; s < m_sections.Count(); ++s) {
        const TOddilSestavy* section = m_sections.GetOddil(s);
        for (int i = 0; section && i < section->GetCount(); ++i) {
            const TSiReportElement* e = section->GetElement(i);
            if (!e || e->PictureRefusal.isEmpty())
                continue;
            const QString element = e->Identifier.trimmed().isEmpty()
                                        ? QStringLiteral("Prvek obrázku (vlevo %1, nahoře %2)").arg(e->Left).arg(e->Top)
                                        : QStringLiteral("Prvek \"%1\"").arg(e->Identifier.trimmed());
            lines << element + QStringLiteral(" - ") + e->PictureRefusal;
        }
    }
    for (int d = 0; d < m_details.Count(); ++d)
        if (const TTemplateModel* detail = m_details.GetDetail(d); detail && detail != this)
            lines << detail->PictureRefusals();
    return lines;
}

bool TTemplateModel::LoadPictureByName(const QString& name, TPicture& picture)
{
    // LoadPictureFile writes its reason into LastPictureRefusal, which callers clear before the
    // call and read afterwards, as LoadBackgroundPicture does.
    return LoadPictureFile(name, picture, &LastPictureRefusal);
}

void TTemplateModel::DoPaintBox(QPainter&, int, int, int) {}

void TTemplateModel::SetMasterSestava(TTemplateModel* master)
{
    // Keeps both sides in step: the old master drops this model and the new one lists it, while
    // nullptr detaches. Setting the same master again does nothing.
    if (m_master == master)
        return;
    if (m_master)
        m_master->m_details.Remove(this);
    m_master = master;
    if (m_master)
        m_master->m_details.Add(this);
}

void TTemplateModel::SetPredloha(const TPredloha& lines)
{
    // Replaces the lines and reads them at once; ParseTemplate lets a refused line's exception
    // through to the caller.
    m_lines = lines;
    ParseTemplate();
}

void TTemplateModel::ClearTemplate()
{
    // Elements go first, then groups from the last down, so each index n still names a group while
    // the list shrinks.
    m_sections.ClearElements();
    for (int n = m_groups.Count() - 1; n >= 0; --n)
        DeleteGroup(n);
}

void TTemplateModel::ResetTemplateSettings()
{
    // A template without an I,1 line keeps this version. VersionMajor above 0 changes how
    // ReadTemplatePaper reads the paper line and lets ApplyPaper set the sheet size.
    VersionMajor = 10;
    VersionMinor = 0;
    VersionBuild = 4;
    Paper = TTemplatePaper();
    PaperRead = false;
    Raster = TTemplateRaster();
    TemplateBackground = TTemplateBackground();
    DisplayUnit = 0;
    // Only the fixed sections are reset, because ClearTemplate has already removed the group
    // sections. Columns and ColumnGap keep their values until an I,3 line sets them.
    for (int i = 0; i < FixedSectionCount; ++i) {
        TOddilSestavy* section = m_sections.GetOddil(i);
        section->Visible = true;
        section->Height = 0;
        section->Options = 0;
    }
}

// Reads strictly: no skipped list is kept, so a line that throws ends the reading and its
// exception reaches the caller, with everything read so far kept.
bool TTemplateModel::ParseTemplate()
{
    ClearTemplate();
    ResetTemplateSettings();
    ReadLines(nullptr);
    return true;
}

// Reads leniently and returns the 1-based numbers, in ascending order, of lines not read: those
// that threw, the cut last line and the lines of unknown tags. It neither clears the template nor
// resets its settings first, and it does not apply the paper.
QList<int> TTemplateModel::ReadReadableLines(const TPredloha& lines)
{
    m_lines = lines;
    QList<qsizetype> skipped;
    ReadLines(&skipped);
    std::sort(skipped.begin(), skipped.end());
    QList<int> numbers;
    for (const qsizetype i : std::as_const(skipped))
        numbers << int(i + 1);
    return numbers;
}

void TTemplateModel::ReadLines(QList<qsizetype>* skipped)
{
    // a file cut in its last line: that line is not read
    m_cutLine = 0;
    const qsizetype last = m_lines.size() - 1;
    // m_cutLine is 1-based, and 0 means no cut line. Only a last line without a line end can be
    // cut, for example one that stops inside a quoted field.
    if (!LastLineEnded && last >= 0 && IsCutLine(m_lines.at(last))) {
        m_cutLine = int(last + 1);
        if (skipped)
            skipped->append(last);
    }
    // one pass sorts the lines by their tag; each part then reads its own lines
    QHash<QString, QList<qsizetype>> byTag;
    QStringList tags;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines.at(i);
        // Empty and one-character lines are neither read nor reported, and neither is the cut
        // line.
        if (line.size() <= 1 || i + 1 == m_cutLine)
            continue;
        QStringView rest(line);
        const QString tag = ReadTemplateField(rest);
        // tags keeps the order in which tags first appear, for reporting unread tags; byTag keeps
        // each tag's line indexes in file order.
        auto it = byTag.find(tag);
        if (it == byTag.end()) {
            it = byTag.insert(tag, {});
            tags << tag;
        }
        it->append(i);
    }
    QSet<QString> read; // the tags of this template's parts
    // Asking for a tag's lines marks the tag as read even when it has none, so only tags that no
    // part asked for count as unknown.
    const auto linesOf = [&byTag, &read](const QString& tag) {
        read.insert(tag);
        return byTag.value(tag);
    };
    const auto restOf = [this](qsizetype i) {
        QStringView rest(m_lines.at(i));
        ReadTemplateField(rest);
        return rest;
    };
    // a refused line ends the reading, or is skipped when skipped lines are kept
    const auto readPart = [skipped](const QList<qsizetype>& part, const auto& reader) {
        // In strict mode the reader's exception leaves ReadLines. In lenient mode every line of
        // the failing part is reported and reading goes on with the next part.
        if (!skipped) {
            reader();
            return;
        }
        try {
            reader();
        } catch (...) {
            skipped->append(part);
        }
    };
    const auto readLine = [&readPart](qsizetype i, const auto& reader) { readPart({i}, reader); };
    const auto readElements = [&](TOddilSestavy& section, const QString& tag) {
        for (const qsizetype k : linesOf(tag))
            readLine(k, [&] { AddElementFromLine(section, m_lines.at(k)); });
    };
    // Info lines go first and in file order. I,4 lines create the groups whose element lines are
    // read below; I,1 must come before I,2 to affect how the paper is read; and I,2 must come
    // before I,3 for the sections to take the paper's columns.
    for (const qsizetype i : linesOf(QStringLiteral("I")))
        readLine(i, [&] { ReadInfoLine(restOf(i)); });
    // The paper is applied only in strict reading, and only when an I,2 line was read for a master
    // report.
    if (PaperRead && !skipped)
        ApplyPaper();
    // Each function is numbered by its position when it is added, so the list is emptied before
    // the function lines are read.
    m_functions.Clear();
    for (const qsizetype i : linesOf(QStringLiteral("F")))
        readLine(i, [&] { ParseFunctionLine(restOf(i)); });
    for (int i = 0; i < FixedSectionCount; ++i) {
        const QString tag = QString::fromLatin1(FixedTags[i]);
        if (IsDetailReport() && (i == snPageHead || i == snPageFoot)) {
            read.insert(tag); // a detail prints no page head or foot
            continue;
        }
        readElements(*m_sections.GetOddil(i), tag);
    }
    QSet<qint32> seen;
    // Groups are matched by the index their I,4 line gave, not by position, so "S3" lines go to
    // the group whose index is 3.
    for (int n = 0; n < m_groups.Count(); ++n) {
        TPolSkup* group = m_groups.GetSkupina(n);
        if (seen.contains(group->Index))
            continue; // a repeated group index: its lines went to the first group
        seen.insert(group->Index);
        readElements(*group->StartSection, QStringLiteral("S%1").arg(group->Index));
        readElements(*group->EndSection, QStringLiteral("U%1").arg(group->Index));
    }
    // Only details already in m_details receive lines. Dn lines for an n past the list are neither
    // read nor reported, because their tag starts with D.
    for (int n = 0; n < m_details.Count(); ++n) {
        TPredloha lines;
        const QList<qsizetype> detailLines = linesOf(QStringLiteral("D%1").arg(n));
        for (const qsizetype k : detailLines) {
            const QString& line = m_lines.at(k);
            // Strips the "Dn," tag; a line with no comma has indexOf -1 and is passed whole.
            lines << line.mid(line.indexOf(QLatin1Char(',')) + 1);
        }
        // A detail's lines form one part: if reading the detail throws, all of its lines are
        // reported.
        readPart(detailLines, [&] { m_details.GetDetail(n)->SetPredloha(lines); });
    }
    // In strict mode the cut last line is reported as ERangeError only after every other line has
    // been read.
    if (!skipped) {
        if (m_cutLine > 0)
            throw ERangeError(); // the rest was read
        return;
    }
    // the lines of no part of this template; a detail's lines are its own
    for (const QString& tag : std::as_const(tags))
        if (!read.contains(tag) && !tag.startsWith(QLatin1Char('D')))
            skipped->append(byTag.value(tag));
}

// Lists at most the first ten line numbers, followed by "..." when there are more: 12 lines give
// the count 12, ten numbers and "...". A cut line, when there is one, is named in an extra clause.
QString SkippedLinesText(const QList<int>& lines, int cutLine)
{
    constexpr int MaxShown = 10;
    QStringList numbers;
    for (int i = 0; i < lines.size() && i < MaxShown; ++i)
        numbers << QString::number(lines.at(i));
    if (lines.size() > MaxShown)
        numbers << QStringLiteral("...");
    QString text = QStringLiteral("počet: %1; řádky %2").arg(lines.size()).arg(numbers.join(QStringLiteral(", ")));
    if (cutLine > 0)
        text += QStringLiteral("; řádek %1 je useknutý, soubor končí uprostřed něj").arg(cutLine);
    return text;
}

void TTemplateModel::ReadInfoLine(QStringView rest)
{
    bool ok = false;
    // A line whose number is unreadable, or not 0 to 7, is ignored.
    const int number = ReadTemplateField(rest).trimmed().toInt(&ok);
    if (!ok)
        return;
    switch (number) {
    case 0: {
        const QString description = ReadTemplateField(rest);
        // An empty description keeps the one already set.
        if (!description.isEmpty())
            Popis = description;
        break;
    }
    case 1:
        VersionMajor = ReadTemplateInt(rest, 0);
        VersionMinor = ReadTemplateInt(rest, 0);
        VersionBuild = ReadTemplateInt(rest, 0);
        break;
    case 2:
        ParsePaper(rest);
        break;
    case 3:
        ParseSectionInfo(rest);
        break;
    case 4: {
        // A group line holds the index and the expression, then the visibility and height of the
        // start section, the same for the end section, and the new-page flag; both heights go
        // through ReadLength.
        const int g = ReadTemplateInt(rest, 0);
        const QString expression = ReadTemplateField(rest);
        const bool startVisible = ReadTemplateBool(rest, false);
        const int startHeight = ReadLength(rest);
        const bool endVisible = ReadTemplateBool(rest, false);
        const int endHeight = ReadLength(rest);
        const bool newPage = ReadTemplateBool(rest, false);
        AddGroup(g, expression, startVisible, startHeight, endVisible, endHeight, newPage);
        break;
    }
    case 5:
        DisplayUnit = ReadTemplateInt(rest, 0);
        break;
    case 6:
        ParseRaster(rest);
        break;
    case 7: {
        // A background line holds three flags, then left, top, width and height, then the picture
        // name; a width or height of 0 later stands for the paper's size in BackgroundRect.
        TTemplateBackground& b = TemplateBackground;
        b.Own = ReadTemplateBool(rest, false);
        b.Print = ReadTemplateBool(rest, false);
        b.Partial = ReadTemplateBool(rest, false);
        const int left = ReadPosition(rest);
        const int top = ReadPosition(rest);
        const int width = ReadLength(rest);
        const int height = ReadLength(rest);
        b.Rect = QRect(left, top, width, height);
        b.PictureName = ReadTemplateField(rest);
        break;
    }
    default:
        break;
    }
}

void TTemplateModel::ParsePaper(QStringView rest)
{
    // a detail report prints on its master's paper: it takes the columns only
    TTemplatePaper paper = Paper;
    // The paper is read into a copy that starts from the current paper.
    ReadTemplatePaper(rest, VersionMajor > 0, paper);
    if (IsDetailReport()) {
        Paper.Columns = paper.Columns;
        Paper.ColumnGap = paper.ColumnGap;
        Paper.Twelfth = paper.Twelfth;
        Paper.Fit();
        return;
    }
    Paper = paper;
    PaperRead = true;
}

// Copies the paper into the print settings (orientation and whether the user may change it, the
// sheet size and the margins); a detail never sets them.
void TTemplateModel::ApplyPaper() const
{
    if (IsDetailReport())
        return;
    report::Orientation = Paper.Orientation;
    OrientationChangeable = Paper.OrientationByUser;
    if (VersionMajor > 0) {
        SheetWidth = Paper.Width;
        SheetHeight = Paper.Height;
    }
    LeftMargin = Paper.LeftMargin;
    RightMargin = Paper.RightMargin;
    TopMargin = Paper.TopMargin;
    BottomMargin = Paper.BottomMargin;
}

void TTemplateModel::ParseSectionInfo(QStringView rest)
{
    // An unreadable index, or one outside the fixed sections, makes the line ignored; group
    // sections take their sizes from I,4 lines.
    const int index = ReadTemplateInt(rest, -1);
    TOddilSestavy* section = index >= 0 && index < FixedSectionCount ? m_sections.GetOddil(index) : nullptr;
    if (!section)
        return;
    section->Visible = ReadTemplateBool(rest, false);
    section->Height = ReadLength(rest);
    section->Options = ReadTemplateInt(rest, 0);
    section->Columns = Paper.Columns;
    section->ColumnGap = Paper.ColumnGap;
}

void TTemplateModel::ParseRaster(QStringView rest)
{
    TTemplateRaster& r = Raster;
    // Only the value 1 turns the character raster on.
    r.CharRaster = ReadTemplateInt(rest, 0) == 1;
    r.RasterX = ReadTemplateInt(rest, 8);
    r.RasterY = ReadTemplateInt(rest, 8);
    if (r.RasterX < 1)
        r.RasterX = 8;
    if (r.RasterY < 1)
        r.RasterY = 8;
    r.LinePitch = ReadTemplateInt(rest, 0);
    r.CharPitch = ReadTemplateInt(rest, 1);
    TDesignerSwitches& switches = DesignerSwitches();
    switches.First = ReadTemplateInt(rest, switches.First);
    switches.Second = ReadTemplateInt(rest, switches.Second);
    // Cell sizes in 1/100 inch: character pitch 1 gives 8.33 (12 per inch), 2 gives 6.0, and any
    // other 10.0. Line pitch 1 gives 25 (4 lines per inch), 2 gives 33.33, and any other 16.67 (6
    // per inch).
    r.CellWidth = r.CharPitch == 1 ? 100.0 / 12 : r.CharPitch == 2 ? 6.0 : 10.0;
    r.CellHeight = r.LinePitch == 1 ? 25.0 : r.LinePitch == 2 ? 100.0 / 3 : 100.0 / 6;
    // With the character raster on, the raster snaps to the rounded cell and overrides the values
    // read: character pitch 1 and line pitch 0 give RasterX 8 and RasterY 17.
    if (r.CharRaster) {
        r.RasterX = int(std::lround(r.CellWidth));
        r.RasterY = int(std::lround(r.CellHeight));
    }
}

void TTemplateModel::ParseFunctionLine(QStringView rest)
{
    auto function = std::make_unique<TRadekFunkce>(m_functions.Count());
    function->SetDefinition(ReadFunctionDefinition(rest, function->GetDefinition()));
    m_functions.Add(std::move(function));
}

TFunctionDefinition ReadFunctionDefinition(QStringView rest, TFunctionDefinition d)
{
    ReadTemplateField(rest); // the writer's running number
    d.Name = ReadTemplateField(rest);
    d.Description = ReadTemplateField(rest);
    d.ValueType = ReadTemplateInt(rest, 0);
    d.InitialValue = ReadTemplateField(rest);
    d.ResetAt = ReadTemplateInt(rest, 0);
    d.Expression = ReadTemplateField(rest);
    d.Aggregation = ReadTemplateInt(rest, 0);
    // Missing numeric fields default to precision 15, 2 decimals and number format 2; a format
    // outside 0..4 also becomes 2.
    d.Precision = ReadTemplateInt(rest, 15);
    d.Decimals = ReadTemplateInt(rest, 2);
    d.NumberFormat = ReadTemplateInt(rest, 2);
    if (d.NumberFormat < 0 || d.NumberFormat > 4)
        d.NumberFormat = 2;
    return d;
}

TSiReportElement& TTemplateModel::AddElementFromLine(TOddilSestavy& section, const QString& line)
{
    // The element keeps this model as its owner for fields, parameters and pictures. If
    // LoadFromLine throws, for example ERangeError, the element is not added.
    auto element = std::make_unique<TSiReportElement>(this);
    element->LoadFromLine(line);
    return section.AddElement(std::move(element));
}

TPolSkup& TTemplateModel::AddGroup(int g, const QString& expression, bool startVisible, int startHeight,
                                   bool endVisible, int endHeight, bool newPage)
{
    auto group = std::make_unique<TPolSkup>();
    group->Expression = FieldNameToReference(expression);
    group->Index = g;
    group->NewPage = newPage;
    // Numbered by position, so that a hand-written index never collides
    // with the fixed sections.
    const int position = m_groups.Count();
    // The first group's start and end sections are snFirstGroup and snFirstGroup + 1, and the
    // second group's are snFirstGroup + 2 and + 3.
    auto start = std::make_unique<TOddilSestavy>(snFirstGroup + 2 * position);
    start->Height = std::max(startHeight, 0);
    start->Visible = startVisible;
    start->GroupValue = GroupSectionValue;
    auto end = std::make_unique<TOddilSestavy>(snFirstGroup + 2 * position + 1);
    end->Height = std::max(endHeight, 0);
    end->Visible = endVisible;
    end->GroupValue = GroupSectionValue;
    group->StartSection = &m_sections.Add(std::move(start));
    group->EndSection = &m_sections.Add(std::move(end));
    // The display name counts from 1, so the first group is "Skupina 1".
    return m_groups.Add(std::move(group), QStringLiteral("Skupina %1").arg(position + 1));
}

void TTemplateModel::DeleteGroup(int n)
{
    std::unique_ptr<TPolSkup> group = m_groups.Take(n);
    if (!group)
        return;
    // Both sections leave the section list and are destroyed together with their elements; Remove
    // refuses fixed sections, so only group sections go.
    m_sections.Remove(group->EndSection);
    m_sections.Remove(group->StartSection);
}

void TTemplateModel::DeleteFunction(int i)
{
    const int count = m_functions.Count();
    if (i < 0 || i >= count)
        return;
    // Removing function i shifts every later function down by one, so each reference is
    // renumbered. Conditions, texts and group expressions go through RenumberFunctionReferences
    // with i + 1 and the old count, and function elements are renumbered directly.
    m_functions.DeleteFunkce(i);
    for (int s = 0; s < m_sections.Count(); ++s) {
        const TOddilSestavy* section = m_sections.GetOddil(s);
        for (int e = 0; e < section->GetCount(); ++e) {
            TSiReportElement* element = section->GetElement(e);
            RenumberText(element->Condition, i + 1, count);
            RenumberText(element->Text, i + 1, count);
            if (element->Kind != ekFunction)
                continue;
            if (!element->SourceName.isEmpty()) {
                // An element given by name is looked up again by that name, and a negative result
                // becomes 0. Otherwise, removing function 2 of 5 turns source 4 into 3 and source
                // 2 into -1, and leaves 0 and 1 as they are.
                element->Source = std::max(m_functions.IndexOfName(element->SourceName), 0);
            } else if (element->Source == i) {
                element->Source = -1; // the removed function: prints nothing
            } else if (element->Source > i) {
                --element->Source;
            }
        }
    }
    for (int n = 0; n < m_groups.Count(); ++n)
        RenumberText(m_groups.GetSkupina(n)->Expression, i + 1, count);
}

// Gives the tag that this section's element lines are written with. Group sections are tagged with
// the group's position n, the same index WriteTemplate gives that group's I,4 line; a section not
// in the list gives an empty tag.
QString TTemplateModel::SectionTag(const TOddilSestavy* section) const
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return QString();
    if (index < FixedSectionCount)
        return QString::fromLatin1(FixedTags[index]);
    for (int n = 0; n < m_groups.Count(); ++n) {
        const TPolSkup* group = m_groups.GetSkupina(n);
        if (group->StartSection == section)
            return QStringLiteral("S%1").arg(n);
        if (group->EndSection == section)
            return QStringLiteral("U%1").arg(n);
    }
    return QString();
}

void TTemplateModel::WriteTemplate(TPredloha& lines) const
{
    // Lines come out in the order ReadLines reads the parts: description, version, paper, one I,3
    // line per fixed section, one I,4 line per group, display unit, raster, background, functions,
    // elements and detail lines.
    lines.clear();
    lines << QStringLiteral("I,0,") + QuotedTemplateField(Popis);
    // The version line is a fixed text; the model's version fields are not written.
    lines << QStringLiteral("I,1,10,52,4");
    lines << TemplatePaperLine(Paper);
    for (int i = 0; i < FixedSectionCount; ++i) {
        const TOddilSestavy* s = m_sections.GetOddil(i);
        lines << QStringLiteral("I,3,%1,%2,%3,%4").arg(i).arg(Bool01(s->Visible)).arg(s->Height).arg(s->Options);
    }
    for (int n = 0; n < m_groups.Count(); ++n) {
        const TPolSkup* g = m_groups.GetSkupina(n);
        // A group's index is written as its position, so groups read back in their list order,
        // whatever index they had when read.
        lines << QStringLiteral("I,4,%1,").arg(n) + QuotedTemplateField(g->Expression)
                     + QStringLiteral(",%1,%2,%3,%4,%5")
                           .arg(Bool01(g->StartSection->Visible))
                           .arg(g->StartSection->Height)
                           .arg(Bool01(g->EndSection->Visible))
                           .arg(g->EndSection->Height)
                           .arg(Bool01(g->NewPage));
    }
    lines << QStringLiteral("I,5,%1").arg(DisplayUnit);
    const TTemplateRaster& r = Raster;
    lines << QStringLiteral("I,6,%1,%2,%3,%4,%5,%6,%7")
                 .arg(Bool01(r.CharRaster))
                 .arg(r.RasterX)
                 .arg(r.RasterY)
                 .arg(r.LinePitch)
                 .arg(r.CharPitch)
                 .arg(DesignerSwitches().First)
                 .arg(DesignerSwitches().Second);
    const TTemplateBackground& b = TemplateBackground;
    // The picture name goes through TemplateNameField and is quoted only when needed, while the
    // other name fields use QuotedTemplateField.
    lines << QStringLiteral("I,7,%1,%2,%3,%4,%5,%6,%7,")
                     .arg(Bool01(b.Own))
                     .arg(Bool01(b.Print))
                     .arg(Bool01(b.Partial))
                     .arg(b.Rect.left())
                     .arg(b.Rect.top())
                     .arg(b.Rect.width())
                     .arg(b.Rect.height())
                 + TemplateNameField(b.PictureName);
    for (int i = 0; i < m_functions.Count(); ++i) {
        const TFunctionDefinition& d = m_functions.GetFunkce(i)->GetDefinition();
        // The running number i is written only so that the reader can skip it.
        lines << QStringLiteral("F,%1,").arg(i) + QuotedTemplateField(d.Name) + QLatin1Char(',')
                     + QuotedTemplateField(d.Description) + QStringLiteral(",%1,").arg(d.ValueType)
                     + QuotedTemplateField(d.InitialValue) + QStringLiteral(",%1,").arg(d.ResetAt)
                     + QuotedTemplateField(d.Expression)
                     + QStringLiteral(",%1,%2,%3,%4")
                           .arg(d.Aggregation)
                           .arg(d.Precision)
                           .arg(d.Decimals)
                           .arg(d.NumberFormat);
    }
    auto writeSection = [&](const TOddilSestavy* section) {
        const QString tag = SectionTag(section);
        for (int e = 0; e < section->GetCount(); ++e)
            lines << section->GetElement(e)->SaveToLine(tag);
    };
    for (int i = 0; i < FixedSectionCount; ++i)
        writeSection(m_sections.GetOddil(i));
    for (int n = 0; n < m_groups.Count(); ++n) {
        writeSection(m_groups.GetSkupina(n)->StartSection);
        writeSection(m_groups.GetSkupina(n)->EndSection);
    }
    for (int n = 0; n < m_details.Count(); ++n) {
        TPredloha detailLines;
        // Each detail writes its own complete template, and each of its lines gets the prefix
        // "Dn," with the detail's position n, which ReadLines strips again.
        m_details.GetDetail(n)->WriteTemplate(detailLines);
        for (const QString& line : std::as_const(detailLines))
            lines << QStringLiteral("D%1,").arg(n) + line;
    }
}

QRect TTemplateModel::BackgroundRect() const
{
    const QRect& r = TemplateBackground.Rect;
    // A width or height of 0 or less stands for the paper's width or height, so a rect of 10, 10,
    // 0, 0 covers the paper size starting at 10, 10.
    return QRect(r.left(), r.top(), r.width() > 0 ? r.width() : Paper.PaperWidth(),
                 r.height() > 0 ? r.height() : Paper.PaperHeight());
}

void TTemplateModel::LoadBackgroundPicture()
{
    // A template with its own background uses its own picture name; otherwise the model's
    // Background name is used.
    const QString name = TemplateBackground.Own ? TemplateBackground.PictureName : Background;
    BackgroundRefusal.clear();
    if (name.isEmpty()) {
        BackgroundPicture.reset();
        return;
    }
    TPicture picture;
    LastPictureRefusal.clear();
    // A failed load still stores an empty picture, so BackgroundPicture is set after any attempt
    // with a name and is reset only when there is no name.
    if (LoadPictureByName(name, picture))
        BackgroundPicture = std::move(picture);
    else
        BackgroundPicture.emplace();
    if (!LastPictureRefusal.isEmpty())
        BackgroundRefusal = PictureRefusalText(name, LastPictureRefusal);
}

// ---- template files

bool TemplateFromBytes(const QByteArray& bytes, TPredloha& lines)
{
    // A line ends at CR, LF or CR LF, and a CR LF pair ends one line, not two. "a\r\nb\n\nc" gives
    // "a", "b", "" and "c" and returns false, since the text does not end with a line end; empty
    // bytes give no lines and true.
    lines.clear();
    const QString text = base::FromCp1250(bytes);
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        lines << text.mid(start, end - start);
        if (end < size && text[end] == QLatin1Char('\r') && end + 1 < size && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    // The result is what ReadLines uses as LastLineEnded: only a last line without a line end may
    // be cut.
    return size == 0 || text[size - 1] == QLatin1Char('\r') || text[size - 1] == QLatin1Char('\n');
}

bool TemplateToBytes(const TPredloha& lines, QByteArray& bytes, QString* error)
{
    bytes.clear();
    // Every line, the last one too, ends with CR LF, so a written file always reads back with its
    // last line ended.
    for (int i = 0; i < lines.size(); ++i) {
        bool ok = true;
        const QByteArray line = base::ToCp1250(lines.at(i), &ok);
        // The first line that cannot be encoded stops the conversion. The error names that line by
        // its 1-based number, and bytes holds only the lines before it.
        if (!ok) {
            if (error)
                *error = QStringLiteral("Řádek %1 předlohy obsahuje znak, který nelze uložit v kódování Windows-1250.")
                             .arg(i + 1);
            return false;
        }
        bytes += line;
        bytes += "\r\n";
    }
    return true;
}

bool LoadTemplateFile(const QString& fileName, TPredloha& lines, QString* error, bool* missing, bool* lastLineEnded,
                      int* code)
{
    if (missing)
        *missing = false;
    // a file any user of the group may place: by the link rule, a regular file of a bounded size
    QByteArray bytes;
    QString reason;
    // A missing file and a refused one both fail with a message naming the file; a missing file
    // also sets *missing and uses the system's file-not-found text as the reason.
    switch (platform::ReadPlacedFile(platform::ResolvePath(fileName), TemplateFileMaxBytes, bytes, &reason, code)) {
    case platform::TPlacedRead::Read: break;
    case platform::TPlacedRead::Missing:
        reason = platform::SystemErrorText(platform::ErrFileNotFound);
        if (missing)
            *missing = true;
        [[fallthrough]];
    case platform::TPlacedRead::Refused:
        if (error)
            *error = QStringLiteral("Předlohu %1 nelze otevřít: %2").arg(fileName, reason);
        return false;
    }
    const bool ended = TemplateFromBytes(bytes, lines);
    if (lastLineEnded)
        *lastLineEnded = ended;
    return true;
}

bool SaveTemplateFile(const QString& fileName, const TPredloha& lines, QString* error)
{
    QByteArray bytes;
    // Encoding comes first, so a line that cannot be encoded leaves the file untouched.
    if (!TemplateToBytes(lines, bytes, error))
        return false;
    QString reason;
    // WriteReplacing gets a writer that succeeds only when every byte was written.
    const bool written = base::WriteReplacing(
        fileName, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); }, &reason);
    if (!written && error)
        *error = QStringLiteral("Předlohu %1 nelze uložit: %2").arg(fileName, reason);
    return written;
}

} // namespace report
