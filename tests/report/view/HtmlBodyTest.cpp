// The HTML body export of a file-based report: one run onto a single long
// page, written as that page's divisions without the document around them.
#include "report/run/RunFixture.h"

#include "report/view/SestViewServices.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Services are registered for each test and unregistered in TearDown, before the member they point
// to is destroyed with the fixture.
struct THtmlBodyFixture : TRunFixture {
    void SetUp() override
    {
        TRunFixture::SetUp();
        RegisterReportServices(&services);
    }
    void TearDown() override { RegisterReportServices(nullptr); }

    QByteArray Read(const QString& name)
    {
        QFile f(name);
        // A file that cannot be opened reads as "<missing>", so the content checks below fail on
        // that text rather than on empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TViewReportServices services;
    testing_support::TTempDir dir{false};
};

} // namespace

TEST_F(THtmlBodyFixture, TheBodyHoldsEveryRecordOnOnePageAndNoDocumentAround)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back({QStringLiteral("Praha"), QStringLiteral("Zaznam%1").arg(i)});
    // Eight rows with the same first value and texts Zaznam0 to Zaznam7, all of which must land in
    // the one body.
    Data(rows);
    report.IsStored = true;
    report.SetPredloha(PagedTemplate(300));
    const QString name = dir.File("telo.html");
    ASSERT_EQ(report.SaveHtmlBody(name), seOK);
    const QByteArray html = Read(name);
    EXPECT_FALSE(html.contains("<HTML>")) << "no document head";
    EXPECT_FALSE(html.contains("</HTML>")) << "no document end";
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(html.contains(QStringLiteral("Zaznam%1").arg(i).toLatin1())) << i;
    EXPECT_EQ(html.count("Strana"), 1) << "one page foot: no page breaks";
    EXPECT_EQ(html.count("Konec"), 1);
    EXPECT_FALSE(report.SingleLongPage) << "the mode ends with the export";

    // the divisions stand one below the other down the one page
    const QRegularExpression top(QStringLiteral("top: (\\d+)px;[^>]*>[^<]*Zaznam7"));
    // The pattern takes the top offset of the division holding Zaznam7, the last record, so the
    // deepest placement is the one checked.
    const auto m = top.match(QString::fromLatin1(html));
    ASSERT_TRUE(m.hasMatch()) << html;
    EXPECT_GT(m.captured(1).toInt(), 2000) << "below where a page would have ended";

    // a normal run afterwards breaks pages again
    EXPECT_EQ(report.PrepareRun(), seOK);
    // PrepareRun builds the output with paging again, which shows that SaveHtmlBody left the
    // single-page mode off.
    EXPECT_GT(report.Vystup().PageCount(), 1);
}

TEST_F(THtmlBodyFixture, AnUnwritableBodyGivesSixAndTheModeStillEnds)
{
    Data({{"Praha", "A"}});
    report.IsStored = true;
    report.SetPredloha(PagedTemplate(20));
    std::vector<TSestError> errors;
    // Records every error passed to the handler, so the check below can require exactly one
    // seWriteFile.
    report.OnError = [&](TSestava&, TSestError e) {
        errors.push_back(e);
        return true;
    };
    // The folder "chybí" is never created, so the file cannot be opened for writing.
    EXPECT_EQ(report.SaveHtmlBody(dir.File("chybí/telo.html")), seWriteFile);
    EXPECT_EQ(errors, std::vector<TSestError>{seWriteFile});
    EXPECT_FALSE(report.SingleLongPage);
    EXPECT_FALSE(QFile::exists(dir.File("chybí/telo.html")));
}
