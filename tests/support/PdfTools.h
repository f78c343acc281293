// Poppler's tools run on a PDF for the tests that check PDF output.
#pragma once

#include "support/TempDir.h"

#include <QDir>
#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace testing_support {

// The standard output of a tool, as UTF-8.
inline QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One field of pdfinfo's answer ("Pages", "Page size", ...).
inline QString PdfInfoField(const QString& pdf, const QString& field)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QStringLiteral("^") + field + QStringLiteral(":\\s*(.*)$"),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The top left of a word on its page in points, from pdftotext's boxes;
// (-1, -1) when the word is not there.
inline QPointF WordPosition(const QString& pdf, const QString& word)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>") + word
                                + QStringLiteral("</word>"));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
}

// The pictures of a PDF as pdfimages lists them: pixel size, coding, placement.
inline QString PdfImageList(const QString& pdf)
{
    return RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
}

// The coded bytes of every picture of a PDF, in order.
inline std::vector<QByteArray> PdfImageBytes(const QString& pdf)
{
    TTempDir dir(false);
    RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, dir.File(QStringLiteral("i"))});
    std::vector<QByteArray> bytes;
    for (const QString& name : QDir(dir.Path()).entryList(QDir::Files, QDir::Name))
        bytes.push_back(dir.Read(name));
    return bytes;
}

// Every page of a PDF rasterised by pdftoppm at 100 dpi.
inline std::vector<QImage> PdfPages(const QString& pdf)
{
    TTempDir dir(false);
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf,
                                         dir.File(QStringLiteral("p"))});
    std::vector<QImage> pages;
    for (const QString& name : QDir(dir.Path()).entryList(QDir::Files, QDir::Name))
        pages.push_back(QImage(dir.File(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

} // namespace testing_support
