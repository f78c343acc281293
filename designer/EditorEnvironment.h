// The designer's environment: raster, confirmations, undo depth, rulers,
// the display unit and what new elements start with. One record for the
// whole process, kept in the report's settings file (sections
// "EditorSestav" and "Oddily").
#pragma once

#include <QString>

namespace designer {

struct TEditorEnvironment
{
    // Not in the file: every load starts at zoom step 6 (100 %).
    int ZoomIndex = 6;
    int RastrX = 8; // display unit
    int RastrY = 8;
    bool RastrZobrazovat = true;
    bool RastrZarovnavat = true;
    bool MazaniJedne = false;
    bool MazaniVice = true;
    bool PosunMimo = false;
    int PocetUndo = 10;
    bool UndoSave = false;
    bool ShowTree = false;
    bool ShowRulesLR = false;
    bool ShowRulesTB = false;
    bool TrackingH = false;
    bool TrackingV = false;
    int UseUnits = 0;
    bool SledPodle = false;
    bool PopisyPol = false;
    bool PismaAbec = false;
    int ImplSirka = 200; // 1/100 inch
    int ImplVyska = 20;
    int ImplZarovnani = 0;
    int ImplZarovnaniCi = 1;
    int ImplBarvaFontu = 0;
    int ImplVyskaFontu = 10; // points
    QString ImplNazevFontu = QStringLiteral("Arial");
    int ImplStylFontu = 0;
    int ImplSkriptFontu = 1;
    // Not in the file: the factor of ZoomIndex.
    float ZoomX = 1.0f;
    float ZoomY = 1.0f;
};

// The process-wide record.
TEditorEnvironment& EditorEnvironment();

// The largest undo depth and element size the file may set.
constexpr int MaxUndoDepth = 1000;
constexpr int MaxLength = 100000;

// Reads the file named like a report's settings file (a name without a
// folder lives in the user's configuration folder) into the record. Missing
// keys and values outside their range take the defaults; the zoom starts at
// step 6 whatever the file holds.
void ReadEditorEnvironment(TEditorEnvironment& env, const QString& iniFileName);
// Writes the record; false after a box that says why it could not be
// written (the record stays as it is).
bool WriteEditorEnvironment(const TEditorEnvironment& env, const QString& iniFileName);

} // namespace designer
