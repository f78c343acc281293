// The font dialog of the programs: Qt's own dialog with an Apply button that
// puts the dialog's font in place while the dialog stays open.
#pragma once

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ui {

// Shows the dialog modally, starting at the font given. Apply hands the
// dialog's current font to apply; OK returns the chosen font, Cancel and
// the close box nothing. The dialog carries objectName and its Apply button
// the name "ApplyButton".
std::optional<QFont> RunFontDialog(QWidget* parent, const QFont& start, const QString& objectName,
                                   bool fixedPitchOnly, const std::function<void(const QFont&)>& apply);

} // namespace ui
