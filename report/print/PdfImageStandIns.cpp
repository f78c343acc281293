#include "report/print/PdfImageStandIns.h"

#include "report/draw/SestUtil.h"
#include "report/print/PdfJobText.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPaintEngine>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace report {

namespace {

// What Qt's PDF engine asks of its JPEG writer.
constexpr int EngineJpegQuality = 94;
constexpr int StandInSide = 8;
// The kept codes: the pictures used last, within a count and a memory bound.
// A notice holds three pictures of its own and its template several more.
constexpr size_t KeptPictures = 16;
constexpr qint64 KeptBytes = qint64(128) * 1024 * 1024;

QByteArray EngineJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(EngineJpegQuality);
    return writer.write(image) ? bytes : QByteArray();
}

struct TKeptJpeg {
    QImage Picture; // held, so that its key names no other picture
    QByteArray Jpeg;
    // Used is a stamp from Clock, raised on each hit, so the smallest stamp marks the least
    // recently used code.
    quint64 Used = 0;
};

struct TKeptJpegs {
    std::map<qint64, TKeptJpeg> ByKey;
    quint64 Clock = 0;

    void Trim()
    {
        // the picture in hand always stays
        TrimLeastUsed(ByKey, KeptPictures, KeptBytes, 1, [](const TKeptJpeg& kept) {
            // The held image and its code both count toward KeptBytes.
            return kept.Picture.sizeInBytes() + kept.Jpeg.size();
        });
    }
};

TKeptJpegs& Kept()
{
    static TKeptJpegs kept;
    return kept;
}

bool EngineWritesJpeg()
{
    // The answer is asked once per process and kept for the rest of the run.
    static const bool supported = QImageWriter::supportedImageFormats().contains("jpeg");
    return supported;
}

// A stand-in nothing else in a job looks like: 8 x 8 black and white pixels
// spelling a random 64-bit mark.
QImage StandInImage(quint64 mark)
{
    QImage image(StandInSide, StandInSide, QImage::Format_RGB32);
    // Bit i goes to column i % 8 and row i / 8, so bit 0 is the top-left pixel and bit 8 starts
    // the second row.
    for (int i = 0; i < StandInSide * StandInSide; ++i)
        image.setPixel(i % StandInSide, i / StandInSide, (mark >> i) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// The number in `pdf` at `at` (digits only), or -1.
qint64 NumberAt(const QByteArray& pdf, qsizetype at, qsizetype* end = nullptr)
{
    qsizetype i = at;
    qint64 value = 0;
    while (i < pdf.size() && i - at < 12 && pdf.at(i) >= '0' && pdf.at(i) <= '9')
        value = value * 10 + (pdf.at(i++) - '0');
    // More than twelve digits are rejected too, so the value never overflows. `end` is written
    // only on success.
    if (i == at || (i < pdf.size() && pdf.at(i) >= '0' && pdf.at(i) <= '9'))
        return -1;
    if (end)
        *end = i;
    return value;
}

// The edits that give the stand-in image object whose data starts at `data`
// the picture's size and code; false when it is not laid out as Qt writes it.
bool PictureEdits(const QByteArray& pdf, qsizetype data, qsizetype standInLength, QSize size, const QByteArray& code,
                  std::vector<TPdfEdit>& edits)
{
    // `data` follows "stream" and its line break: seven bytes back for "\n", eight for "\r\n".
    qsizetype streamWord = data - 7;
    if (streamWord >= 1 && pdf.at(data - 1) == '\n' && pdf.at(data - 2) == '\r')
        --streamWord;
    if (streamWord < 0 || pdf.mid(streamWord, 6) != "stream")
        return false;
    const qsizetype after = data + standInLength;
    if (pdf.mid(after, 10) != "\nendstream" && pdf.mid(after, 11) != "\r\nendstream")
        return false;
    // the dictionary: from the object's start to the stream
    const qsizetype open = pdf.lastIndexOf("<<", streamWord);
    const qsizetype object = pdf.lastIndexOf(" obj", streamWord);
    // The object header must come before the dictionary, and the dictionary may be at most 1024
    // bytes long.
    if (open < 0 || object < 0 || object > open || streamWord - open > 1024)
        return false;
    const QByteArray dictionary = pdf.mid(open, streamWord - open);
    // Exactly one "<<" means a dictionary without nested dictionaries, so the first Width, Height
    // and Length matches are the image's own.
    if (dictionary.count("<<") != 1 || !dictionary.contains("/Subtype /Image") || !dictionary.contains("/Filter /DCTDecode"))
        return false;
    static const QRegularExpression width(QStringLiteral(R"(/Width (\d+)\s)"));
    static const QRegularExpression height(QStringLiteral(R"(/Height (\d+)\s)"));
    static const QRegularExpression length(QStringLiteral(R"(/Length (\d+)( (\d+) R)?\s)"));
    // Latin-1 maps each byte to one character, so the captured offsets are byte offsets in the
    // PDF.
    const QString text = QString::fromLatin1(dictionary);
    const QRegularExpressionMatch w = width.match(text);
    const QRegularExpressionMatch h = height.match(text);
    const QRegularExpressionMatch l = length.match(text);
    if (!w.hasMatch() || !h.hasMatch() || !l.hasMatch() || w.captured(1) != QString::number(StandInSide)
        || h.captured(1) != QString::number(StandInSide))
        return false;
    // For a 1200 x 800 picture, "/Width 8 " becomes "/Width 1200 " and "/Height 8 " becomes
    // "/Height 800 ".
    edits.push_back({open + w.capturedStart(1), w.capturedLength(1), QByteArray::number(size.width())});
    edits.push_back({open + h.capturedStart(1), h.capturedLength(1), QByteArray::number(size.height())});
    edits.push_back({data, standInLength, code});
    if (l.capturedLength(2) == 0) {
        if (l.captured(1).toLongLong() != standInLength)
            return false;
        edits.push_back({open + l.capturedStart(1), l.capturedLength(1), QByteArray::number(code.size())});
        return true;
    }
    // the length is an object of its own, written after the stream
    const QByteArray head = "\n" + l.captured(1).toLatin1() + ' ' + l.captured(3).toLatin1() + " obj";
    // The search starts after the stream and looks for "\n" followed by the object and generation
    // numbers taken from "N G R".
    const qsizetype lengthObject = pdf.indexOf(head, after);
    if (lengthObject < 0)
        return false;
    qsizetype at = lengthObject + head.size();
    while (at < pdf.size() && (pdf.at(at) == '\n' || pdf.at(at) == '\r' || pdf.at(at) == ' '))
        ++at;
    qsizetype end = 0;
    if (NumberAt(pdf, at, &end) != standInLength)
        return false;
    edits.push_back({at, end - at, QByteArray::number(code.size())});
    return true;
}

} // namespace

bool TakesJpeg(const QPainter& painter, const QImage& picture, const QRectF& source)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf && picture.format() == QImage::Format_RGB32
           && source.toRect() == picture.rect() && !painter.testRenderHint(QPainter::LosslessImageRendering)
           && EngineWritesJpeg();
}

QByteArray PdfPictureJpeg(const QImage& picture)
{
    if (picture.isNull() || picture.format() != QImage::Format_RGB32)
        return QByteArray();
    TKeptJpegs& kept = Kept();
    const auto it = kept.ByKey.find(picture.cacheKey());
    if (it != kept.ByKey.end()) {
        it->second.Used = ++kept.Clock;
        return it->second.Jpeg;
    }
    const QByteArray jpeg = EngineJpeg(picture);
    // A failed encoding is not kept, so the next call tries again.
    if (jpeg.isEmpty())
        return jpeg;
    kept.ByKey[picture.cacheKey()] = TKeptJpeg{picture, jpeg, ++kept.Clock};
    kept.Trim();
    return jpeg;
}

void ClearPdfPictureJpegs()
{
    Kept().ByKey.clear();
}

const TPdfImageStandIns::TStandIn& TPdfImageStandIns::StandInFor(const QImage& picture, const QByteArray& code)
{
    for (const TStandIn& s : m_standIns)
        if (s.PictureKey == picture.cacheKey())
            return s;
    TStandIn standIn;
    standIn.PictureKey = picture.cacheKey();
    standIn.PictureSize = picture.size();
    standIn.PictureCode = code;
    do {
        standIn.Image = StandInImage(QRandomGenerator::global()->generate64());
        standIn.Code = EngineJpeg(standIn.Image);
    } while (std::any_of(m_standIns.begin(), m_standIns.end(), [&](const TStandIn& s) { return s.Code == standIn.Code; }));
    m_standIns.push_back(std::move(standIn));
    return m_standIns.back();
}

void TPdfImageStandIns::Draw(QPainter& painter, const QRectF& target, const QImage& picture, const QRectF& source)
{
    const QByteArray code = TakesJpeg(painter, picture, source) ? PdfPictureJpeg(picture) : QByteArray();
    if (code.isEmpty()) {
        painter.drawImage(target, picture, source);
        return;
    }
    const TStandIn& standIn = StandInFor(picture, code);
    // The source rectangle is not passed on, since TakesJpeg has already required it to be the
    // whole picture.
    painter.drawImage(target, standIn.Image, QRectF(standIn.Image.rect()));
}

bool TPdfImageStandIns::PutBack(QByteArray& pdf) const
{
    std::vector<TPdfEdit> edits;
    // The search resumes after each match, and every occurrence must pass PictureEdits. The first
    // one that does not makes the whole call false before any edit is applied.
    for (const TStandIn& s : m_standIns) {
        // a stand-in the engine did not write leaves nothing to put back
        for (qsizetype at = pdf.indexOf(s.Code); at >= 0; at = pdf.indexOf(s.Code, at + s.Code.size()))
            if (!PictureEdits(pdf, at, s.Code.size(), s.PictureSize, s.PictureCode, edits))
                return false;
    }
    // Without edits the PDF stays as it is and the call succeeds.
    return edits.empty() || ApplyPdfEdits(pdf, std::move(edits));
}

} // namespace report
