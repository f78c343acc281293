// A paint device that records QPainter drawing into a display list.
//
//     TMetafile page;
//     page.Bounds = QRect(0, 0, 4960, 7016); // A4 at 600 dpi
//     page.Dpi = 600;
//     TMetafileDevice device(page);
//     QPainter painter(&device);
//     painter.drawText(...);
//
// The painter's transformation is applied to the coordinates as they are
// recorded; fonts get their pixel height at the list's resolution, text its
// advances measured with hinting off. Records are appended to the list.
#pragma once

#include "platform/RMetafile.h"

#include <QPaintDevice>
#include <QVector>

#include <memory>

namespace platform {

class TMetafileEngine;

class TMetafileDevice : public QPaintDevice
{
public:
    explicit TMetafileDevice(TMetafile& list);
    ~TMetafileDevice() override;

    TMetafile& List() const { return m_list; }
    // The advances (painter units, one per UTF-16 unit) of the text the
    // painter draws next: when it arrives whole, they place its characters
    // instead of advances measured here. Any next text clears them.
    void SetNextTextAdvances(const QString& text, const QVector<double>& advances);
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    TMetafile& m_list;
    std::unique_ptr<TMetafileEngine> m_engine;
};

} // namespace platform
