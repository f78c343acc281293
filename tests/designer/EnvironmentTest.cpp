// The designer's environment record and its settings file.
#include "designer/EditorEnvironment.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace designer;
using testing_support::TTempDir;

namespace {

// Each row reads into a record seeded with values that differ from the defaults (ZoomIndex 2,
// ZoomX 0.5, RastrX 33). A row therefore shows that reading replaces a field rather than keeping
// what the record held.
TEST(EnvironmentTest, ReadingBoundsWhatTheFileHolds)
{
    const struct {
        const char* name;
        // The loop tests isNull, so only a null array skips writing the file. An empty but
        // non-null array would still create one.
        QByteArray file; // none: no file
        std::function<void(const TEditorEnvironment&)> check;
    } rows[] = {
        {"no file", QByteArray(),
         [](const TEditorEnvironment& e) {
             // With no file the seeded RastrX 33 still becomes 8, so a missing file resets the
             // record to its defaults.
             EXPECT_EQ(e.RastrX, 8);
             EXPECT_TRUE(e.RastrZobrazovat);
             EXPECT_TRUE(e.MazaniVice);
             EXPECT_EQ(e.PocetUndo, 10);
             EXPECT_EQ(e.ImplSirka, 200);
             EXPECT_EQ(e.ImplNazevFontu, QStringLiteral("Arial"));
             EXPECT_EQ(e.ImplSkriptFontu, 1);
         }},
        {"font height -13", "[Oddily]\r\nImplVyskaFontu=-13\r\n",
         [](const TEditorEnvironment& e) { EXPECT_EQ(e.ImplVyskaFontu, 9); }},
        {"raster 0 and below", "[EditorSestav]\r\nRastrX=0\r\nRastrY=-4\r\n",
         [](const TEditorEnvironment& e) {
             // Both 0 and -4 fall back to 8, so a raster value of zero or below is refused.
             EXPECT_EQ(e.RastrX, 8);
             EXPECT_EQ(e.RastrY, 8);
         }},
        {"zoom keys are ignored", "[EditorSestav]\r\nZoom=3\r\nZoomIndex=2\r\nMeritko=0.5\r\n",
         [](const TEditorEnvironment& e) {
             // The seeded 2 and 0.5 give way to index 6 and factor 1.0, and so do the file's Zoom,
             // ZoomIndex and Meritko keys: zoom never comes from the file.
             EXPECT_EQ(e.ZoomIndex, 6);
             EXPECT_FLOAT_EQ(e.ZoomX, 1.0f);
         }},
        {"values out of range",
         "[EditorSestav]\r\nUseUnits=9\r\nPocetUndo=0\r\nShowTree=1\r\n[Oddily]\r\nImplSirka=-5\r\n"
         "ImplZarovnani=7\r\nImplSkriptFontu=300\r\nImplNazevFontu=" + QByteArray(80, 'F') + "\r\n",
         [](const TEditorEnvironment& e) {
             // Refused values fall back to their defaults: UseUnits 9 to 0, PocetUndo 0 to 10,
             // ImplSirka -5 to 200, ImplZarovnani 7 to 0 and ImplSkriptFontu 300 to 1. The valid
             // ShowTree 1 is taken, and the 80-character font name is cut to 64.
             EXPECT_EQ(e.UseUnits, 0);
             EXPECT_EQ(e.PocetUndo, 10);
             EXPECT_TRUE(e.ShowTree);
             EXPECT_EQ(e.ImplSirka, 200);
             EXPECT_EQ(e.ImplZarovnani, 0);
             EXPECT_EQ(e.ImplSkriptFontu, 1);
             EXPECT_EQ(e.ImplNazevFontu.size(), 64);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir dir;
        if (!row.file.isNull())
            dir.Write(QStringLiteral("SestDLL.ini"), row.file);
        TEditorEnvironment env;
        env.ZoomIndex = 2;
        env.ZoomX = 0.5f;
        env.RastrX = 33;
        ReadEditorEnvironment(env, dir.File(QStringLiteral("SestDLL.ini")));
        row.check(env);
    }
}

// The byte comparison fixes the whole layout: CRLF line ends, the two sections in this order, and
// every key written even at its default, with booleans as 0 or 1.
TEST(EnvironmentTest, WritesEveryKeyInOrder)
{
    TTempDir dir;
    TEditorEnvironment env;
    env.ImplNazevFontu = QStringLiteral("Times New Roman");
    env.PocetUndo = 25;
    ASSERT_TRUE(WriteEditorEnvironment(env, dir.File(QStringLiteral("SestDLL.ini"))));
    EXPECT_EQ(dir.Read(QStringLiteral("SestDLL.ini")),
              QByteArray("[EditorSestav]\r\nRastrX=8\r\nRastrY=8\r\nRastrZobrazovat=1\r\nRastrZarovnavat=1\r\n"
                         "MazaniJedne=0\r\nMazaniVice=1\r\nPosunMimo=0\r\nPocetUndo=25\r\nUndoSave=0\r\n"
                         "ShowTree=0\r\nShowRulesLR=0\r\nShowRulesTB=0\r\nTrackingH=0\r\nTrackingV=0\r\n"
                         "UseUnits=0\r\nSledPodle=0\r\nPopisyPol=0\r\nPismaAbec=0\r\n"
                         "[Oddily]\r\nImplSirka=200\r\nImplVyska=20\r\nImplZarovnani=0\r\nImplZarovnaniCi=1\r\n"
                         "ImplBarvaFontu=0\r\nImplVyskaFontu=10\r\nImplNazevFontu=Times New Roman\r\n"
                         "ImplStylFontu=0\r\nImplSkriptFontu=1\r\n"));
    // Reading the written file back gives the changed values, so the writer and the reader agree
    // on key names and formats.
    TEditorEnvironment back;
    ReadEditorEnvironment(back, dir.File(QStringLiteral("SestDLL.ini")));
    EXPECT_EQ(back.PocetUndo, 25);
    EXPECT_EQ(back.ImplNazevFontu, QStringLiteral("Times New Roman"));
}

// The settings file is shared with the paper formats and other stations:
// a write changes its own keys only, the other lines stay as they were.
TEST(EnvironmentTest, AWriteKeepsTheLinesItDoesNotChange)
{
    TTempDir dir;
    // A comment line, another section and a blank line come before the editor section, and all of
    // them must survive byte for byte.
    dir.Write(QStringLiteral("SestDLL.ini"), "; sestavy\r\n[FormatyPapiru]\r\nPocetFormatu=1\r\nFormat1=A,100,200\r\n"
                                             "\r\n[EditorSestav]\r\nRastrX=4\r\n");
    TEditorEnvironment env;
    ASSERT_TRUE(WriteEditorEnvironment(env, dir.File(QStringLiteral("SestDLL.ini"))));
    // The prefix is enough to check. It shows the earlier lines unchanged and RastrX=4 replaced in
    // place by the record's 8, whatever the write adds after it.
    EXPECT_TRUE(dir.Read(QStringLiteral("SestDLL.ini"))
                    .startsWith("; sestavy\r\n[FormatyPapiru]\r\nPocetFormatu=1\r\nFormat1=A,100,200\r\n"
                                "\r\n[EditorSestav]\r\nRastrX=8\r\n"))
        << dir.Read(QStringLiteral("SestDLL.ini")).toStdString();
}

TEST(EnvironmentTest, AWriteThatFailsShowsABoxAndTheProgramGoesOn)
{
    testing_support::TScriptedUi ui;
    TTempDir dir;
    // A plain file named soubor sits where the target's directory would be, so the write must
    // fail.
    dir.Write(QStringLiteral("soubor"), "není složka");
    TEditorEnvironment env;
    env.RastrX = 12;
    EXPECT_FALSE(WriteEditorEnvironment(env, dir.File(QStringLiteral("soubor/SestDLL.ini"))));
    // The write reports its failure in exactly one box, returns false, and leaves RastrX as it
    // was.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba"));
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Nastavení editoru se nepodařilo uložit.")));
    EXPECT_EQ(env.RastrX, 12) << "the record stays";
}

} // namespace
