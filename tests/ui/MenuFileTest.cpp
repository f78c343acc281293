// The menu file: lines into the item tree, and the menu bar built from it.
#include "MenuFixture.h"

#include "base/RaCodePage.h"
#include "ui/RaWMenu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>

#include <QKeySequence>
#include <QSet>

#include <gtest/gtest.h>

using namespace ui;
using testing_support::FindItem;
using testing_support::MenuDataFile;
using testing_support::PlainCaption;
using testing_support::TMenuFixture;

namespace {

// A parser over a root of its own that records what it reports.
struct TParsed {
    // The tree the parser fills; it lives in TParsed, so the pointers Item returns stay valid only
    // while the TParsed object lives.
    TMenuNode root;
    QStringList titles;
    // A line with no keyword leaves the middle empty, so ".TST kalk" is recorded as "K:
    // Kalkulačka|.TST|kalk" and a plain command as "K: Kalkulačka||kalk --rychle".
    QStringList evaluated; // "caption|keyword|text"
    QStringList logged;

    // The whole parse runs here: typNmext and pad are set on the parser before Parse, so they hold
    // for every line. By default they are tpnNone and no padding.
    explicit TParsed(const QStringList& lines, TTypNmext typNmext = tpnNone, bool pad = false)
    {
        TMenuFileParser parser(root);
        parser.TypNmext = typNmext;
        parser.PadSubCaptions = pad;
        // The handlers only append to this object's lists. The parser is a local that ends with
        // the constructor, so the lists are filled only during Parse.
        parser.OnTitle = [this](const QString& title) { titles << title; };
        parser.OnEvaluateLine = [this](TMenuNode& item, const QString& keyword, const QString& text) {
            evaluated << PlainCaption(item) + QLatin1Char('|') + keyword + QLatin1Char('|') + text;
        };
        parser.OnLog = [this](const QString& message) { logged << message; };
        parser.Parse(lines);
    }
    // Searches depth first and compares captions without "&" and without the blanks around them.
    // It returns nullptr when no item matches.
    TMenuNode* Item(const QString& caption) const { return FindItem(root, caption); }
};

// The sample file is stored in code page 1250 with CR LF ends, so it is decoded with FromCp1250
// and split on "\r\n" only.
QStringList SampleLines()
{
    QFile file(MenuDataFile(QStringLiteral("all-keywords.mnu")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return base::FromCp1250(file.readAll()).split(QStringLiteral("\r\n"));
}

// Gives the captions of the direct children in order, with "&" and any padding kept, unlike
// PlainCaption.
QStringList Captions(const TMenuNode& parent)
{
    QStringList list;
    for (int i = 0; i < parent.Count(); ++i)
        list << parent.Child(i)->Caption;
    return list;
}

} // namespace

TEST(MenuFileTest, SampleFileWithEveryKeyword)
{
    // Parsed with the defaults, so plain lines get no ".NMEXT" copy and sub-captions get no
    // padding.
    TParsed parsed(SampleLines());
    EXPECT_EQ(parsed.titles, QStringList{QStringLiteral("Hlavní menu - evidence")});
    // On failure the logged messages are printed one per line.
    EXPECT_TRUE(parsed.logged.isEmpty()) << parsed.logged.join(QLatin1Char('\n'));

    // Top-level captions are compared as stored, so the "&" before the chosen letter must be
    // there.
    EXPECT_EQ(Captions(parsed.root), (QStringList{QStringLiteral("&Evidence"), QStringLiteral("&Programy")}));
    const TMenuNode* evidence = parsed.Item(QStringLiteral("Evidence"));
    EXPECT_EQ(evidence->Hint, QStringLiteral("Práce s evidencí"));
    EXPECT_EQ(Captions(*evidence), (QStringList{QStringLiteral("&A: Zápis oznámení"), QStringLiteral("&B: Prohlížení"),
                                                QStringLiteral("-"), QStringLiteral("&C: Tisk a export"),
                                                QStringLiteral("&Číselníky")}));

    const TMenuNode* zapis = parsed.Item(QStringLiteral("A: Zápis oznámení"));
    // Obj->Lines keeps the lines of the file that follow the item's caption line, as they were
    // read.
    EXPECT_EQ(zapis->Obj->Lines, QStringList{QStringLiteral(".INT zapis")});
    EXPECT_EQ(zapis->Hint, QStringLiteral("Nové oznámení"));
    EXPECT_EQ(zapis->Obj->UserStr, QStringLiteral("uzivatel"));
    EXPECT_EQ(zapis->ImageIndex, 3);
    EXPECT_EQ(zapis->Obj->PassSpec, QStringLiteral("SPRAVCE"));
    EXPECT_FALSE(zapis->Obj->HideApp);
    EXPECT_EQ(zapis->Handler, TItemHandler::ItemClick);

    const TMenuNode* browse = parsed.Item(QStringLiteral("B: Prohlížení"));
    EXPECT_TRUE(browse->Obj->BrowseItem);
    EXPECT_TRUE(browse->OwnerDraw);
    // The third child is the "-" line, which makes a separator with Obj left null.
    EXPECT_EQ(evidence->Child(2)->Obj, nullptr) << "a separator has no record";

    const TMenuNode* obce = parsed.Item(QStringLiteral("X: Obce"));
    EXPECT_EQ(obce->Parent(), parsed.Item(QStringLiteral("Číselníky")));
    // Depth counts from 0 at the top level: the first top item is 0, the second-level item is 1,
    // and this item is 2.
    EXPECT_EQ(obce->Obj->Depth, 2);
    // ".IMG" with a word that is not a number gives -1, while a number, as for the first item,
    // gives that index.
    EXPECT_EQ(obce->ImageIndex, -1) << ".IMG with a word";
    EXPECT_TRUE(obce->Obj->HideApp) << ".HIDEAPP with a word that is no Boolean";

    // Keyword lines and plain command lines stay together in file order.
    EXPECT_EQ(parsed.Item(QStringLiteral("K: Kalkulačka"))->Obj->Lines,
              (QStringList{QStringLiteral(".ADRM pracovni/"), QStringLiteral(".TST kalk"),
                           QStringLiteral("kalk --rychle")}));
    EXPECT_EQ(parsed.Item(QStringLiteral("L: Ostatní"))->Obj->Lines,
              (QStringList{QStringLiteral("IF EXIST hlaseni.txt cat hlaseni.txt"), QStringLiteral(".NMEXT OSTATNI"),
                           QStringLiteral(".TSTM ostatni.mnu"), QStringLiteral(".XYZ neznámé slovo")}));
    EXPECT_EQ(parsed.Item(QStringLiteral("M: Podmenu"))->Obj->Lines,
              (QStringList{QStringLiteral(".MNU ostatni.mnu"), QStringLiteral(".ADRM podmenu/"),
                           QStringLiteral(".ADRP programy/")}));
    // Only the number of lines is checked for this item.
    EXPECT_EQ(parsed.Item(QStringLiteral("D: Dokumenty"))->Obj->Lines.size(), 2);

    // the unknown keyword keeps its line; a plain line has no keyword
    EXPECT_TRUE(parsed.evaluated.contains(QStringLiteral("L: Ostatní|.XYZ|.XYZ neznámé slovo")));
    EXPECT_TRUE(parsed.evaluated.contains(QStringLiteral("K: Kalkulačka||kalk --rychle")));
    // The text passed for a keyword line is what follows the keyword, here "kalk".
    EXPECT_TRUE(parsed.evaluated.contains(QStringLiteral("K: Kalkulačka|.TST|kalk")));

    // DisableEmptyItems turns off an item that has neither command lines nor sub-items. It must
    // run after parsing, since it reads the finished tree.
    DisableEmptyItems(parsed.root);
    EXPECT_FALSE(parsed.Item(QStringLiteral("E: Prázdná položka"))->Enabled);
    EXPECT_TRUE(parsed.Item(QStringLiteral("Číselníky"))->Enabled) << "sub-items count as content";
    EXPECT_TRUE(parsed.Item(QStringLiteral("A: Zápis oznámení"))->Enabled);
}

// Parses the source of the installed menu file, which is UTF-8, so no code page conversion is
// used.
TEST(MenuFileTest, TheInstalledMenuFile)
{
    // the source the installation's file is made from, in UTF-8
    QFile file(MenuDataFile(QStringLiteral("../../../data/src/mvquelo.mnu")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName();
    // The expression splits on both CR LF and a lone LF, so the test holds whichever line ends the
    // file has.
    TParsed parsed(QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n"))));
    EXPECT_TRUE(parsed.logged.isEmpty()) << parsed.logged.join(QLatin1Char('\n'));
    EXPECT_EQ(parsed.titles.size(), 1);
    DisableEmptyItems(parsed.root);
    // Every item MenuComponents returns must be a separator or still enabled after
    // DisableEmptyItems, which means every real item has something to run.
    for (const TMenuNode* item : MenuComponents(parsed.root))
        EXPECT_TRUE(item->IsSeparator() || item->Enabled) << item->Caption << " has nothing to run";
}

// The letter an item shows in front of its caption is the letter that
// chooses it, and no two items of one menu share a letter (the built end
// item "&Konec" included).
TEST(MenuFileTest, TheInstalledMenuFileShowsTheLettersThatWork)
{
    QFile file(MenuDataFile(QStringLiteral("../../../data/src/mvquelo.mnu")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName();
    TParsed parsed(QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n"))));
    // check works on the captions of one menu level. Every caption needs a mnemonic, no two may
    // share one, and a caption shaped like "A: …" must have its first letter as its mnemonic.
    const auto check = [](const QStringList& captions) {
        QSet<int> letters;
        for (const QString& caption : captions) {
            // QKeySequence::mnemonic gives an empty sequence when the caption has no "&", and its
            // first key then combines to 0, which the next check catches.
            const int key = QKeySequence::mnemonic(caption)[0].toCombined();
            EXPECT_NE(key, 0) << caption << " has no letter";
            EXPECT_FALSE(letters.contains(key)) << caption << " shares its letter";
            letters.insert(key);
            // Removing "&" gives the text the user sees: "&A: Zápis" becomes "A: Zápis", and the
            // colon at index 1 marks a caption that starts with a letter.
            const QString shown = QString(caption).remove(QLatin1Char('&'));
            if (shown.size() >= 2 && shown.at(1) == QLatin1Char(':')) {
                // QKeySequence("a") and the mnemonic of "&A" both give Qt::Key_A, so case does not
                // matter in this comparison.
                EXPECT_EQ(QKeySequence(shown.left(1))[0].key(), QKeySequence::mnemonic(caption)[0].key())
                    << caption << ": the letter in front is not the one that works";
            }
        }
    };
    // The bar gets an "&Konec" end item after the file's menus, so it is added here to make a
    // clash with it fail.
    QStringList top{QStringLiteral("&Konec")};
    for (int i = 0; i < parsed.root.Count(); ++i) {
        const TMenuNode* menu = parsed.root.Child(i);
        top << menu->Caption;
        QStringList items;
        // Separators are skipped because "-" has no letter to check.
        for (int j = 0; j < menu->Count(); ++j)
            if (!menu->Child(j)->IsSeparator())
                items << menu->Child(j)->Caption;
        check(items);
    }
    check(top);
}

TEST(MenuFileTest, CommentsOnlyGiveNoItems)
{
    // ".rem" in lower case after a TAB is still a comment, so the "#&" after it does not make a
    // caption.
    TParsed parsed({QStringLiteral(".REM one"), QString(), QStringLiteral("   "), QStringLiteral("\t.rem two #&")});
    EXPECT_EQ(parsed.root.Count(), 0);
    EXPECT_TRUE(parsed.logged.isEmpty());
}

TEST(MenuFileTest, ItemCaptions)
{
    // Each row gives an input line, the caption expected from it and the reason printed on
    // failure.
    struct Row {
        const char* line;
        const char* caption;
        const char* why;
    } rows[] = {
        {"a: Text", "&A: Text", "the letter is kept upper-cased and gets \"&\" in front"},
        {"#Soubor", "&Soubor", "\"#\" stands for \"&\" and no second \"&\" is added"},
        {"Tisk #a export", "Tisk &a export", "\"&\" inside the caption stays where it is"},
        {"\t  b:   Dva  ", "&B: Dva", "TABs and blanks around are dropped"},
        {"x: ---", "-", "a caption of dashes is a separator"},
        {"--------", "-", "a line of dashes is a separator"},
        {".INT &Otevřít", ".INT &Otevřít", "a command text with \"&\" makes an item, keyword and all"},
    };
    for (const Row& r : rows) {
        // Each line is parsed under its own "@0 &Menu" top item, so the line can only become that
        // item's first child.
        TParsed parsed({QStringLiteral("@0 &Menu"), QString::fromUtf8(r.line)});
        // ASSERT ends the test at the first row that makes no item, because the next check reads
        // Child(0).
        ASSERT_EQ(parsed.root.Child(0)->Count(), 1) << r.why;
        EXPECT_EQ(parsed.root.Child(0)->Child(0)->Caption, QString::fromUtf8(r.caption)) << r.why;
    }
}

TEST(MenuFileTest, OwnerDrawnSubCaptionsArePadded)
{
    // The last argument turns on padding.
    TParsed parsed({QStringLiteral("@0 &Menu"), QStringLiteral("a: Text"), QStringLiteral(".INT A")}, tpnNone, true);
    EXPECT_EQ(parsed.root.Child(0)->Caption, QStringLiteral("&Menu")) << "top-level captions stay as they are";
    // A sub-item gets one blank before its caption and three after it.
    EXPECT_EQ(parsed.root.Child(0)->Child(0)->Caption, QStringLiteral(" &A: Text   "));
}

TEST(MenuFileTest, ExplicitDepthsAndABadOne)
{
    // Depths trace as A at 0, B at 1, then C and D at 2. "@x" is refused and logged, so E also
    // takes depth 2 under B. "@0" then returns to the top for F, and G goes under F.
    TParsed parsed({
        QStringLiteral("@0 &A"),
        QStringLiteral("@1 &B"),
        QStringLiteral("c: C"),   // under B: "@1" made the next item one deeper
        QStringLiteral("d: D"),   // plain lines stay at that depth
        QStringLiteral("@x &E"),  // not a number: the depths stay, E lands beside D
        QStringLiteral(".INT E"), // the current depth is still D's
        QStringLiteral("@0 &F"),
        QStringLiteral("g: G"),
    });
    const TMenuNode* b = parsed.Item(QStringLiteral("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Parent(), parsed.Item(QStringLiteral("A")));
    EXPECT_EQ(Captions(*b), (QStringList{QStringLiteral("&C: C"), QStringLiteral("&D: D"), QStringLiteral("&E")}));
    EXPECT_EQ(parsed.Item(QStringLiteral("E"))->Obj->Lines, QStringList{QStringLiteral(".INT E")});
    EXPECT_EQ(Captions(parsed.root), (QStringList{QStringLiteral("&A"), QStringLiteral("&F")}));
    EXPECT_EQ(parsed.Item(QStringLiteral("G: G"))->Parent(), parsed.Item(QStringLiteral("F")));
    // Only the "@x" line is logged.
    EXPECT_EQ(parsed.logged.size(), 1) << "the bad depth is logged";
}

TEST(MenuFileTest, DepthsOutOfRangeAreRefusedLikeABadOne)
{
    // The rows are the lowest and highest 32-bit int, -1, and a number too large for an int. Each
    // is refused like "@x", with one log line.
    for (const char* depth : {"@-2147483648", "@-1", "@2147483647", "@99999999999"}) {
        TParsed parsed({
            QStringLiteral("@0 &A"),
            QStringLiteral("b: B"),
            QString::fromLatin1(depth) + QStringLiteral(" &E"), // the depths stay: E lands beside B
            QStringLiteral("@0 &F"),
        });
        EXPECT_EQ(Captions(parsed.root), (QStringList{QStringLiteral("&A"), QStringLiteral("&F")})) << depth;
        EXPECT_EQ(Captions(*parsed.Item(QStringLiteral("A"))), (QStringList{QStringLiteral("&B: B"), QStringLiteral("&E")}))
            << depth;
        EXPECT_EQ(parsed.logged.size(), 1) << depth;
    }
}

// Each "@" line that is no depth nests one deeper than the last: a file of
// many such lines is read one line at a time, and a menu goes no deeper than
// 255 levels.
QStringList NestedLines(int levels)
{
    // After "@0" and "@1" there are levels - 2 lines of "@x", so the list holds exactly `levels`
    // lines when levels is 2 or more.
    QStringList lines{QStringLiteral("@0 &Top"), QStringLiteral("@1 &N")};
    for (int i = 2; i < levels; ++i)
        lines << QStringLiteral("@x &N");
    return lines;
}

// Levels below the root along the first top-level item's last children.
int DeepestLevel(const TMenuNode& root)
{
    int level = 0;
    // Follows the last child down from the first top-level item until an item has no children. The
    // top item itself counts, so a top item with nothing under it gives 1.
    for (const TMenuNode* item = root.Child(0); item; item = item->Last())
        ++level;
    return level;
}

TEST(MenuFileTest, NestingStopsAt255LevelsAndDeeperItemsAreLeftOut)
{
    const struct {
        int levels;
        int deepest;
        bool tooDeep;
    } rows[] = {
        {256, 256, false}, // the top level and 255 below it
        {257, 256, true},
        {20000, 256, true},
    };
    // With 256 lines (the top level and 255 below it) nothing is cut. With 257 or 20000 lines the
    // deepest level stays 256 and TooDeep() turns true.
    for (const auto& row : rows) {
        // The file is parsed twice: once through TParsed for the tree, and once with a parser of
        // its own, because TParsed does not keep its parser and TooDeep() is read on the parser.
        TParsed parsed(NestedLines(row.levels));
        EXPECT_EQ(DeepestLevel(parsed.root), row.deepest) << row.levels;
        TMenuNode root;
        TMenuFileParser parser(root);
        // An empty OnLog handler throws the messages away.
        parser.OnLog = [](const QString&) {};
        parser.Parse(NestedLines(row.levels));
        EXPECT_EQ(parser.TooDeep(), row.tooDeep) << row.levels;
    }
}

TEST(MenuFileTest, AMenuTooDeepIsBuiltWithACzechBox)
{
    TMenuFixture f;
    // The lines are joined with "\n", and WriteMenu turns each "\n" into CR LF and encodes the
    // text in code page 1250.
    f.WriteMenu(QStringLiteral("hluboke.mnu"), NestedLines(300).join(QLatin1Char('\n')));
    f.Load(QStringLiteral("hluboke.mnu"));
    // Nesting deeper than 255 levels still loads; the only effects are one box and a cut tree.
    EXPECT_TRUE(f.menu->Loaded());
    // The scripted interface records each box, so exactly one message about the depth is expected.
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes.at(0).text.contains(QStringLiteral("hluboke.mnu\" je vnořeno hlouběji než 255 úrovní")))
        << f.ui.boxes.at(0).text;
    // The built menu is cut at 256 levels just as the parser alone cuts it.
    EXPECT_EQ(DeepestLevel(f.menu->Root()), 256);
}

TEST(MenuFileTest, LinesThatCannotBePlacedAreLoggedAndIgnored)
{
    // Seven lines are logged: the three lines before any item, "@3" with no item at depth 2, ".INT
    // LOST" with no item to take it, the item under the "@0 -" separator, and the ".INT" after the
    // separator under B.
    TParsed parsed({
        QStringLiteral(".HLP before any item"),
        QStringLiteral(".INT BEFORE"),
        QStringLiteral("program before"),
        QStringLiteral("@0 &A"),
        QStringLiteral("@3 &Deep"), // no item at depth 2
        QStringLiteral(".INT LOST"),
        QStringLiteral("@0 -"),
        QStringLiteral("@1 &Under a separator"),
        QStringLiteral("@0 &B"),
        QStringLiteral("-"),
        QStringLiteral(".INT AFTER SEPARATOR"),
    });
    EXPECT_EQ(Captions(parsed.root), (QStringList{QStringLiteral("&A"), QStringLiteral("-"), QStringLiteral("&B")}));
    EXPECT_EQ(parsed.root.Child(0)->Count(), 0);
    // ".HLP" before any item does not carry over to A.
    EXPECT_EQ(parsed.root.Child(0)->Hint, QString());
    // The "-" under B is kept as a child, but the ".INT" after it goes nowhere.
    EXPECT_EQ(parsed.root.Child(2)->Child(0)->Obj, nullptr) << "a separator never gets lines";
    EXPECT_EQ(parsed.logged.size(), 7);
}

TEST(MenuFileTest, AllPlainLinesAreAlsoOfferedAsNmext)
{
    const QStringList lines{QStringLiteral("@0 &A"), QStringLiteral("b: B"), QStringLiteral("prog arg"),
                            QStringLiteral(".INT CMD")};
    // tpnAll offers every plain line a second time as ".NMEXT" plus the line.
    TParsed all(lines, tpnAll);
    // The ".NMEXT" copy comes before the plain line, both are evaluated in that order, and the
    // ".INT" line is not copied.
    EXPECT_EQ(all.Item(QStringLiteral("B: B"))->Obj->Lines,
              (QStringList{QStringLiteral(".NMEXT prog arg"), QStringLiteral("prog arg"), QStringLiteral(".INT CMD")}));
    EXPECT_EQ(all.evaluated, (QStringList{QStringLiteral("B: B|.NMEXT|prog arg"), QStringLiteral("B: B||prog arg"),
                                          QStringLiteral("B: B|.INT|CMD")}));
    TParsed none(lines, tpnNone);
    // With tpnNone only the plain line and the ".INT" line are kept.
    EXPECT_EQ(none.Item(QStringLiteral("B: B"))->Obj->Lines.size(), 2);
}

TEST(MenuFileTest, HideAppAndLineHelpers)
{
    struct Row {
        const char* text;
        bool hideApp;
    } rows[] = {{"0", false}, {"false", false}, {"FALSE", false}, {"1", true},
                {"-3", true}, {"True", true},   {"ano", true},     {"", true}};
    // In these rows, "0" and "false" in either case give false. Other numbers, words and an empty
    // text give true.
    for (const Row& r : rows) {
        TParsed parsed({QStringLiteral("@0 &A"), QStringLiteral(".HIDEAPP ") + QString::fromUtf8(r.text)});
        EXPECT_EQ(parsed.root.Child(0)->Obj->HideApp, r.hideApp) << r.text;
    }
    // CommandFolder returns the folder of the command's program with its trailing "/". When the
    // program has no path, it returns the second argument.
    EXPECT_EQ(CommandFolder(QStringLiteral("/opt/bin/prog -x"), QStringLiteral("/p/")), QStringLiteral("/opt/bin/"));
    EXPECT_EQ(CommandFolder(QStringLiteral("prog -x"), QStringLiteral("/p/")), QStringLiteral("/p/"));
    // Backslash paths are split too, and the arguments after the program are dropped.
    EXPECT_EQ(CommandFileName(QStringLiteral("C:\\MIVO\\PROG.EXE /A")), QStringLiteral("PROG.EXE"));
    // TakeLineArgument drops the keyword and the blanks on both sides.
    EXPECT_EQ(TakeLineArgument(QStringLiteral(".MNU   sub.mnu  ")), QStringLiteral("sub.mnu"));
    // A letter-and-colon prefix counts as a keyword and is upper-cased. A line without one, like
    // "prog.exe", gives an empty keyword.
    EXPECT_EQ(MenuLineKeyword(QStringLiteral("x: text")), QStringLiteral("X:"));
    EXPECT_EQ(MenuLineKeyword(QStringLiteral("prog.exe")), QString());
}

TEST(MenuFileTest, LongLinesAreCutAndProcessLineMayChangeThem)
{
    // A bare parser is used here, since TParsed sets no OnProcessLine.
    TMenuNode root;
    TMenuFileParser parser(root);
    // OnProcessLine receives each line by reference and can rewrite it before it is stored, as the
    // first check shows.
    parser.OnProcessLine = [](QString& line) { line.replace(QStringLiteral("$USER"), QStringLiteral("EVA")); };
    // The last line is 302 characters long: "p", a blank and 300 "x".
    parser.Parse({QStringLiteral("@0 &A"), QStringLiteral(".INT $USER"), QStringLiteral("p ") + QString(300, 'x')});
    EXPECT_EQ(root.Child(0)->Obj->Lines.at(0), QStringLiteral(".INT EVA"));
    // Lines longer than 255 characters are cut to 255.
    EXPECT_EQ(root.Child(0)->Obj->Lines.at(1).size(), 255);
}

// ---- the menu bar built from a file

TEST(MenuFileTest, MenuBarFromAFile)
{
    TMenuFixture f;
    // Besides the two drop-downs, the file has an ".HD" title, a separator, an item with no lines
    // ("b: Prázdná"), and a top item "&Rychle" that carries its command itself.
    f.WriteMenu(QStringLiteral("Hlavni.MNU"), QStringLiteral(".HD Hlavní\n@0 &Soubor\na: Jedna\n.INT JEDNA\n-\n"
                                                             "b: Prázdná\n@0 &Rychle\n.INT RYCHLE\n"));
    QString seenFile;
    // The handler records the name it is given.
    f.menu->OnBfLoadMenu = [&](QObject*, QString& file, QString&, QString&) {
        seenFile = file;
        return true;
    };
    QStringList created;
    // QString::number prints Busy, so "0" means Busy was off when OnMenuCreated ran, and a single
    // entry means it ran once.
    f.menu->OnMenuCreated = [&](QObject*) { created << QString::number(f.menu->Busy); };
    // The file was written as "Hlavni.MNU" but is asked for in lower case.
    f.Load(QStringLiteral("hlavni.mnu")); // the file is found whatever its case

    ASSERT_TRUE(f.menu->Loaded());
    EXPECT_EQ(seenFile, QStringLiteral("HLAVNI.MNU")) << "the handler sees the name upper-cased";
    EXPECT_EQ(f.menu->FileMnu, QStringLiteral("hlavni.mnu")) << "the name keeps its case";
    EXPECT_EQ(created, QStringList{QStringLiteral("0")});
    // A bar that is not native keeps its actions inside the form, where the test can read them.
    EXPECT_FALSE(f.menu->isNativeMenuBar());
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("Hlavní"));
    EXPECT_EQ(f.menu->LevelTitles.value(0), QStringLiteral("Hlavní"));

    const QList<QAction*> bar = f.menu->actions();
    // The bar holds the two top items of the file and the end item.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_NE(bar.at(0)->menu(), nullptr) << "a top-level item with sub-items opens a drop-down";
    EXPECT_EQ(bar.at(1)->menu(), nullptr) << "a top-level item without sub-items is chosen on the bar";
    EXPECT_EQ(bar.at(2)->text(), QStringLiteral("&Konec"));
    EXPECT_EQ(bar.at(2)->shortcut(), QKeySequence(Qt::Key_Escape));
    // EndItemIndex is the end item's place on the bar, right after the file's two items.
    EXPECT_EQ(f.menu->EndItemIndex, 2);
    EXPECT_EQ(f.menu->EndItem()->Hint, QStringLiteral("Konec programu"));
    EXPECT_EQ(f.menu->EndItem()->Handler, TItemHandler::ExitProgram);

    const QList<QAction*> dropDown = bar.at(0)->menu()->actions();
    ASSERT_EQ(dropDown.size(), 3);
    EXPECT_TRUE(dropDown.at(1)->isSeparator());
    EXPECT_TRUE(dropDown.at(0)->isEnabled());
    // "b: Prázdná" has no lines, so its action is disabled.
    EXPECT_FALSE(dropDown.at(2)->isEnabled()) << "an item with nothing to run";
    // NodeOf maps a built action back to its tree item.
    EXPECT_EQ(f.menu->NodeOf(dropDown.at(0)), f.Item(QStringLiteral("A: Jedna")));
    EXPECT_NE(f.menu->Root().Obj, nullptr);
}

TEST(MenuFileTest, AMissingMenuFileClosesTheForm)
{
    TMenuFixture f;
    // The form is shown first so that closing it can be seen.
    f.form.show();
    f.Load(QStringLiteral("chybi.mnu"));
    EXPECT_FALSE(f.menu->Loaded());
    EXPECT_FALSE(f.form.isVisible());
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    // The message names the file with the menu folder path in front of it.
    EXPECT_TRUE(f.ui.boxes.at(0).text.contains(QStringLiteral("Soubor Menu \"") + f.dir.Path()
                                                + QStringLiteral("chybi.mnu\" nenalezen")))
        << f.ui.boxes.at(0).text;
}

TEST(MenuFileTest, HooksEnableAndHideItemsAndRefreshAllAsksAgain)
{
    TMenuFixture f;
    // Each of a to f tests one hook or test keyword. "data/znacka.txt" does not exist yet.
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &M\n"
                                                         "a: Int\n.INT zobraz\n"
                                                         "b: Skryta\n.INT B\n.NMEXT SKRYJ\n"
                                                         "c: Program\nprog -x\n"
                                                         "d: Test\n.INT D\n.TST data/znacka.txt\n"
                                                         "e: Existuje\nIF EXIST data/znacka.txt prog\n"
                                                         "f: TestMenu\n.INT F\n.TSTM vedle.txt\n"));
    // "vedle.txt" lies in the menu folder, where ".TSTM" looks.
    f.dir.Write(QStringLiteral("vedle.txt"), "x");
    QStringList asked;
    // markerOk lets the test change what OnEnabTstFil answers between refreshes.
    bool markerOk = true;
    f.menu->OnEnabItem = [&](QObject*, const QString& text) {
        asked << QStringLiteral("enab ") + text;
        // Only "ZOBRAZ", the upper-cased text of ".INT zobraz", is refused.
        return text != QLatin1String("ZOBRAZ");
    };
    // Only the ".NMEXT SKRYJ" text hides its item.
    f.menu->OnHideItem = [&](QObject*, const QString& text) { return text == QLatin1String("SKRYJ"); };
    f.menu->OnHideExt = [&](QObject*, const QString& line) {
        asked << QStringLiteral("ext ") + line;
        return false;
    };
    f.menu->OnEnabTstFil = [&](QObject*, const QString& folder, const QString& name) {
        asked << QStringLiteral("tst ") + folder + QLatin1Char('|') + name;
        return markerOk;
    };
    f.Load(QStringLiteral("m.mnu"));

    EXPECT_FALSE(f.Item(QStringLiteral("A: Int"))->Enabled) << "OnEnabItem refused";
    EXPECT_FALSE(f.Item(QStringLiteral("B: Skryta"))->Visible) << "the \".NMEXT\" text was hidden";
    EXPECT_FALSE(f.menu->ActionOf(f.Item(QStringLiteral("B: Skryta")))->isVisible());
    EXPECT_TRUE(asked.contains(QStringLiteral("ext PROG -X"))) << "texts reach the hooks upper-cased";
    EXPECT_FALSE(f.Item(QStringLiteral("D: Test"))->Enabled) << "the tested file is missing";
    EXPECT_FALSE(f.Item(QStringLiteral("E: Existuje"))->Enabled);
    EXPECT_TRUE(f.Item(QStringLiteral("F: TestMenu"))->Enabled) << "\".TSTM\" looks in the menu folder";
    EXPECT_FALSE(asked.contains(QStringLiteral("tst DATA/|ZNACKA.TXT"))) << "asked only when the file exists";

    QDir(f.dir.Path()).mkpath(QStringLiteral("data"));
    // The marker is written as "Znacka.TXT", in a different case from the name in the menu file.
    f.dir.Write(QStringLiteral("data/Znacka.TXT"), "x");
    asked.clear();
    // After RefreshAll returns false, Busy is off and BuildPhase is back at 0.
    EXPECT_FALSE(f.menu->RefreshAll());
    EXPECT_FALSE(f.menu->Busy);
    EXPECT_EQ(f.menu->BuildPhase, 0);
    EXPECT_TRUE(f.Item(QStringLiteral("E: Existuje"))->Enabled) << "\"IF EXIST\" finds the file whatever its case";
    EXPECT_TRUE(f.Item(QStringLiteral("D: Test"))->Enabled);
    EXPECT_TRUE(f.menu->ActionOf(f.Item(QStringLiteral("D: Test")))->isEnabled());
    EXPECT_TRUE(asked.contains(QStringLiteral("tst DATA/|ZNACKA.TXT")));

    // With the file present, OnEnabTstFil decides alone, so answering false turns D off again.
    markerOk = false;
    f.menu->RefreshAll();
    EXPECT_FALSE(f.Item(QStringLiteral("D: Test"))->Enabled) << "OnEnabTstFil has the last word";
}

TEST(MenuFileTest, RebuildingWithoutLoadingShowsATemporaryItem)
{
    TMenuFixture f;
    f.WriteMenu(QStringLiteral("m.mnu"), QStringLiteral("@0 &A\n.INT A\n"));
    // The menu is not rebuilt while loading, so a temporary disabled item shows until the items
    // are updated.
    f.menu->RebuildOnLoading = false;
    QStringList during;
    f.menu->OnMenuCreated = [&](QObject*) {
        // Each action's text is recorded, with " (off)" added when it is disabled, at the moment
        // OnMenuCreated runs.
        for (QAction* action : f.menu->actions())
            during << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    };
    f.Load(QStringLiteral("m.mnu"));
    EXPECT_TRUE(during.contains(QStringLiteral("Aktualizace položek menu... (off)")));
    // Afterwards only A and the end item remain.
    EXPECT_EQ(f.menu->actions().size(), 2) << "the temporary item is gone afterwards";
}

TEST(MenuFileTest, LineEndsOfAnyKind)
{
    TMenuFixture f;
    // The file mixes CR, LF and CR LF, and its last line has no end, so each kind of line end is
    // tested in one file.
    f.dir.WriteClosed(QStringLiteral("m.mnu"), base::ToCp1250(QStringLiteral("@0 &A\r.INT A\n@0 &B\r\n.INT B")));
    f.Load(QStringLiteral("m.mnu"));
    // There are three top items: A and B from the file, and the one the build adds.
    EXPECT_EQ(f.menu->Root().Count(), 3);
    EXPECT_EQ(f.Item(QStringLiteral("B"))->Obj->Lines, QStringList{QStringLiteral(".INT B")});
}
