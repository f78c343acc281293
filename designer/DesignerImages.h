// The designer's 43 pictures, drawn here so that they show with any style:
// 0 the selection arrow, 1-11 the data tools, 12-19 the graphic tools, 20
// a detail, 21-34 the window's commands, 35-37 the user-function commands,
// 38-41 the section nodes of the element tree, 42 its root.
#pragma once

#include <QIcon>

namespace designer {

constexpr int DesignerImageCount = 43;
// The window's commands in tool-bar order take images 21-34.
constexpr int FirstCommandImage = 21;

// A 16 x 16 picture; an empty icon outside 0-42.
QIcon DesignerImage(int index);

} // namespace designer
