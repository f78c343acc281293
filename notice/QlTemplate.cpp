/*
 * Produces the lines of the notice template as a list of strings: fixed header lines beginning
 * "I," followed by one element line beginning "T," for each picture, frame and text box, in the
 * order listed. BodyLine assembles every element line from its numbers, while TextLine,
 * PictureLine and FrameLine fix the kind, source, font and style values for their element type.
 * The 27 name fields of the three columns are generated by a loop instead of being listed.
 */
#include "notice/QlTemplate.h"

namespace notice {

namespace {

// An element line of the body: the numbers as the template holds them, a
// blank text for text elements, an empty one for the others, an empty
// condition, the print handler on and the identifier.
QString BodyLine(const QString& identifier, int kind, int source, int left, int top, int width, int height,
                 const QString& font, int size, int colour, int style, int flags, int colour2, int style2, int angle = 0)
{
    // Only kind 1 gets the quoted blank text and the angle; every other kind leaves those four
    // fields empty, so the angle counts only for text elements.
    const bool text = kind == 1;
    // Each chained arg fills the lowest remaining placeholder, so the values land in %1 to %11 in
    // order; e.g. mvqPortret gives T,11,0,313,112,152,176,,10,0,1,112,0,1,,,,,"",1,"mvqPortret".
    return QStringLiteral("T,%1,%2,").arg(kind).arg(source)
           + QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,")
               .arg(left)
               .arg(top)
               .arg(width)
               .arg(height)
               .arg(font)
               .arg(size)
               .arg(colour)
               .arg(style)
               .arg(flags)
               .arg(colour2)
               .arg(style2)
           + (text ? QStringLiteral("\" \",0,%1,0,").arg(angle) : QStringLiteral(",,,,"))
           + QStringLiteral("\"\",1,\"%1\"").arg(identifier);
}

QString TextLine(const QString& identifier, int left, int top, int width, int height, int size, int style, int flags)
{
    // All text boxes use Arial, colour 0, second colour 0 and second style 1; only position, size,
    // style and flags vary.
    return BodyLine(identifier, 1, 0, left, top, width, height, QStringLiteral("Arial"), size, 0, style, flags, 0, 1);
}

QString PictureLine(const QString& identifier, int left, int top, int width, int height, int style)
{
    // Pictures take no font, size 10 and flags 112; the background uses style 0, the portrait and
    // picture style 1.
    return BodyLine(identifier, 11, 0, left, top, width, height, QString(), 10, 0, style, 112, 0, 1);
}

QString FrameLine(const QString& identifier, int left, int top, int width, int height)
{
    // a rectangle's source is its kind
    return BodyLine(identifier, 8, 8, left, top, width, height, QString(), 0, 0, 0, 0, 15, 0);
}

} // namespace

QStringList NoticeTemplateLines()
{
    QStringList lines;
    // The header lines are fixed text; none of their numbers is computed here.
    lines << QStringLiteral("I,0,\"Úmrtní oznámení\"") << QStringLiteral("I,1,7,52,4")
          << QStringLiteral("I,2,0,826,1169,23,23,23,23,1,0");
    // Section 2 gets a line of its own with 1100 where the others have 43; the rest carry their
    // index, e.g. "I,3,0,0,43,0".
    for (int section = 0; section < 5; ++section)
        lines << (section == 2 ? QStringLiteral("I,3,2,1,1100,0") : QStringLiteral("I,3,%1,0,43,0").arg(section));
    lines << QStringLiteral("I,5,0") << QStringLiteral("I,6,0,8,8,0,0,1,1") << QStringLiteral("I,7,0,0,0,0,0,826,1169,");

    lines << PictureLine(QStringLiteral("mvqPozadi"), 45, 313, 690, 728, 0)
          << PictureLine(QStringLiteral("mvqPortret"), 313, 112, 152, 176, 1)
          << PictureLine(QStringLiteral("mvqObrazek"), 66, 72, 312, 216, 1)
          << FrameLine(QStringLiteral("mvqLevyRamVnitrni"), 34, 40, 8, 1012)
          << FrameLine(QStringLiteral("mvqLevyRamVnejsi"), 10, 16, 16, 1060)
          << FrameLine(QStringLiteral("mvqPravyRamVnejsi"), 754, 16, 16, 1060)
          << FrameLine(QStringLiteral("mvqHorniRamVnejsi"), 25, 16, 730, 16)
          << FrameLine(QStringLiteral("mvqDolniRamVnejsi"), 25, 1060, 730, 16)
          << TextLine(QStringLiteral("mvqNazevFirmy"), 48, 1076, 684, 12, 8, 0, 2)
          // the credit line runs upwards along the left edge
          << BodyLine(QStringLiteral("mvqMivo"), 1, 0, -4, 880, 12, 196, QStringLiteral("Arial"), 5, 0, 0, 1, 0, 1, 270)
          << TextLine(QStringLiteral("mvqVers"), 400, 72, 312, 216, 10, 0, 16)
          << FrameLine(QStringLiteral("mvqHorniRamVnitrni"), 41, 40, 698, 8)
          << FrameLine(QStringLiteral("mvqPravyRamVnitrni"), 738, 40, 8, 1012)
          << FrameLine(QStringLiteral("mvqDolniRamVnitrni"), 41, 1044, 698, 8)
          << TextLine(QStringLiteral("mvqTypOznameni"), 114, 336, 552, 68, 10, 0, 18)
          << TextLine(QStringLiteral("mvqPan"), 48, 424, 684, 20, 10, 0, 2)
          << TextLine(QStringLiteral("mvqJmeno"), 48, 480, 684, 52, 28, 1, 18)
          << TextLine(QStringLiteral("mvqDodatek"), 48, 536, 684, 20, 10, 0, 2)
          << TextLine(QStringLiteral("mvqZemrel"), 114, 608, 552, 68, 10, 0, 18)
          << TextLine(QStringLiteral("mvqRozlouceni"), 114, 680, 552, 68, 10, 0, 18)
          << TextLine(QStringLiteral("mvqJmenem"), 48, 784, 684, 20, 10, 0, 2)
          << TextLine(QStringLiteral("mvqOstatni"), 48, 1008, 684, 20, 10, 0, 2);
    // Columns start at 48, 280 and 512, each 220 wide, and rows step 17 down from 832; e.g. column
    // 2, row 3 is mvqJmeno23 at left 280, top 866.
    const int columnLeft[3] = {48, 280, 512};
    for (int column = 1; column <= 3; ++column)
        for (int row = 1; row <= 9; ++row)
            lines << TextLine(QStringLiteral("mvqJmeno%1%2").arg(column).arg(row), columnLeft[column - 1],
                              832 + 17 * (row - 1), 220, 12, 10, 0, 2);
    return lines;
}

} // namespace notice
