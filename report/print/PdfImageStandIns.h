// Pictures of a drawn PDF job, coded once per picture instead of once per job.
//
// Qt's PDF engine codes every opaque picture of a job as JPEG (quality 94),
// anew in each job, although the same picture gives the same bytes each time.
// A job drawn through TPdfImageStandIns draws such a picture as a small
// stand-in picture of its own; once the job file is written, PutBack gives
// each stand-in's image object the picture's size and the very JPEG bytes
// Qt's engine would have written for it, coded once and kept with the picture
// (PdfPictureJpeg). Where the stand-in is placed, the picture is: the page
// maps an image onto its place whatever its pixel size.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace report {

// The JPEG bytes Qt's PDF engine writes for `picture` (quality 94), kept for
// the pictures used last so that a picture printed again is not coded again;
// empty when the picture is not one Qt codes as JPEG (see TakesJpeg).
QByteArray PdfPictureJpeg(const QImage& picture);
// Whether Qt's PDF engine writes this part of the picture as a JPEG of the
// whole picture: an opaque 32-bit picture drawn whole, without lossless
// drawing asked for.
bool TakesJpeg(const QPainter& painter, const QImage& picture, const QRectF& source);
// Forgets the kept codes (tests; memory).
void ClearPdfPictureJpegs();

class TPdfImageStandIns
{
public:
    // Draws the `source` part of `picture` into `target`: a stand-in when Qt's
    // engine codes it as JPEG, else the picture itself. A picture drawn again
    // in the same job gets the same stand-in, so it is written once.
    void Draw(QPainter& painter, const QRectF& target, const QImage& picture, const QRectF& source);

    bool IsEmpty() const { return m_standIns.empty(); }

    // Puts the pictures in place of their stand-ins in the finished job, with
    // the stream lengths and the cross-reference table moved along. False,
    // with the bytes unchanged, when a stand-in's image object is not laid
    // out as Qt writes it: such a job shows stand-ins and must not go out.
    bool PutBack(QByteArray& pdf) const;

private:
    struct TStandIn {
        qint64 PictureKey = 0;
        QImage Image;         // kept: the engine writes it once by its key
        QByteArray Code;      // the stand-in as the engine writes it
        QSize PictureSize;
        QByteArray PictureCode;
    };
    std::vector<TStandIn> m_standIns;

    const TStandIn& StandInFor(const QImage& picture, const QByteArray& code);
};

} // namespace report
