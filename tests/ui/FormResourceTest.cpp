/*
 * Tests the recording and reapplying of the texts that forms declare. Each form class declares its
 * controls' captions, hints, text and combo items in its constructor: DeclareText sets the text at
 * once and records it under the class name in the form's resource index. For some version codes,
 * set by TVersionGuard, DoCreate builds one resource tree per class, own class first, and puts
 * back texts whose current value has the same length as the declared one but differs. Descendant
 * texts are applied last and win, and for other codes the texts are left as they are.
 */
#include "ui/RaFormResource.h"

#include "base/RaWinVer.h"
#include "support/VersionGuard.h"
#include "ui/RaForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace ui;
using testing_support::TVersionGuard;

namespace {

class TBaseTextForm : public TRForm
{
    Q_OBJECT

public:
    TBaseTextForm()
    {
        Title->setObjectName(QStringLiteral("Title"));
        Mode->setObjectName(QStringLiteral("Mode"));
        Kinds->setObjectName(QStringLiteral("Kinds"));
        Gone->setObjectName(QStringLiteral("Gone"));
        // A null control stands for the form, so this caption becomes the window title.
        DeclareText(*this, nullptr, QStringLiteral("Caption"), QStringLiteral("Řazení"));
        DeclareText(*this, Title, QStringLiteral("Caption"), QStringLiteral("Alfa"));
        DeclareText(*this, Mode, QStringLiteral("Caption"), QStringLiteral("Přepis"));
        DeclareText(*this, Mode, QStringLiteral("Hint"), QStringLiteral("Režim"));
        DeclareItems(*this, Kinds, {QStringLiteral("Účet"), QStringLiteral("Daň")});
        // Gone gets a text only so one test can delete it and show that a missing control is
        // passed over.
        DeclareText(*this, Gone, QStringLiteral("Caption"), QStringLiteral("Pryč"));
    }

    QLabel* Title = new QLabel(this);
    QLabel* Mode = new QLabel(this);
    QComboBox* Kinds = new QComboBox(this);
    QLabel* Gone = new QLabel(this);
};

class TDerivedTextForm : public TBaseTextForm
{
    Q_OBJECT

public:
    TDerivedTextForm()
    {
        Code->setObjectName(QStringLiteral("Code"));
        // Redeclaring Title at the derived level gives the index a second class entry, with Beta
        // overriding Alfa.
        DeclareText(*this, Title, QStringLiteral("Caption"), QStringLiteral("Beta"));
        DeclareText(*this, Code, QStringLiteral("Text"), QStringLiteral("čtyři"));
    }

    QLineEdit* Code = new QLineEdit(this);
};

// Texts mangled the way a wrong code page does: same length, other characters.
void Mangle(TDerivedTextForm& form)
{
    form.setWindowTitle(QStringLiteral("?azení"));
    // Gama has the same length as both Alfa and Beta, so the final text shows which declaration
    // was applied last.
    form.Title->setText(QStringLiteral("Gama"));
    form.Mode->setText(QStringLiteral("P?epis"));
    form.Mode->setToolTip(QStringLiteral("Re?im"));
    form.Kinds->setItemText(0, QStringLiteral("?čet"));
    form.Code->setText(QStringLiteral("?tyři"));
}

} // namespace

TEST(FormResourceTest, DeclaringSetsTheTextAndRecordsItsClassLevel)
{
    TDerivedTextForm form;
    EXPECT_EQ(form.Mode->text(), QStringLiteral("Přepis"));
    EXPECT_EQ(form.Title->text(), QStringLiteral("Beta"));
    EXPECT_EQ(form.Kinds->count(), 2);
    // There is one index entry per class level; lookup by class name ignores case, and an empty
    // name gives -1.
    const QVector<TFormResource>& index = form.Resources().Index;
    ASSERT_EQ(index.size(), 2);
    EXPECT_EQ(FindFormResource(form, QStringLiteral("tbasetextform")), 0);
    EXPECT_EQ(FindFormResource(form, QStringLiteral("TDerivedTextForm")), 1);
    EXPECT_EQ(FindFormResource(form, QString()), -1);
}

TEST(FormResourceTest, VersionsThatNeedItReapplyMangledTextsAtCreation)
{
    // The guard sets the version code for this scope only.
    TVersionGuard version(25);
    TDerivedTextForm form;
    Mangle(form);
    // A text of a different length does not count as mangled and keeps its new value.
    form.Mode->setToolTip(QStringLiteral("Jiný režim")); // another length: left alone
    delete form.Gone; // a control that no longer exists is skipped
    // DoCreate is called after the mangling so the reapply pass sees the changed texts.
    form.DoCreate();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Řazení"));
    EXPECT_EQ(form.Mode->text(), QStringLiteral("Přepis"));
    EXPECT_EQ(form.Mode->toolTip(), QStringLiteral("Jiný režim"));
    EXPECT_EQ(form.Kinds->itemText(0), QStringLiteral("Účet"));
    EXPECT_EQ(form.Code->text(), QStringLiteral("čtyři"));
    EXPECT_EQ(form.Title->text(), QStringLiteral("Beta")) << "the descendant's text is applied last";
    const QVector<TFormResource>& trees = form.Resources().FormResourceTrees;
    ASSERT_EQ(trees.size(), 2);
    EXPECT_EQ(trees[0].ClassName, QStringLiteral("TDerivedTextForm")) << "own class first";
    EXPECT_EQ(trees[1].ClassName, QStringLiteral("TBaseTextForm"));
}

TEST(FormResourceTest, OtherVersionsLeaveTheTextsAlone)
{
    // For these codes no resource trees are built and the mangled texts remain.
    for (const quint8 code : {quint8(0), quint8(21), quint8(32)}) { // 0: the fixed code of this system
        TVersionGuard version(code);
        TDerivedTextForm form;
        Mangle(form);
        form.DoCreate();
        EXPECT_EQ(form.Mode->text(), QStringLiteral("P?epis")) << int(code);
        EXPECT_TRUE(form.Resources().FormResourceTrees.isEmpty()) << int(code);
    }
    // Once the guards are gone, the code is back to its value outside the test.
    EXPECT_EQ(base::GetWindowsVersionCode(), 33);
}

// The texts are compared only up to 255 characters: head+a and head+b both have 256 characters and
// differ only at index 255, so the label is left alone.
TEST(FormResourceTest, TextsDifferingOnlyAfter255CharactersAreLeftAlone)
{
    TRForm form;
    auto* label = new QLabel(&form);
    label->setObjectName(QStringLiteral("Long"));
    const QString head(255, QLatin1Char('x'));
    DeclareText(form, label, QStringLiteral("Caption"), head + QStringLiteral("a"));
    label->setText(head + QStringLiteral("b"));
    TVersionGuard version(30);
    ReapplyFormTexts(form);
    EXPECT_EQ(label->text(), head + QStringLiteral("b"));
}

TEST(FormResourceTest, SameLengthDiffers)
{
    // True only for equal lengths with different content; equal texts and different lengths both
    // give false.
    EXPECT_TRUE(SameLengthDiffers(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(SameLengthDiffers(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(SameLengthDiffers(QStringLiteral("abc"), QStringLiteral("abcd")));
}

#include "FormResourceTest.moc"
