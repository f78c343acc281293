// The browse settings file: one INI section per browse, station, build and
// screen, holding how the operator left the browse window. Every value read
// is checked; a damaged section is never applied.
#pragma once

#include <QString>

#include <vector>

namespace base {
class TCustomIniFile;
}

namespace browse {

constexpr const char* kBrowseSettingsVersion = "110.02";

struct TBrowseSettingsColumn {
    int Width = 0;
    int LN = 0;
    int LS = 0;
    int HID = 0;
    int ColumnId = 0;
    int SavedExportFlags = 0;
};

struct TBrowseSettings {
    QString Titulek;
    int ColCount = 0;
    std::vector<TBrowseSettingsColumn> Columns;
    int DefaultRowHeight = 0;
    int ScreenWidth = 0;
    int FormTop = 0, FormLeft = 0, FormWidth = 0, FormClientHeight = 0;
    bool FormMaximized = false;
    bool SpeedBar = true;
    QString FontName;
    int FontSize = 9;
    int FontColor = 0;
    int FontStylesMask = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    QString ActiveDetail;
    int DetPanActiv = 0;
    QString LastFStr;
    bool SearchInside = false; // "pb_fsearf"
    int ColVyh = 1;
    int ColPrp = 1;
    bool FixFontsButton = true;
    int GridLineWidth = 1;
    bool RowCellButton = true;
    int FixedCols = 0;
    // Written only: the time of writing and, with the station identity,
    // the writer's computer, user, host, address and station.
    QString PoslZapis;
    bool WriteIdentity = false;
    QString LocalCompName, LocalCompUser, LocalCompHost, LocalIPAddress, LocalNodeNumber;
};

enum class TSettingsLoad {
    Applied,
    Absent,         // no section: the caller's layout stays
    WrongVersion,   // erased
    OtherColumns,   // written for another column set: not applied
    BadList,        // erased
    BadValue,       // a value out of range: not applied
};

// The kinds of the per-column lists.
enum class TColumnListKind { Width, LN, LS, HID, ColumnId, SavedExportFlags };
const char* ColumnListKey(TColumnListKind kind);

// Reads one list of n values ("96,64,120,"); false when it is short or a
// value is no number or out of range.
bool ReadColumnList(const base::TCustomIniFile& ini, const QString& section, TColumnListKind kind, int n,
                    std::vector<TBrowseSettingsColumn>& columns);
QString ColumnListText(const std::vector<TBrowseSettingsColumn>& columns, TColumnListKind kind);

// Reads the section for a browse of columnCount columns; settings start as
// the current values (the defaults of missing keys).
TSettingsLoad LoadBrowseSettings(base::TCustomIniFile& ini, const QString& section, int columnCount,
                                 TBrowseSettings& settings);
void SaveBrowseSettings(base::TCustomIniFile& ini, const QString& section, const TBrowseSettings& settings);

// The section name: base, "-" station address with the identity, "-D" and
// the build generation, "-BM" when a menu item started the browse, then
// "-" monitor "@" width "x" height.
QString BrowseSectionName(const QString& base, const QString& stationAddress, int generation, bool fromMenu,
                          int monitor, int width, int height);
// The settings file: the program folder, the base name ("IniBrw" when
// empty), the suffix and ".ibr".
QString BrowseSettingsFileName(const QString& folder, const QString& baseName, const QString& suffix);

} // namespace browse
