/*
 * Drives the notice editor form end to end. A fixture points the program, data and work folders at
 * a temporary directory holding an INI file. The test then edits a notice through the form, checks
 * what NoticeFillData reads from it, and checks what ptQueloTiskOddilu writes into the built-in
 * template's body.
 */
#include "notice/QlFill.h"
#include "notice/QlInfo.h"
#include "notice/QlTemplate.h"

#include "base/RaCodePage.h"
#include "base/RaSettings.h"
#include "report/run/Sestavy.h"
#include "ui/RaMemo.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

class FillEditorTest : public ::testing::Test
{
protected:
    FillEditorTest()
    {
        base::CfgProgramDir = dir.Path();
        base::CfgDataDir = dir.Path();
        base::CfgWorkDir = dir.Path();
        // Written in code page 1250 with CRLF lines before any form exists; its font and firm-name
        // entries are what the test later expects in the fill data.
        dir.Write(QStringLiteral("MVQuelo.ini"),
                  base::ToCp1250(QStringLiteral("[Main]\r\nrcbFontNameVers=Times New Roman\r\nrcbFontSizeJmeno=4\r\n"
                                                "reNazevFirmy=Pohřební služba Klid\r\n")));
    }
    // Deletes the form if a test made one and nulls the global frmQlInfo, so no later test can
    // reach the deleted form through it.
    ~FillEditorTest() override
    {
        delete form;
        frmQlInfo = nullptr;
    }

    TTempDir dir;
    TScriptedUi ui;
    // Members are built before the constructor body runs, so each TRestore saves the setting
    // before the body overwrites it; declared after dir, they are destroyed first and restore the
    // settings before the temporary folder goes.
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> workDir{base::CfgWorkDir};
    TfrmQlInfo* form = nullptr;
};

} // namespace

TEST_F(FillEditorTest, TheEditorsValuesReachTheTemplate)
{
    form = new TfrmQlInfo;
    form->SetUpForKind(false);
    form->ClearNotice();
    TNotice n = form->Notice();
    n.TypOznameni = QStringLiteral("Oznamujeme smutnou zprávu");
    n.Jmeno = QStringLiteral("Marie Nováková");
    n.Vers = QStringLiteral("Odešla jsi tiše");
    n.Pozustali[0] = {QStringLiteral("Jan, manžel"), QStringLiteral("0"), QStringLiteral(" ")};
    form->SetNotice(n);

    const TNoticeFillData data = NoticeFillData(*form);
    EXPECT_FALSE(data.Man);
    // The INI's stored size 4 for the name font comes out as 32 points here, and again as the
    // printed element's point size below.
    EXPECT_EQ(data.Fonts[TNoticeFonts::Jmeno].Size, 32);
    EXPECT_EQ(data.Fonts[TNoticeFonts::Vers].Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(data.NazevFirmy, QStringLiteral("Pohřební služba Klid"));
    EXPECT_EQ(data.HourWord, QStringLiteral("hod."));

    report::TSestava report;
    report.SetPredloha(NoticeTemplateLines());
    bool print = true;
    ptQueloTiskOddilu(*form, report, report::snBody, print);
    EXPECT_TRUE(print);
    // the trailing zero and blank lines are gone from the editor itself
    EXPECT_EQ(form->rmPozustali[0]->toPlainText(), QStringLiteral("Jan, manžel"));
    // Indexes the body's elements by identifier; a duplicate identifier would keep only the last
    // element.
    const report::TOddilSestavy& body = *report.Oddily().GetOddil(report::snBody);
    QMap<QString, const report::TSiReportElement*> byId;
    for (int i = 0; i < body.GetCount(); ++i)
        byId[body.GetElement(i)->Identifier] = body.GetElement(i);
    EXPECT_EQ(byId["mvqPan"]->GetText(), QStringLiteral("paní"));
    EXPECT_EQ(byId["mvqJmeno"]->GetText(), QStringLiteral("Marie Nováková"));
    EXPECT_EQ(byId["mvqJmeno"]->Font.Font.pointSize(), 32);
    EXPECT_EQ(byId["mvqVers"]->Font.Font.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(byId["mvqNazevFirmy"]->GetText(), QStringLiteral("Pohřební služba Klid"));
    EXPECT_TRUE(byId["mvqNazevFirmy"]->Printable);
    EXPECT_EQ(byId["mvqJmeno11"]->GetText(), QStringLiteral("Jan, manžel"));
    // Only one mourner line is left after tidying, so the second row of the first column is not
    // printed.
    EXPECT_FALSE(byId["mvqJmeno12"]->Printable);

    // other sections are left alone
    ptQueloTiskOddilu(*form, report, report::snPageHead, print);
    EXPECT_TRUE(print);
}
