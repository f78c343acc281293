/*
 * Persists how a browse window was left as one INI section, and builds that section's name and the
 * file's name. Six per-column fields travel as six comma-separated lists, each under its own key
 * from ColumnListKey. ColumnListText writes one list, and ReadColumnList parses one list into a
 * shared vector of column records, setting one field per call. LoadBrowseSettings calls it once
 * per kind on the same vector to fill all six fields. It checks the version and column count
 * first, validates the lists and every scalar on a copy, and assigns the copy to the caller's
 * settings only when everything passes; SaveBrowseSettings writes the same keys without checks,
 * plus keys the loader never reads.
 */
#include "browse/RaBrowIni.h"

#include "browse/RaBrowse.h"

#include "base/RaIniFile.h"

namespace browse {

namespace {
// Upper bound for values in the Width list; every other list is capped at 255 by ReadColumnList.
constexpr int kMaxColumnWidth = 10000;

// Maps a list kind to the column member it stores and returns a reference, so ReadColumnList can
// assign through it. SavedExportFlags, and any value outside the listed enumerators, falls out of
// the switch to the last member.
int& Field(TBrowseSettingsColumn& c, TColumnListKind kind)
{
    switch (kind) {
    case TColumnListKind::Width:
        return c.Width;
    case TColumnListKind::LN:
        return c.LN;
    case TColumnListKind::LS:
        return c.LS;
    case TColumnListKind::HID:
        return c.HID;
    case TColumnListKind::ColumnId:
        return c.ColumnId;
    case TColumnListKind::SavedExportFlags:
        break;
    }
    return c.SavedExportFlags;
}

// Read-only access through the same switch; the const_cast only lets Field be reused, and the
// returned reference is read, never assigned.
int FieldValue(const TBrowseSettingsColumn& c, TColumnListKind kind)
{
    return Field(const_cast<TBrowseSettingsColumn&>(c), kind);
}

// Inclusive at both ends: InRange(15, 0, 15) and InRange(0, 0, 15) are true, InRange(16, 0, 15) is
// false.
bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}
} // namespace

// Both reading and writing take the key from here, so a changed string makes older sections miss
// the key. The list then reads as empty and fails as BadList, which erases the section.
const char* ColumnListKey(TColumnListKind kind)
{
    switch (kind) {
    case TColumnListKind::Width:
        return "ColWidths";
    case TColumnListKind::LN:
        return "ColFsblns";
    case TColumnListKind::LS:
        return "ColFsblss";
    case TColumnListKind::HID:
        return "ColFsbhids";
    case TColumnListKind::ColumnId:
        return "ColFsbi5s";
    case TColumnListKind::SavedExportFlags:
        break;
    }
    return "ColFsbnsls";
}

// resize keeps elements already present, so values stored by earlier kinds survive and only this
// kind's field is written. Trace for n = 3 and "96, 64,120,": 96 is stored and the rest becomes
// "64,120,", then 64, then 120, leaving empty text after the third item, so the result is true.
// With n <= 0 nothing is parsed and the result is true.
bool ReadColumnList(const base::TCustomIniFile& ini, const QString& section, TColumnListKind kind, int n,
                    std::vector<TBrowseSettingsColumn>& columns)
{
    // std::max keeps a negative n from turning into a huge size_t.
    columns.resize(size_t(std::max(n, 0)));
    QString text = ini.ReadString(section, QLatin1String(ColumnListKey(kind)), QString()).trimmed();
    const int high = kind == TColumnListKind::Width ? kMaxColumnWidth : 255;
    for (int i = 0; i < n; ++i) {
        // Text ran out before n items: the list is short.
        if (text.isEmpty())
            return false;
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0) {
            // The last item without its comma counts as read, with nothing stored.
            return i == n - 1;
        }
        // A comma at position 0 means an empty item, as in "96,,120,".
        if (comma < 1)
            return false;
        bool ok = false;
        // An item such as "x" fails to parse, and "-1" or a width over kMaxColumnWidth fails the
        // range test; either rejects the whole list.
        const int value = text.left(comma).trimmed().toInt(&ok);
        if (!ok || !InRange(value, 0, high))
            return false;
        Field(columns[size_t(i)], kind) = value;
        // Drops the parsed item and its comma; trimming allows blanks around items.
        text = text.mid(comma + 1).trimmed();
    }
    return true;
}

// Every value is followed by a comma, the last one included: widths 96 and 64 give "96,64,". No
// columns give an empty string, which ReadColumnList rejects for any n above zero.
QString ColumnListText(const std::vector<TBrowseSettingsColumn>& columns, TColumnListKind kind)
{
    QString text;
    for (const TBrowseSettingsColumn& c : columns)
        text += QString::number(FieldValue(c, kind)) + QLatin1Char(',');
    return text;
}

// The checks run in a fixed order and decide what happens to the section. A missing section is
// left alone; a wrong version or an unparsable list erases it; a different column count or an
// out-of-range value keeps it on disk but does not apply it. Exceptions from EraseSection are
// swallowed, so the result code still reports why.
TSettingsLoad LoadBrowseSettings(base::TCustomIniFile& ini, const QString& section, int columnCount,
                                 TBrowseSettings& s)
{
    if (!ini.SectionExists(section))
        return TSettingsLoad::Absent;
    // A missing ColCount reads as 0 and fails the count test below, unless the version check has
    // already returned.
    const int count = ini.ReadInteger(section, QStringLiteral("ColCount"), 0);
    const QString version = ini.ReadString(section, QStringLiteral("VersWBrow"), QString());
    if (version != QLatin1String(kBrowseSettingsVersion)) {
        try {
            ini.EraseSection(section);
        } catch (...) {
        }
        return TSettingsLoad::WrongVersion;
    }
    // count must equal the browse's own column count, so a section written for another column set
    // is not applied even when each list would parse.
    if (count != columnCount || count == 0 || count > kMaxColumns)
        return TSettingsLoad::OtherColumns;
    // One vector collects all six kinds; each ReadColumnList call sets one field of every element.
    std::vector<TBrowseSettingsColumn> columns;
    for (TColumnListKind kind : {TColumnListKind::Width, TColumnListKind::LN, TColumnListKind::LS,
                                 TColumnListKind::HID, TColumnListKind::ColumnId,
                                 TColumnListKind::SavedExportFlags}) {
        if (!ReadColumnList(ini, section, kind, count, columns)) {
            try {
                ini.EraseSection(section);
            } catch (...) {
            }
            return TSettingsLoad::BadList;
        }
    }
    std::vector<int> ids;
    for (const TBrowseSettingsColumn& c : columns)
        ids.push_back(c.ColumnId);
    // The identifiers of the last item may be unstored (0): treat a list
    // that is no permutation as not applicable.
    if (!IsColumnPermutation(ids))
        return TSettingsLoad::BadValue;
    // Hidden flags may only be 0, 1 or 2.
    for (const TBrowseSettingsColumn& c : columns)
        if (!InRange(c.HID, 0, 2))
            return TSettingsLoad::BadValue;
    // Works on a copy, so a BadValue leaves the caller's settings untouched.
    TBrowseSettings r = s;
    r.ColCount = count;
    r.Columns = columns;
    auto readInt = [&](const char* key, int current) {
        return ini.ReadInteger(section, QLatin1String(key), current);
    };
    auto readBool = [&](const char* key, bool current) {
        return ini.ReadBool(section, QLatin1String(key), current);
    };
    // Missing keys keep the caller's current value, except the geometry keys and DetPanActiv,
    // which fall back to 0 or false.
    r.DefaultRowHeight = readInt("DefaultRowHeight", s.DefaultRowHeight);
    // ScreenWidth, FormTop and FormLeft are not range-checked; only FormWidth and FormClientHeight
    // must be non-negative.
    r.ScreenWidth = readInt("ScreenWidth", 0);
    r.FormTop = readInt("FormTop", 0);
    r.FormLeft = readInt("FormLeft", 0);
    r.FormWidth = readInt("FormWidth", 0);
    r.FormClientHeight = readInt("FormClientHeight", 0);
    r.FormMaximized = readBool("FormMaximized", false);
    r.SpeedBar = readBool("SpeedBar", s.SpeedBar);
    r.FontName = ini.ReadString(section, QStringLiteral("FontName"), s.FontName);
    r.FontSize = readInt("FontSize", s.FontSize);
    r.FontColor = readInt("FontColor", s.FontColor);
    r.FontStylesMask = readInt("FontStylesMask", s.FontStylesMask);
    r.ActiveDetail = ini.ReadString(section, QStringLiteral("ActiveDetail"), s.ActiveDetail);
    r.DetPanActiv = readInt("DetPanActiv", 0);
    r.LastFStr = ini.ReadString(section, QStringLiteral("LastFStr"), s.LastFStr);
    r.SearchInside = readBool("pb_fsearf", s.SearchInside);
    r.ColVyh = readInt("ColVyh", s.ColVyh);
    r.ColPrp = readInt("ColPrp", s.ColPrp);
    r.FixFontsButton = readBool("FixFontsButton", s.FixFontsButton);
    r.GridLineWidth = readInt("GridLineWidth", s.GridLineWidth);
    r.RowCellButton = readBool("RowCellButton", s.RowCellButton);
    // Too many fixed columns are cut down rather than rejected: with count 5, a stored 9 becomes
    // 4. A negative value still fails the check below.
    r.FixedCols = std::min(readInt("FixedCols", s.FixedCols), count - 1);
    // ColVyh and ColPrp are column numbers within 1..count, GridLineWidth is 0 or 1, FontColor
    // fits 24 bits, and LastFStr matches the 80 characters SaveBrowseSettings writes.
    const bool good = InRange(r.DefaultRowHeight, 1, 500) && InRange(r.FontSize, 5, 20)
                      && InRange(r.FontStylesMask, 0, 15) && InRange(r.FontColor, 0, 0xFFFFFF)
                      && InRange(r.DetPanActiv, 0, 10) && r.LastFStr.size() <= 80 && InRange(r.ColVyh, 1, count)
                      && InRange(r.ColPrp, 1, count) && InRange(r.GridLineWidth, 0, 1)
                      && InRange(r.FixedCols, 0, count - 1) && r.FormWidth >= 0 && r.FormClientHeight >= 0
                      && r.FontName.size() <= 255;
    if (!good)
        return TSettingsLoad::BadValue;
    s = r;
    return TSettingsLoad::Applied;
}

// Writes every key without validation. ColCount comes from s.ColCount while the lists come from
// s.Columns, so the two must agree for LoadBrowseSettings to read the section back.
void SaveBrowseSettings(base::TCustomIniFile& ini, const QString& section, const TBrowseSettings& s)
{
    auto str = [&](const char* key, const QString& value) { ini.WriteString(section, QLatin1String(key), value); };
    auto num = [&](const char* key, int value) { ini.WriteInteger(section, QLatin1String(key), value); };
    auto flag = [&](const char* key, bool value) { ini.WriteBool(section, QLatin1String(key), value); };
    str("Titulek", s.Titulek);
    num("ColCount", s.ColCount);
    // This is the value LoadBrowseSettings compares against; any other value there gets the
    // section erased on the next load.
    str("VersWBrow", QLatin1String(kBrowseSettingsVersion));
    // The lists are written whole, however wide the browse is.
    for (TColumnListKind kind : {TColumnListKind::Width, TColumnListKind::LN, TColumnListKind::LS,
                                 TColumnListKind::HID, TColumnListKind::ColumnId,
                                 TColumnListKind::SavedExportFlags})
        str(ColumnListKey(kind), ColumnListText(s.Columns, kind));
    num("DefaultRowHeight", s.DefaultRowHeight);
    num("ScreenWidth", s.ScreenWidth);
    num("FormTop", s.FormTop);
    num("FormLeft", s.FormLeft);
    num("FormWidth", s.FormWidth);
    num("FormClientHeight", s.FormClientHeight);
    flag("FormMaximized", s.FormMaximized);
    flag("SpeedBar", s.SpeedBar);
    str("FontName", s.FontName);
    num("FontSize", s.FontSize);
    num("FontColor", s.FontColor);
    num("FontStylesMask", s.FontStylesMask);
    str("ActiveDetail", s.ActiveDetail);
    num("DetPanActiv", s.DetPanActiv);
    // Cut to the 80 characters LoadBrowseSettings accepts.
    str("LastFStr", s.LastFStr.left(80));
    flag("pb_fsearf", s.SearchInside);
    num("ColVyh", s.ColVyh);
    num("ColPrp", s.ColPrp);
    flag("FixFontsButton", s.FixFontsButton);
    num("GridLineWidth", s.GridLineWidth);
    flag("RowCellButton", s.RowCellButton);
    num("FixedCols", s.FixedCols);
    // PoslZapis and the identity keys below are written only; LoadBrowseSettings never reads them.
    str("PoslZapis", s.PoslZapis);
    if (s.WriteIdentity) {
        str("LocalCompName", s.LocalCompName);
        str("LocalCompUser", s.LocalCompUser);
        str("LocalCompHost", s.LocalCompHost);
        str("LocalIPAddress", s.LocalIPAddress);
        str("LocalNodeNumber", s.LocalNodeNumber);
    }
}

// An empty base gives an empty name. Example: base "Orders", no station address, generation 3,
// fromMenu set, monitor 0 at 1920x1080 gives "Orders-D3-BM-0@1920x1080". With station address "7"
// it becomes "Orders-7-D3-BM-0@1920x1080".
QString BrowseSectionName(const QString& base, const QString& stationAddress, int generation, bool fromMenu,
                          int monitor, int width, int height)
{
    if (base.isEmpty())
        return {};
    QString name = base;
    if (!stationAddress.isEmpty())
        name += QLatin1Char('-') + stationAddress;
    name += QStringLiteral("-D") + QString::number(generation);
    if (fromMenu)
        name += QStringLiteral("-BM");
    name += QLatin1Char('-') + QString::number(monitor) + QLatin1Char('@') + QString::number(width) + QLatin1Char('x')
            + QString::number(height);
    return name;
}

// Plain concatenation, so folder must end with its separator. Example: folder "/app/", empty base
// name and suffix "X" give "/app/IniBrwX.ibr".
QString BrowseSettingsFileName(const QString& folder, const QString& baseName, const QString& suffix)
{
    return folder + (baseName.isEmpty() ? QStringLiteral("IniBrw") : baseName) + suffix + QStringLiteral(".ibr");
}

} // namespace browse
