// Small templates and a report over rows of (Mesto, Jmeno) for the run
// tests, whose output is compared as text dumps of the placed elements.
#pragma once

#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "support/ScriptedUi.h"
#include "support/TemplateLines.h"

#include <gtest/gtest.h>

using namespace report;

// One element line: tag, kind, source, rectangle, text options, text, condition.
inline QString El(const QString& tag, int kind, const QString& source, int left, int top, int width, int height,
           const QString& text = QString(), int textOptions = 0, const QString& condition = QString())
{
    return testing_support::TemplateElementLine({.Tag = tag, .Kind = kind, .Source = source, .Left = left, .Top = top,
                                                 .Width = width, .Height = height, .TextOptions = textOptions,
                                                 .Text = text, .Condition = condition});
}

inline QString Section(int n, bool visible, int height, int options = 0)
{
    return QStringLiteral("I,3,%1,%2,%3,%4").arg(n).arg(visible ? 1 : 0).arg(height).arg(options);
}

struct TRunFixture : ::testing::Test {
    void SetUp() override { ResetPageSettings(); }

    // A report over rows of (Mesto, Jmeno).
    void Data(const std::vector<std::pair<QString, QString>>& rows)
    {
        data.Fields = {TDataField{QStringLiteral("Mesto"), QStringLiteral("Město"), ftString, 0, 10},
                       TDataField{QStringLiteral("Jmeno"), QStringLiteral("Jméno"), ftString, 0, 10}};
        for (const auto& [town, name] : rows)
            data.Rows.push_back({QVariant(town), QVariant(name)});
        source.DataSet = &data;
        report.SetDataSource(&source);
        report.LoadFieldLists();
    }

    QString Run(const TPredloha& lines, TSestError expected = seOK)
    {
        report.SetPredloha(lines);
        EXPECT_EQ(report.GenerateReport(true), expected);
        return DumpOutput(report.Vystup());
    }

    testing_support::TScriptedUi ui;
    TMemoryDataSet data;
    TDataSource source;
    TSestava report;
};

// Head and foot with the page number and a field, a body with two fields.
inline TPredloha PagedTemplate(int bodyHeight)
{
    return {
        Section(snReportStart, true, 20),
        Section(snPageHead, true, 40),
        Section(snBody, true, bodyHeight),
        Section(snReportEnd, true, 20),
        Section(snPageFoot, true, 30),
        El("Z", 1, "0", 0, 0, 200, 20, "Začátek"),
        El("H", 5, "3", 0, 0, 100, 20),
        El("H", 2, "1", 100, 0, 200, 20),
        El("T", 2, "0", 0, 0, 200, 20),
        El("T", 2, "1", 200, 0, 200, 20),
        El("K", 1, "0", 0, 0, 200, 20, "Konec"),
        El("P", 1, "0", 0, 0, 100, 20, "Strana"),
        El("P", 5, "3", 100, 0, 100, 20),
        El("P", 2, "1", 200, 0, 200, 20),
    };
}


