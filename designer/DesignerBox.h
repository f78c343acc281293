// The designer's message boxes, through the system's one box service.
#pragma once

#include <QString>

namespace designer {

// A box without check boxes; returns the button (platform::TMsgResult).
int DesignerBox(const QString& caption, const QString& text, unsigned style);

} // namespace designer
