/*
 * Maps element kinds, sources and palette tags to cursor and image indexes, readable captions and
 * section letters for the designer palette. It also builds the text line of a newly placed element
 * from the editor defaults and keeps function references consistent when a function is deleted or
 * references switch to names. Lookups fall back to numeric text or 0 when the report is null or an
 * index is out of range. DeleteDesignFunction and ReferByName both walk sections from 0 until
 * Section returns null and rewrite element sources with SetSourceName.
 */
#include "designer/Palette.h"

#include "designer/DesignDocument.h"
#include "designer/DesignSurface.h"
#include "designer/EditorEnvironment.h"
#include "report/run/SestTyp.h"
#include "report/template/SestModel.h"

#include <QSet>

#include <algorithm>

namespace designer {

namespace {

// The field width is clamped to this bound before NewElementLine multiplies it by the font height.
constexpr int MaxFieldWidth = 10000; // display characters, bounded before it is multiplied

// Returns the caption when captions are shown, otherwise the field name; the caller must pass a
// valid field of a non-null report.
QString FieldText(const report::TSestavaTyp* report, int field, bool captions)
{
    return captions ? report->GetFieldCaption(field) : report->GetFieldName(field);
}

} // namespace

const QStringList& PalettePages()
{
    static const QStringList pages = {QStringLiteral("Datové prvky"), QStringLiteral("Proměnné"),
                                      QStringLiteral("Funkce"), QStringLiteral("Grafické prvky"),
                                      QStringLiteral("Detaily")};
    return pages;
}

// Each entry starts with its page index in PalettePages. Variable tags are TagVariable plus an
// offset of 0 to 6.
const QList<TPaletteTool>& PaletteTools()
{
    static const QList<TPaletteTool> tools = {
        {0, "ActionDb", "Prvek databáze", TagField, 1},
        {0, "ActionLb", "Popis prvku databáze", TagCaption, 2},
        {0, "ActionPar", "Parametr sestavy", TagParameter, 3},
        {1, "ActionDate", "Datum tisku", TagVariable + 0, 5},
        {1, "ActionTime", "Čas tisku", TagVariable + 1, 6},
        {1, "ActionRadek", "Pořadové číslo řádku", TagVariable + 2, 7},
        {1, "ActionStr", "Pořadové číslo strany", TagVariable + 3, 8},
        {1, "ActionStrCelk", "Celkový počet stran", TagVariable + 4, 9},
        {1, "ActionRadSk", "Číslo řádku ve skupině", TagVariable + 5, 10},
        {1, "ActionSkCis", "Pořadové číslo skupiny", TagVariable + 6, 11},
        {2, "ActionFn", "Uživatelská funkce", TagFunction, 4},
        {3, "ActionGrText", "Grafický text", 1, 12},
        {3, "ActionGrCara", "Úsečka", 2, 13},
        {3, "ActionGrRect", "Obdélník", 3, 14},
        {3, "ActionRoRect", "Zaoblený obdélník", 4, 15},
        {3, "ActionElip", "Elipsa", 5, 16},
        {3, "ActionObr", "Obrázek", 6, 17},
        {3, "ActionBarc", "Čárový kód", 7, 18},
        {3, "ActionPaintB", "Kreslicí plocha", 8, 19},
        {4, "ActionDetail", "Detail sestavy", TagDetail, 20},
    };
    return tools;
}

int PaletteCursor(int tag)
{
    int kind = 0, source = 0;
    // The tag is first split into kind and source; unknown kinds get cursor 0.
    PaletteTagToKind(tag, kind, source);
    switch (kind) {
    case report::ekText: return 13;
    case report::ekField: return 2;
    case report::ekFieldCaption: return 3;
    case report::ekParameter: return 4;
    case report::ekVariable:
        // Sources up to 4 get cursors 6 to 10 in order. Higher sources alternate between 11 for
        // odd and 12 for even.
        if (source <= 4)
            return 6 + source;
        return source % 2 ? 11 : 12;
    case report::ekFunction: return 5;
    case report::ekLine: return 14;
    case report::ekRectangle: return 15;
    case report::ekRoundRect: return 16;
    case report::ekEllipse: return 17;
    case report::ekPicture: return 18;
    case report::ekBarcode: return 19;
    case report::ekPaintBox: return 20;
    case report::ekDetail: return 21;
    default: return 0;
    }
}

QString ElementSourceText(const report::TSestavaTyp* report, const report::TTemplateModel& design, int kind,
                          int source, bool captions)
{
    // A null report counts as having no fields, parameters or details, so every source of those
    // kinds prints as a number.
    const int fields = report ? report->FieldCount() : 0;
    const int parameters = report ? int(report->Parametry.size()) : 0;
    const int details = report ? report->Detaily().Count() : 0;
    const bool field = source >= 0 && source < fields;
    switch (kind) {
    case report::ekText: return QStringLiteral("Grafický text");
    case report::ekField:
        return QStringLiteral("Položka ") + (field ? FieldText(report, source, captions) : QString::number(source));
    case report::ekFieldCaption:
        return QStringLiteral("Popis položky ")
               + (field ? FieldText(report, source, captions) : QString::number(source));
    case report::ekParameter:
        return QStringLiteral("Parametr ")
               + (source >= 0 && source < parameters ? report->GetParameterCaption(source) : QString::number(source));
    case report::ekVariable: {
        static const char* const names[] = {"Datum tisku", "Čas tisku", "Pořadové číslo řádku", "Číslo strany",
                                            "Celkový počet stran"};
        // Sources above 4 alternate between a group row number for odd and a group number for
        // even, with (source - 3) / 2 as the index. So 5 gives "Číslo řádku ve skupině 1", 6 gives
        // "Číslo skupiny 1" and 7 gives the row number for 2.
        if (source >= 0 && source <= 4)
            return QString::fromUtf8(names[source]);
        if (source < 0)
            return QStringLiteral("Proměnná ") + QString::number(source);
        return (source % 2 ? QStringLiteral("Číslo řádku ve skupině %1") : QStringLiteral("Číslo skupiny %1"))
            .arg((source - 3) / 2);
    }
    case report::ekFunction:
        // Function captions come from the template's own function list, not from the report.
        if (source >= 0 && source < design.Funkce().Count())
            return design.Funkce().GetCaption(source);
        return QStringLiteral("Funkce ") + QString::number(source);
    case report::ekLine: return QStringLiteral("Úsečka");
    case report::ekRectangle: return QStringLiteral("Rámeček");
    case report::ekRoundRect: return QStringLiteral("Zaoblený rámeček");
    case report::ekEllipse: return QStringLiteral("Elipsa");
    case report::ekPicture: return QStringLiteral("Obrázek");
    case report::ekBarcode: return QStringLiteral("Čárový kód");
    case report::ekPaintBox: return QStringLiteral("Kreslicí plocha");
    case report::ekDetail:
        // Details are shown numbered from 1, so source 2 gives "Detail 3: " followed by its
        // description, or nothing after the colon when GetDetail returns null.
        if (source >= 0 && source < details) {
            const report::TTemplateModel* detail = report->Detaily().GetDetail(source);
            return QStringLiteral("Detail %1: %2").arg(source + 1).arg(detail ? detail->Popis : QString());
        }
        return QStringLiteral("Detail ") + QString::number(source + 1);
    default: return QStringLiteral("Neznamy");
    }
}

int ElementImage(int kind, int source)
{
    switch (kind) {
    case report::ekText: return 12;
    case report::ekField: return 1;
    case report::ekFieldCaption: return 2;
    case report::ekParameter: return 3;
    case report::ekVariable:
        // As with the cursors, sources up to 4 get images 5 to 9, and higher sources alternate
        // between 10 and 11.
        if (source >= 0 && source <= 4)
            return 5 + source;
        return source % 2 ? 10 : 11;
    case report::ekFunction: return 4;
    case report::ekDetail: return 20;
    default:
        // The kinds from ekLine to ekPaintBox are contiguous, so the image follows the kind's
        // offset from 13.
        if (kind >= report::ekLine && kind <= report::ekPaintBox)
            return 13 + kind - report::ekLine;
        return 0;
    }
}

QString SectionLetterOf(int sectionIndex)
{
    static const QString letters = QStringLiteral("ZHTKPSU");
    // Indexes 0 to 4 map to Z, H, T, K and P. Higher indexes alternate between S for odd and U for
    // even, so 5 gives S and 6 gives U.
    if (sectionIndex >= 0 && sectionIndex <= 4)
        return letters.mid(sectionIndex, 1);
    return sectionIndex % 2 ? QStringLiteral("S") : QStringLiteral("U");
}

QString NewElementLine(const TNewElement& element, const TEditorEnvironment& env, const report::TSestavaTyp* report,
                       const report::TTemplateModel& design)
{
    int left = element.X;
    int width = env.ImplSirka;
    const int height = env.ImplVyska;
    // These are font size, colour, style, alignment, a value fixed at 0 and script, in the order
    // they are written after the font name.
    int numbers[6] = {env.ImplVyskaFontu, env.ImplBarvaFontu, env.ImplStylFontu, env.ImplZarovnani, 0,
                      env.ImplSkriptFontu};
    QString source = QString::number(element.Source);
    const int printable = std::max(element.PrintableWidth, 1);
    switch (element.Kind) {
    case report::ekField:
    case report::ekFieldCaption: {
        const bool known = report && element.Source >= 0 && element.Source < report->FieldCount();
        // The product is computed in 64 bits, then capped at half the printable width and kept at
        // least 3. A 10-character field with font height 12 gives 10·12·3/4 = 90, and with
        // printable width 500 the cap is 250, so the width is 90.
        const qint64 chars = known ? std::clamp(report->GetFieldWidth(element.Source), 0, MaxFieldWidth) : 0;
        const qint64 wide = chars * std::clamp(env.ImplVyskaFontu, 0, MaxFieldWidth) * 3 / 4;
        width = int(std::max<qint64>(std::min<qint64>(wide, printable / 2), 3));
        // Fields take the report's alignment without the 0x80 bit; unknown fields align to 0.
        numbers[3] = known ? (report->GetFieldAlignment(element.Source) & 0x7f) : 0;
        // The source switches to the field name only when the environment asks for by-name
        // references and the name can be followed.
        if (known && env.SledPodle && CanFollowByName(report->GetFieldName(element.Source)))
            source = report->GetFieldName(element.Source);
        break;
    }
    case report::ekVariable:
        // Sources 0 and 1 get room for five element heights, the others three, never wider than
        // the default width.
        width = std::min(env.ImplSirka, (element.Source <= 1 ? 5 : 3) * env.ImplVyska);
        numbers[3] = env.ImplZarovnaniCi;
        break;
    case report::ekFunction: {
        const report::TRadekFunkce* function = design.Funkce().GetFunkce(element.Source);
        // Only functions whose definition yields a number take the alternative alignment used for
        // variables.
        if (function && function->GetDefinition().ValueType == report::fvNumber)
            numbers[3] = env.ImplZarovnaniCi;
        if (function && env.SledPodle && CanFollowByName(function->Name()))
            source = function->Name();
        break;
    }
    case report::ekLine:
    case report::ekRectangle:
    case report::ekRoundRect:
    case report::ekEllipse:
        // Shapes replace the font defaults with fixed values in the first, third, fifth and sixth
        // numeric slots.
        numbers[0] = 1;
        numbers[2] = 0;
        numbers[4] = 15;
        numbers[5] = 0;
        break;
    case report::ekPicture:
        numbers[3] = 0;
        numbers[4] = 0;
        break;
    case report::ekDetail:
        // A detail always starts at 0 and spans the whole printable width, whatever the drop
        // position.
        width = printable;
        left = 0;
        numbers[3] = 0;
        break;
    default: break;
    }
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14")
        .arg(SectionLetterOf(element.SectionIndex))
        .arg(element.Kind)
        .arg(source)
        .arg(left)
        .arg(element.Y)
        .arg(width)
        .arg(height)
        .arg(env.ImplNazevFontu)
        .arg(numbers[0])
        .arg(numbers[1])
        .arg(numbers[2])
        .arg(numbers[3])
        .arg(numbers[4])
        .arg(numbers[5]);
}

void DeleteDesignFunction(TDesignDocument& doc, int n)
{
    report::TTemplateModel& model = doc.Model();
    // Out-of-range indexes are ignored.
    if (n < 0 || n >= model.Funkce().Count())
        return;
    // an element of the removed function no longer follows its name: it
    // keeps -1 and prints nothing instead of taking another function
    for (int s = 0; doc.Section(s); ++s) {
        report::TOddilSestavy* section = doc.Section(s);
        for (int e = 0; e < section->GetCount(); ++e) {
            report::TSiReportElement* element = section->GetElement(e);
            if (element->Kind == report::ekFunction && element->Source == n)
                element->SetSourceName(QString());
        }
    }
    // The elements are cleared first, while their sources still match the function indexes from
    // before the deletion.
    model.DeleteFunction(n);
}

bool ReferByName(TDesignDocument& doc)
{
    report::TTemplateModel& model = doc.Model();
    const report::TListFunkci& functions = model.Funkce();
    QSet<QString> names;
    bool followable = true;
    for (int i = 0; i < functions.Count(); ++i) {
        // Names are compared upper-cased, so "Suma" and "SUMA" count as one name.
        names.insert(functions.GetFunkce(i)->Name().toUpper());
        followable = followable && CanFollowByName(functions.GetFunkce(i)->Name());
    }
    // For example, with "Suma" and "SUMA" the set holds 1 name against a count of 2, so the
    // functions are not distinct, function elements keep their numbers and the call returns false.
    const bool distinct = names.size() == functions.Count();
    const report::TSestavaTyp* report = doc.Report();
    for (int s = 0; doc.Section(s); ++s) {
        report::TOddilSestavy* section = doc.Section(s);
        for (int e = 0; e < section->GetCount(); ++e) {
            report::TSiReportElement* element = section->GetElement(e);
            const int source = element->Source;
            // Field and caption elements get their name whenever CanFollowByName accepts it,
            // whatever the state of the functions.
            if ((element->Kind == report::ekField || element->Kind == report::ekFieldCaption) && report
                && source >= 0 && source < report->FieldCount()) {
                const QString name = report->GetFieldName(source);
                if (CanFollowByName(name))
                    element->SetSourceName(name);
            } else if (element->Kind == report::ekFunction && distinct && followable && source >= 0
                       && source < functions.Count()) {
                element->SetSourceName(functions.GetFunkce(source)->Name());
            }
        }
    }
    return distinct;
}

} // namespace designer
