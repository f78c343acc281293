/*
 * Loads and saves the report designer's settings record from a settings file in two sections, one
 * for the editor and one for new elements' defaults. ReadEditorEnvironment starts from a
 * default-built record and reads each key with that default as its fallback. Integer keys are
 * checked against a range, and a value out of range takes a fallback. If the read throws, every
 * field is reset to the defaults. The zoom is never read from the file and is always reset after
 * loading. WriteEditorEnvironment writes the same keys, except the zoom, in one batch and reports
 * a failure in a message box.
 */
#include "designer/EditorEnvironment.h"

#include "designer/DesignerBox.h"
#include "platform/RUiService.h"
#include "report/expr/ZoomSteps.h"
#include "report/print/SestPapir.h"
#include "base/RaIniFile.h"

#include <QDir>
#include <QFileInfo>

namespace designer {

namespace {

const QString Editor = QStringLiteral("EditorSestav");
const QString Sections = QStringLiteral("Oddily");
constexpr int MaxNameLength = 64;

// A raster step: whole and positive, else 8.
int RasterStep(int value)
{
    // The upper bound is the header's MaxLength (100000), so 0, -3 and 200000 all give 8 while 12
    // stays 12.
    return value > 0 && value <= MaxLength ? value : 8;
}

int InRange(int value, int low, int high, int fallback)
{
    // Both bounds are inclusive. For example, InRange(1000, 1, 1000, 10) keeps 1000 and InRange(0,
    // 1, 1000, 10) gives 10.
    return value >= low && value <= high ? value : fallback;
}

} // namespace

TEditorEnvironment& EditorEnvironment()
{
    // A function-local static is built on first use and then shared by every caller for the rest
    // of the process.
    static TEditorEnvironment env;
    return env;
}

void ReadEditorEnvironment(TEditorEnvironment& env, const QString& iniFileName)
{
    // Built only from the member initialisers, so it serves both as every key's fallback and as
    // the whole record after a failed read.
    const TEditorEnvironment defaults;
    try {
        const base::TRMemIniFile ini(report::ReportSettingsPath(iniFileName));
        env.RastrX = RasterStep(ini.ReadInteger(Editor, QStringLiteral("RastrX"), defaults.RastrX));
        env.RastrY = RasterStep(ini.ReadInteger(Editor, QStringLiteral("RastrY"), defaults.RastrY));
        env.RastrZobrazovat = ini.ReadBool(Editor, QStringLiteral("RastrZobrazovat"), defaults.RastrZobrazovat);
        env.RastrZarovnavat = ini.ReadBool(Editor, QStringLiteral("RastrZarovnavat"), defaults.RastrZarovnavat);
        env.MazaniJedne = ini.ReadBool(Editor, QStringLiteral("MazaniJedne"), defaults.MazaniJedne);
        env.MazaniVice = ini.ReadBool(Editor, QStringLiteral("MazaniVice"), defaults.MazaniVice);
        env.PosunMimo = ini.ReadBool(Editor, QStringLiteral("PosunMimo"), defaults.PosunMimo);
        env.PocetUndo = InRange(ini.ReadInteger(Editor, QStringLiteral("PocetUndo"), defaults.PocetUndo), 1,
                                MaxUndoDepth, defaults.PocetUndo);
        env.UndoSave = ini.ReadBool(Editor, QStringLiteral("UndoSave"), defaults.UndoSave);
        env.ShowTree = ini.ReadBool(Editor, QStringLiteral("ShowTree"), defaults.ShowTree);
        env.ShowRulesLR = ini.ReadBool(Editor, QStringLiteral("ShowRulesLR"), defaults.ShowRulesLR);
        env.ShowRulesTB = ini.ReadBool(Editor, QStringLiteral("ShowRulesTB"), defaults.ShowRulesTB);
        env.TrackingH = ini.ReadBool(Editor, QStringLiteral("TrackingH"), defaults.TrackingH);
        env.TrackingV = ini.ReadBool(Editor, QStringLiteral("TrackingV"), defaults.TrackingV);
        // An out-of-range unit falls back to 0 itself, not to the default field.
        env.UseUnits = InRange(ini.ReadInteger(Editor, QStringLiteral("UseUnits"), defaults.UseUnits), 0, 4, 0);
        env.SledPodle = ini.ReadBool(Editor, QStringLiteral("SledPodle"), defaults.SledPodle);
        env.PopisyPol = ini.ReadBool(Editor, QStringLiteral("PopisyPol"), defaults.PopisyPol);
        env.PismaAbec = ini.ReadBool(Editor, QStringLiteral("PismaAbec"), defaults.PismaAbec);
        env.ImplSirka = InRange(ini.ReadInteger(Sections, QStringLiteral("ImplSirka"), defaults.ImplSirka), 1,
                                MaxLength, defaults.ImplSirka);
        env.ImplVyska = InRange(ini.ReadInteger(Sections, QStringLiteral("ImplVyska"), defaults.ImplVyska), 1,
                                MaxLength, defaults.ImplVyska);
        env.ImplZarovnani = InRange(ini.ReadInteger(Sections, QStringLiteral("ImplZarovnani"), defaults.ImplZarovnani),
                                    0, 2, defaults.ImplZarovnani);
        env.ImplZarovnaniCi = InRange(
            ini.ReadInteger(Sections, QStringLiteral("ImplZarovnaniCi"), defaults.ImplZarovnaniCi), 0, 2,
            defaults.ImplZarovnaniCi);
        // a palette index 0-16 or a literal colour of 24 bits
        env.ImplBarvaFontu = InRange(ini.ReadInteger(Sections, QStringLiteral("ImplBarvaFontu"), 0), 0, 0xFFFFFF, 0);
        int size = ini.ReadInteger(Sections, QStringLiteral("ImplVyskaFontu"), defaults.ImplVyskaFontu);
        // Negative values are converted before the range check, with a 64-bit product so a large
        // magnitude cannot overflow. For example, -13 gives 13 * 72 / 100 = 9 (truncated), which
        // passes the 1-1638 check.
        if (size < 0)
            size = int(qint64(size) * -72 / 100); // a height in pixels, as points
        env.ImplVyskaFontu = InRange(size, 1, 1638, defaults.ImplVyskaFontu);
        env.ImplNazevFontu =
            ini.ReadString(Sections, QStringLiteral("ImplNazevFontu"), defaults.ImplNazevFontu).left(MaxNameLength);
        // Only the low four bits survive, so 21 becomes 5.
        env.ImplStylFontu = ini.ReadInteger(Sections, QStringLiteral("ImplStylFontu"), 0) & 15;
        env.ImplSkriptFontu = InRange(ini.ReadInteger(Sections, QStringLiteral("ImplSkriptFontu"), 1), 0, 255, 1);
    } catch (const base::EIniFileException&) {
        // Whole-record assignment also undoes any fields already read before the throw, so a
        // failed read never leaves a half-loaded record.
        env = defaults; // an unreadable file counts as a missing one
    }
    // Runs after both the normal and the failed path, so the index and both zoom factors always
    // agree with step 6 of ZoomSteps().
    env.ZoomIndex = 6;
    env.ZoomX = env.ZoomY = report::ZoomSteps()[6];
}

bool WriteEditorEnvironment(const TEditorEnvironment& env, const QString& iniFileName)
{
    try {
        const QString path = report::ReportSettingsPath(iniFileName);
        QDir().mkpath(QFileInfo(path).absolutePath()); // a failure shows when the file is written
        // one read-modify-write under the file's lock: the other settings, other
        // stations' included, and the comments stay as they are
        base::TRIniFile ini(path);
        ini.Batch([&] {
            ini.WriteInteger(Editor, QStringLiteral("RastrX"), env.RastrX);
            ini.WriteInteger(Editor, QStringLiteral("RastrY"), env.RastrY);
            ini.WriteBool(Editor, QStringLiteral("RastrZobrazovat"), env.RastrZobrazovat);
            ini.WriteBool(Editor, QStringLiteral("RastrZarovnavat"), env.RastrZarovnavat);
            ini.WriteBool(Editor, QStringLiteral("MazaniJedne"), env.MazaniJedne);
            ini.WriteBool(Editor, QStringLiteral("MazaniVice"), env.MazaniVice);
            ini.WriteBool(Editor, QStringLiteral("PosunMimo"), env.PosunMimo);
            ini.WriteInteger(Editor, QStringLiteral("PocetUndo"), env.PocetUndo);
            ini.WriteBool(Editor, QStringLiteral("UndoSave"), env.UndoSave);
            ini.WriteBool(Editor, QStringLiteral("ShowTree"), env.ShowTree);
            ini.WriteBool(Editor, QStringLiteral("ShowRulesLR"), env.ShowRulesLR);
            ini.WriteBool(Editor, QStringLiteral("ShowRulesTB"), env.ShowRulesTB);
            ini.WriteBool(Editor, QStringLiteral("TrackingH"), env.TrackingH);
            ini.WriteBool(Editor, QStringLiteral("TrackingV"), env.TrackingV);
            ini.WriteInteger(Editor, QStringLiteral("UseUnits"), env.UseUnits);
            ini.WriteBool(Editor, QStringLiteral("SledPodle"), env.SledPodle);
            ini.WriteBool(Editor, QStringLiteral("PopisyPol"), env.PopisyPol);
            ini.WriteBool(Editor, QStringLiteral("PismaAbec"), env.PismaAbec);
            ini.WriteInteger(Sections, QStringLiteral("ImplSirka"), env.ImplSirka);
            ini.WriteInteger(Sections, QStringLiteral("ImplVyska"), env.ImplVyska);
            ini.WriteInteger(Sections, QStringLiteral("ImplZarovnani"), env.ImplZarovnani);
            ini.WriteInteger(Sections, QStringLiteral("ImplZarovnaniCi"), env.ImplZarovnaniCi);
            ini.WriteInteger(Sections, QStringLiteral("ImplBarvaFontu"), env.ImplBarvaFontu);
            ini.WriteInteger(Sections, QStringLiteral("ImplVyskaFontu"), env.ImplVyskaFontu);
            ini.WriteString(Sections, QStringLiteral("ImplNazevFontu"), env.ImplNazevFontu.left(MaxNameLength));
            ini.WriteInteger(Sections, QStringLiteral("ImplStylFontu"), env.ImplStylFontu);
            ini.WriteInteger(Sections, QStringLiteral("ImplSkriptFontu"), env.ImplSkriptFontu);
        });
        return true;
    } catch (const base::EIniFileException& e) {
        // The exception's own message goes on a second line under the fixed Czech text. The record
        // is not touched, and the caller only sees false.
        DesignerBox(QStringLiteral("Chyba"),
                    QStringLiteral("Nastavení editoru se nepodařilo uložit.\n%1").arg(e.Message()),
                    platform::MbOk | platform::MbIconHand);
        return false;
    }
}

} // namespace designer
