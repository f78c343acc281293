// The road from the report component to the template designer. The
// designer lives above the report engine and registers its hook at start;
// without one the edit operations give 9.
#pragma once

#include <QRect>

#include <functional>

class QObject;

namespace report {

class TSestavaTyp;

// One opening of the designer for a report.
struct TEditRequest
{
    TSestavaTyp* Report = nullptr;
    // The designer's owner: none for EditAt (the application), the master's
    // designer for a detail edited from it.
    QObject* Owner = nullptr;
    // EditOwned: the owner's designer wants the window; it fails with 9.
    bool Owned = false;
    // The template's description does not replace the report's own.
    bool KeepDescription = false;
    // EditAt: bounds (used when not empty), position and window state
    // (0 normal, 1 minimised, 2 maximised), as the preview takes them.
    QRect Rect;
    int Position = 0;
    int WindowState = 2;
};

// Opens the designer modally: 0 when it was closed with OK, 3 otherwise,
// 3 (EditAt) or 9 (EditOwned) when it could not be opened. Never throws.
using TDesignerHook = std::function<int(const TEditRequest&)>;

// Registers the designer (an empty hook removes it).
void RegisterDesignerHook(TDesignerHook hook);
const TDesignerHook& DesignerHook();

} // namespace report
