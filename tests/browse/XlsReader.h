// Reads workbooks back through independent readers run as child processes.
// An Excel 97-2003 workbook: the Debian package python3-xlrd answers in JSON
// (cells with their formats, fonts, alignment and borders, column widths,
// rows, merged ranges, frozen rows, and the formulas decompiled by xlrd from
// their tokens).
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>

namespace testing_support {

struct TXlsReadCell {
    int type = 0;       // xlrd's cell type: 1 text, 2 number, 3 date, 6 blank
    QString text;       // a text cell's value
    double number = 0;  // a number's or date's value
    QJsonArray date;    // a date as (year, month, day, hour, minute, second)
    QString format;     // the number format's code
    bool bold = false;
    int fontHeight = 0; // twips
    int hAlign = 0;     // 0 general, 1 left, 2 centre, 3 right
    int vAlign = 0;     // 0 top, 1 centre, 2 bottom
    QJsonArray borders; // line styles of the top, bottom, left and right edges
};

// A column's width as readers show it, in characters of the standard font's
// digit (7 pixels) without the cell's padding (5 pixels), from the stored
// width in 1/256 of a character (whole pixels, as a column is drawn).
inline double ShownColumnWidth(double units)
{
    const double pixels = std::floor(units * 7 / 256 + 0.5);
    return (pixels - 5) / 7;
}

struct TXlsRead {
    bool ok = false;
    QString error;
    QStringList sheets;
    int rows = 0, columns = 0;
    std::map<std::pair<int, int>, TXlsReadCell> cells; // by row and column from 0
    std::map<int, int> widths;                         // 1/256 of a character
    std::map<int, std::pair<int, int>> rowInfo;        // height in twips, outline level
    QJsonArray merged;                                 // [row1, row2 + 1, column1, column2 + 1]
    int frozenRows = 0;
    std::map<std::pair<int, int>, QString> formulas;
    const TXlsReadCell& Cell(int row, int column) const
    {
        static const TXlsReadCell none;
        const auto found = cells.find({row, column});
        return found != cells.end() ? found->second : none;
    }
};

inline const char* XlsReaderScript()
{
    return R"PY(
import json, struct, sys
import xlrd
from xlrd import compdoc, formula
path = sys.argv[1]
book = xlrd.open_workbook(path, formatting_info=True)
sheet = book.sheet_by_index(0)
out = {"sheets": book.sheet_names(), "rows": sheet.nrows, "columns": sheet.ncols, "cells": [],
       "widths": {}, "rowinfo": {}, "merged": [list(m) for m in sheet.merged_cells],
       "frozen": sheet.horz_split_pos if sheet.panes_are_frozen else 0, "formulas": []}
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == 0:
            continue
        xf = book.xf_list[cell.xf_index]
        font = book.font_list[xf.font_index]
        b = xf.border
        item = {"r": r, "c": c, "type": cell.ctype, "format": book.format_map[xf.format_key].format_str,
                "bold": bool(font.bold) and font.weight == 700, "height": font.height, "h": xf.alignment.hor_align,
                "v": xf.alignment.vert_align,
                "borders": [b.top_line_style, b.bottom_line_style, b.left_line_style, b.right_line_style]}
        if cell.ctype == 1:
            item["text"] = cell.value
        elif cell.ctype in (2, 3):
            item["number"] = cell.value
        if cell.ctype == 3:
            try:
                item["date"] = list(xlrd.xldate_as_tuple(cell.value, book.datemode))
            except xlrd.xldate.XLDateError:
                pass  # the days before 1 March 1900, which xlrd does not convert
        out["cells"].append(item)
for c, info in sheet.colinfo_map.items():
    out["widths"][str(c)] = info.width
for r, info in sheet.rowinfo_map.items():
    out["rowinfo"][str(r)] = [info.height, info.outline_level]
data = open(path, "rb").read()
stream = compdoc.CompDoc(data).get_named_stream("Workbook")
pos = 0
while pos + 4 <= len(stream):
    rc, size = struct.unpack("<HH", stream[pos:pos + 4])
    body = stream[pos + 4:pos + 4 + size]
    if rc == 0x0006:
        row, col = struct.unpack("<HH", body[0:4])
        length = struct.unpack("<H", body[20:22])[0]
        tokens = body[22:22 + length]
        out["formulas"].append([row, col, formula.decompile_formula(book, tokens, length, formula.FMLA_TYPE_CELL, row, col)])
    pos += 4 + size
print(json.dumps(out))
)PY";
}

// The Python that has the module, or an empty text when none has.
inline QString PythonWith(const QString& module)
{
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

// A reader's Python in a test, or a skip that says what is missing.
#define NEED_PYTHON_READER(python, module, workbooks)                                                                \
    const QString python = testing_support::PythonWith(QStringLiteral(module));                                     \
    if (python.isEmpty())                                                                                            \
        GTEST_SKIP() << "no independent reader of " workbooks ": install the Debian package python3-" module         \
                        " (scripts/install-deps.sh)";
#define NEED_XLS_READER(python) NEED_PYTHON_READER(python, "xlrd", "Excel 97-2003 workbooks")
#define NEED_XLSX_READER(python) NEED_PYTHON_READER(python, "openpyxl", "Office Open XML workbooks")

inline TXlsRead ReadXls(const QString& python, const QString& file)
{
    TXlsRead book;
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(XlsReaderScript()), file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        book.error = QString::fromUtf8(p.readAllStandardError());
        return book;
    }
    QJsonParseError parseError;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        book.error = parseError.errorString();
        return book;
    }
    for (const auto& s : o.value(QLatin1String("sheets")).toArray())
        book.sheets << s.toString();
    book.rows = o.value(QLatin1String("rows")).toInt();
    book.columns = o.value(QLatin1String("columns")).toInt();
    for (const auto& v : o.value(QLatin1String("cells")).toArray()) {
        const QJsonObject c = v.toObject();
        TXlsReadCell& cell = book.cells[{c.value(QLatin1String("r")).toInt(), c.value(QLatin1String("c")).toInt()}];
        cell.type = c.value(QLatin1String("type")).toInt();
        cell.text = c.value(QLatin1String("text")).toString();
        cell.number = c.value(QLatin1String("number")).toDouble();
        cell.date = c.value(QLatin1String("date")).toArray();
        cell.format = c.value(QLatin1String("format")).toString();
        cell.bold = c.value(QLatin1String("bold")).toBool();
        cell.fontHeight = c.value(QLatin1String("height")).toInt();
        cell.hAlign = c.value(QLatin1String("h")).toInt();
        cell.vAlign = c.value(QLatin1String("v")).toInt();
        cell.borders = c.value(QLatin1String("borders")).toArray();
    }
    const QJsonObject widths = o.value(QLatin1String("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        book.widths[it.key().toInt()] = it.value().toInt();
    const QJsonObject rowInfo = o.value(QLatin1String("rowinfo")).toObject();
    for (auto it = rowInfo.begin(); it != rowInfo.end(); ++it)
        book.rowInfo[it.key().toInt()] = {it.value().toArray().at(0).toInt(), it.value().toArray().at(1).toInt()};
    book.merged = o.value(QLatin1String("merged")).toArray();
    book.frozenRows = o.value(QLatin1String("frozen")).toInt();
    for (const auto& v : o.value(QLatin1String("formulas")).toArray()) {
        const QJsonArray f = v.toArray();
        book.formulas[{f.at(0).toInt(), f.at(1).toInt()}] = f.at(2).toString();
    }
    book.ok = true;
    return book;
}

// The values of an Office Open XML workbook's first sheet as the Debian
// package python3-openpyxl reads them, by reference ("A1"); texts as they
// are, other values as Python writes them.
struct TXlsxValues {
    bool ok = false;
    QString error;
    std::map<QString, QString> cells;
};

inline TXlsxValues ReadXlsxValues(const QString& python, const QString& file)
{
    static const char* const script = R"PY(
import json, sys
import openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
out = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is not None:
            out[cell.coordinate] = cell.value if isinstance(cell.value, str) else str(cell.value)
print(json.dumps(out))
)PY";
    TXlsxValues book;
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        book.error = QString::fromUtf8(p.readAllStandardError());
        return book;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        book.cells[it.key()] = it.value().toString();
    book.ok = true;
    return book;
}

} // namespace testing_support
