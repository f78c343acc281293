// The element palette's logic without widgets: what a tool tag inserts,
// the cursor it shows, the text that names an element's source, the line a
// new element gets, and the user-function and follow-by-name edits of the
// design.
#pragma once

#include <QString>
#include <QStringList>

namespace report {
class TSestavaTyp;
class TTemplateModel;
class TOddilSestavy;
} // namespace report

namespace designer {

class TDesignDocument;
struct TEditorEnvironment;

// Tool tags: 0 the selection tool, 1-8 graphic elements, then data groups
// of 2000 (fields, captions, parameters, variables, functions, details).
constexpr int TagField = 2000;
constexpr int TagCaption = 4000;
constexpr int TagParameter = 6000;
constexpr int TagVariable = 8000;
constexpr int TagFunction = 10000;
constexpr int TagDetail = 12000;

// One palette tool: its action name, hint, tag and image index.
struct TPaletteTool
{
    int Page;
    const char* Name;
    const char* Hint;
    int Tag;
    int Image;
};

// The palette's pages in order and their tools.
const QStringList& PalettePages();
const QList<TPaletteTool>& PaletteTools();

// The cursor number (1-22) shown for a tool tag (its kind and source by
// PaletteTagToKind); 0 for the arrow.
int PaletteCursor(int tag);

// The text naming an element's source; a source outside its list gives
// the kind's word and the number.
QString ElementSourceText(const report::TSestavaTyp* report, const report::TTemplateModel& design, int kind,
                          int source, bool captions);

// The element tree's image of an element of that kind and source.
int ElementImage(int kind, int source);

// What CreateElementAt knows when it writes a new element's line.
struct TNewElement
{
    int SectionIndex = 0; // IndexOdd of the section panel
    int Kind = 0;
    int Source = 0;
    int X = 0;
    int Y = 0;
    int PrintableWidth = 1;
};

// The section letter of a section panel: "Z", "H", "T", "K", "P", "S" for
// a group start, "U" for a group end.
QString SectionLetterOf(int sectionIndex);

// The element line of a new element, with the environment's defaults and
// the kind's differences.
QString NewElementLine(const TNewElement& element, const TEditorEnvironment& env, const report::TSestavaTyp* report,
                       const report::TTemplateModel& design);

// Removes user function n from the design; element sources above n and the
// references in functions, conditions, texts and group expressions move
// down, an element of the removed function keeps -1 and prints nothing.
void DeleteDesignFunction(TDesignDocument& doc, int n);

// Field and caption elements follow their field by name, function elements
// their function when the function names are distinct and can be followed
// by name. False when the function names are not distinct.
bool ReferByName(TDesignDocument& doc);

} // namespace designer
