// Undo and redo of whole templates.
#include "designer/DesignDocument.h"
#include "designer/ListVariant.h"

#include <gtest/gtest.h>

using namespace designer;

namespace {

// One step: 'c' a change (the description becomes the argument, recorded
// as a move), 'u' undo, 'r' redo, 'd' the depth becomes the number, 'k'
// only the current snapshot stays (a save). Then what the list and the
// design show.
struct TStep
{
    char op;
    const char* arg;
    int count;
    int current;
    const char* description;
    const char* undoHint;
    const char* redoHint;
};

TEST(UndoTest, OperationsOnTheList)
{
    const TStep steps[] = {
        {'c', "a", 2, 1, "a", "Zrušit posun prvku", "Znovu změny"},
        {'c', "b", 3, 2, "b", "Zrušit posun prvku", "Znovu změny"},
        {'u', "", 3, 1, "a", "Zrušit posun prvku", "Znovu posun prvku"},
        {'u', "", 3, 0, "základ", "Zrušit změny", "Znovu posun prvku"},
        {'u', "", 3, 0, "základ", "Zrušit změny", "Znovu posun prvku"},
        {'r', "", 3, 1, "a", "Zrušit posun prvku", "Znovu posun prvku"},
        {'c', "c", 3, 2, "c", "Zrušit posun prvku", "Znovu změny"}, // the redo step is dropped
        {'c', "d", 4, 3, "d", "Zrušit posun prvku", "Znovu změny"},
        {'d', "2", 2, 1, "d", "Zrušit posun prvku", "Znovu změny"}, // the oldest go first
        {'c', "e", 2, 1, "e", "Zrušit posun prvku", "Znovu změny"}, // full: the oldest goes
        {'u', "", 2, 0, "d", "Zrušit změny", "Znovu posun prvku"},
        {'d', "1", 1, 0, "d", "Zrušit změny", "Znovu změny"}, // older ones first, then the newest
        {'c', "f", 1, 0, "f", "Zrušit změny", "Znovu změny"}, // depth 1: nothing to undo
        {'d', "10", 1, 0, "f", "Zrušit změny", "Znovu změny"},
        {'c', "g", 2, 1, "g", "Zrušit posun prvku", "Znovu změny"},
        {'k', "", 1, 0, "g", "Zrušit změny", "Znovu změny"}, // after a save only the saved state remains
    };
    TDesignDocument doc;
    doc.Description = QStringLiteral("základ");
    doc.WriteDesign(*doc.Variants().GetPredloha(0));
    int n = 0;
    for (const TStep& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++ << " " << s.op << s.arg);
        switch (s.op) {
        case 'c':
            doc.Description = QString::fromUtf8(s.arg);
            doc.RecordChange(ckMove);
            EXPECT_TRUE(doc.Modified);
            break;
        case 'u': doc.Undo(); break;
        case 'r': doc.Redo(); break;
        case 'd': doc.Variants().SetDepth(QByteArray(s.arg).toInt()); break;
        case 'k': doc.Variants().KeepCurrentOnly(); break;
        }
        const TListVariant& v = doc.Variants();
        EXPECT_EQ(v.Count(), s.count);
        EXPECT_EQ(v.Current(), s.current);
        if (s.op == 'u' || s.op == 'r') {
            EXPECT_EQ(doc.Description, QString::fromUtf8(s.description)) << "the design follows the snapshot";
        }
        EXPECT_EQ(v.UndoCaption(), QString::fromUtf8(s.undoHint));
        EXPECT_EQ(v.RedoCaption(), QString::fromUtf8(s.redoHint));
    }
}

TEST(UndoTest, UndoRestoresElementsSectionsGroupsAndFunctions)
{
    TDesignDocument doc;
    doc.LoadDesign({QStringLiteral("I,3,2,1,100,0"),
                    QStringLiteral("F,0,\"Soucet\",\"\",0,\"0\",0,\"1\",2,15,2,2"),
                    QStringLiteral("T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"a\",0,0,0,\"\",0,\"\"")});
    doc.WriteDesign(*doc.Variants().GetPredloha(0));
    doc.Section(report::snBody)->Height = 300;
    doc.Model().AddGroup(0, QStringLiteral("#1"), true, 20, true, 20, false);
    doc.Model().Funkce().Clear();
    doc.Section(report::snBody)->Clear();
    doc.RecordChange(ckSections);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Section(report::snBody)->Height, 100);
    EXPECT_EQ(doc.Section(report::snBody)->GetCount(), 1);
    EXPECT_EQ(doc.Model().Skupiny().Count(), 0);
    EXPECT_EQ(doc.Model().Funkce().Count(), 1);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Section(report::snBody)->Height, 300);
    EXPECT_EQ(doc.Model().Skupiny().Count(), 1);
    EXPECT_EQ(doc.Model().Funkce().Count(), 0);
    EXPECT_FALSE(doc.Redo());
}

TEST(UndoTest, ChangeNames)
{
    EXPECT_EQ(ChangeName(1), QStringLiteral("vložení prvku"));
    EXPECT_EQ(ChangeName(16), QStringLiteral("změna měrných jednotek"));
    EXPECT_EQ(ChangeName(0), QString());
    EXPECT_EQ(ChangeName(17), QString());
}

} // namespace
