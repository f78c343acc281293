/*
 * Keeps one prepared picture per lower-cased box name and returns it while source image, size, fit
 * and lightening match; otherwise it calls make.
 */
#include "notice/QlPictureCache.h"

namespace notice {

QImage TNoticePictureCache::Prepared(const QString& box, const QImage& source, QSize boxSize, bool fit, int lighten,
                                     const std::function<QImage()>& make)
{
    TEntry& kept = m_boxes[box.toLower()];
    if (!kept.Result.isNull() && kept.Source == source.cacheKey() && kept.Box == boxSize && kept.Fit == fit
        && kept.Lighten == lighten)
        return kept.Result;
    kept = TEntry{}; // the old picture goes before the new one is made
    QImage made = make();
    // A null result is not kept, so the next call makes it again.
    if (!made.isNull())
        kept = TEntry{source.cacheKey(), boxSize, fit, lighten, made};
    return made;
}

} // namespace notice
