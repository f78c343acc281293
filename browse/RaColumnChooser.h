// The column chooser: a small browse over the columns of a running browse,
// in which the operator marks the fields to export (mode 1) or the columns
// to show (mode 2).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace browse {

struct TBrowseWork;
class TBrowForm;

constexpr int kChooserRowLength = 61;

// The chooser's row of column n (1-based) of the browse.
QByteArray ChooserRow(const TBrowseWork& browse, int n);
// Mode 1 export fields, 2 visible columns, 255 whether the chooser is free.
// True when a choice was applied (for 255: when the chooser is free).
bool BrowseColumnChooser(const QString& title, TBrowseWork& browse, int mode);
// Called when the chooser's window is up (tests drive it here).
extern std::function<void(TBrowForm& chooser)> ColumnChooserShownHook;
// Sets the browse window's hook of the column list.
void InstallColumnChooserHook();

} // namespace browse
