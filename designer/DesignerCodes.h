// The codes of the two entries through which the design surface's controls
// talk to the designer window (TFormSestE::DesignerCommand and
// TFormSestE::DesignerNotice). The numbers are the window's interface and
// stay as they are; any other code does nothing and gives 0.
#pragma once

namespace designer {

// DesignerCommand(code, control): the result is 0 unless a code says otherwise.
enum TDesignerCommand : int {
    dcSelectionTool = 4,    // back to the selection tool
    dcFocus = 5,            // the control becomes the focused one
    dcFocusedControl = 6,   // result: the focused control (0 = none)
    dcDeselect = 7,         // the control leaves the selection
    dcSelect = 8,           // the control joins the selection
    dcEditElement = 12,     // the element dialog of the focused control
    dcToolInUse = 16,       // result: -1 while a paste is pending, else the tool's palette tag (0 selection)
    dcSelectedCount = 17,   // result: the number of selected controls
    dcNextSource = 20,      // the next item of the tool's source combo
    dcSelectionChanging = 21, // announces a change of the selection; nothing to do
};

// DesignerNotice(code, a, b): the result is 0 unless a code says otherwise.
enum TDesignerNotice : int {
    dnPosition = 1,          // a, b: left and top (1/100 inch) into the position edits
    dnSize = 2,              // a, b: width and height into the size edits
    dnMoveOthers = 9,        // a, b: the other selected controls move by dx, dy
    dnRecordChange = 10,     // a: the change kind to record
    dnSectionSettings = 11,  // a: the section whose settings open
    dnMousePosition = 13,    // a, b: the mouse in 1/100 inch; -1 = none
    dnSectionHeight = 14,    // a: the section whose height was dragged
    dnSave = 19,             // result: 0 when saved, else 5 (a detail's designer asks its master's)
    dnSectionUnderMouse = 22, // a: the section under the mouse (-1 none)
    dnCreateElement = 128,   // + the section's IndexOdd; a, b: where the tool in use acts
    dnCreateElementLast = 2127,
};

// The notice that acts with the tool in use at a place of section `indexOdd`.
constexpr int CreateElementNotice(int indexOdd)
{
    return dnCreateElement + indexOdd;
}

} // namespace designer
