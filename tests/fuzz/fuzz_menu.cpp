// A menu file: its lines parsed into the menu tree.
#include "FuzzEntry.h"

#include "base/RaCodePage.h"
#include "ui/RaWMenu.h"

#include <QRegularExpression>

MVQUELO_FUZZ_ENTRY(menu)
{
    ui::TMenuNode root;
    ui::TMenuFileParser parser(root);
    parser.PadSubCaptions = !data.isEmpty() && (data.at(0) & 1);
    parser.Parse(base::FromCp1250(data).split(QRegularExpression(QStringLiteral("\r?\n"))));
    ui::DisableEmptyItems(root);
}
