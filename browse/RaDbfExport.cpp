/*
 * Writes the rows of a running browse to a DBF file, or to an XLSX file through the spreadsheet
 * writer. ExportBrowse picks the fields, asks for the target name and code page, then walks all
 * rows or only the marked ones. For each row it reads the record and fills row slot 1, so the
 * formatted row text can be cut into fields. The DBF path builds header, field descriptors and
 * records in memory and writes them in one replacing write; the spreadsheet path hands the lines
 * and column descriptions to RvExportFile. A guard object restores the export folder and frees the
 * read-ahead window on every way out.
 */
#include "RaDbfExport.h"

#include "FrmuBrow.h"
#include "RaBrowse.h"
#include "RaCodePageNames.h"
#include "RaColumnChooser.h"
#include "RaExport.h"
#include "FrmView.h"
#include "RvExcel.h"

#include "base/RaBrowseState.h"
#include "base/RaCommon.h"
#include "base/RaKey.h"
#include "base/RaNumbers.h"
#include "base/RaRecFile.h"
#include "base/RaReplaceFile.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "platform/RPath.h"

#include <QFileInfo>
#include <QWidget>
#include <QtEndian>

namespace browse {

namespace {

void PutUInt16(QByteArray& out, int at, quint16 value)
{
    qToLittleEndian<quint16>(value, out.data() + at);
}

const QString FormatName = QStringLiteral("DBF");

} // namespace

// Decimals take precedence over the type code, so a date kind with decimals still becomes 'N'.
// Kinds 0 and 1 are text ('C'); all other kinds are numbers.
char DbfFieldType(int tp, int decimals)
{
    const int kind = base::ColumnKindDigit(tp);
    if (decimals > 0)
        return 'N';
    if (kind == 9)
        return 'D';
    return kind <= 1 ? 'C' : 'N';
}

// Fills the 32-byte file header: today's two-digit year, month and day at bytes 1 to 3, the record
// count at 4, the header length at 8 and the record length at 10, all little-endian. The header
// length counts this block, one 32-byte descriptor per field and a terminating byte, so 3 fields
// give 32*4+1 = 129. The record length adds a leading flag byte, so fields of 10 and 8 give 19.
QByteArray DbfHeader(const std::vector<TDbfField>& fields, quint32 records, const QDate& today)
{
    QByteArray h(32, '\0');
    h[0] = 3;
    h[1] = char(today.year() % 100);
    h[2] = char(today.month());
    h[3] = char(today.day());
    qToLittleEndian<quint32>(records, h.data() + 4);
    PutUInt16(h, 8, quint16(32 * (fields.size() + 1) + 1));
    int recordLength = 1;
    for (const TDbfField& f : fields)
        recordLength += f.Length;
    PutUInt16(h, 10, quint16(recordLength));
    return h;
}

// Field names are cut to 10 characters and converted like the data, and blanks become underscores.
// The rest of the name area stays zero.
QByteArray DbfFieldDescriptor(const TDbfField& field, base::TCodePageConversion conversion)
{
    QByteArray d(32, '\0');
    QByteArray name = base::ToCp1250(field.Caption.left(10));
    base::ConvertCodePage(name.data(), name.size(), conversion);
    name.replace(' ', '_');
    d.replace(0, qMin<qsizetype>(name.size(), 10), name.left(10));
    d[11] = field.Type;
    d[16] = char(field.Length);
    d[17] = char(field.Decimals);
    return d;
}

// Turns a shown date such as "05.03.98" into YYYYMMDD: the dots are dropped, two-digit years below
// 35 go to the 2000s and the rest to the 1900s, giving "19980305". A blank date stays blank, and
// text that does not leave exactly six digits is returned as shown.
QByteArray DbfDateText(const QByteArray& shown)
{
    if (shown.trimmed().isEmpty())
        return QByteArray(shown.size(), ' ');
    QByteArray digits;
    for (char c : shown)
        if (c != '.')
            digits += c;
    if (digits.size() != 6)
        return shown;
    const QByteArray year = digits.mid(4, 2);
    const bool y2000 = year.trimmed().toInt() < 35;
    return (y2000 ? "20" : "19") + year + digits.mid(2, 2) + digits.left(2);
}

// Each record starts with one blank byte and then holds each field's slice of the row text, padded
// or cut to the field length; RowPos is 1-based.
QByteArray DbfRecord(const QByteArray& rowLine, const std::vector<TDbfField>& fields)
{
    QByteArray r(1, ' ');
    for (const TDbfField& f : fields) {
        QByteArray text = rowLine.mid(f.RowPos - 1, f.Length).leftJustified(f.Length, ' ', true);
        if (f.Type == 'D' && f.Length == 8)
            text = DbfDateText(text);
        r += text;
    }
    return r;
}

namespace {

// The memory the export changes for its run, put back on every way out.
struct TExportRun {
    TBrowseWork& s;
    // Holds the export folder as it was before the run; the destructor puts it back.
    QString keptExportDir = base::CfgExportDir;
    base::TReadAhead window;
    bool windowOpen = false;
    explicit TExportRun(TBrowseWork& state) : s(state) {}
    ~TExportRun()
    {
        if (windowOpen) {
            s.ReadAhead = nullptr;
            base::FreeReadAhead(window);
        }
        base::CfgExportDir = keptExportDir;
    }
};

base::TDataFile* BrowsedFile(const TBrowseWork& s)
{
    // A keyed file's own data file takes precedence over the header's data file.
    if (s.H.Key && s.H.Key->DataFile)
        return s.H.Key->DataFile;
    return s.H.DataFile;
}

} // namespace

bool ExportBrowse(const QString& fileName, TBrowseWork& s, base::TCodePageConversion codePage, bool chooseFields,
                  bool offer, bool spreadsheet)
{
    TExportRun run(s);
    if (base::CfgExportDir.isEmpty())
        base::CfgExportDir = base::CfgReportDir;
    // Mode 255 checks, before any prompt is shown, that no chooser is already open.
    if (chooseFields && !BrowseColumnChooser(QString(), s, 255))
        return false;
    const QString formatName = spreadsheet ? QStringLiteral("XLSX") : FormatName;
    const QString extension = formatName.toLower();

    // the proposal: the browsed file's name, or "nabidka.txt" in the data folder
    QString proposal = base::CfgDataDir + QStringLiteral("nabidka.txt");
    base::TDataFile* file = BrowsedFile(s);
    if (file && !file->Name.contains(QLatin1Char('$')) && !file->Name.isEmpty())
        proposal = file->Name;
    const QString exportFileName = s.H.ExportFileName.trimmed();
    bool ownFolder = false;
    // A folder in the header's export name becomes the export folder for this run only, and
    // TExportRun restores the old one afterwards.
    if (!exportFileName.isEmpty()) {
        QString folder, ext, name;
        base::SplitFileName(exportFileName, folder, ext, name);
        if (!folder.isEmpty()) {
            base::CfgExportDir = folder;
            ownFolder = true;
        }
        proposal = base::CfgExportDir + name + ext;
    }

    bool onlyMarked = false;
    // The only-marked question is asked only when marks exist. Its answer starts at 'A', which
    // exports only the marked rows.
    if (s.MarkCount > 0) {
        QChar answer = QLatin1Char('A');
        base::PromptCancelled = false;
        // the system's letter prompt, as the conversion question asks
        CodePageChoicePrompt(QStringLiteral("Exportovat do ") + formatName + QStringLiteral(" souboru pouze označené věty?"),
                             QStringLiteral("AN"), answer);
        if (base::PromptCancelled)
            return false;
        onlyMarked = answer == QLatin1Char('A');
    }
    // The progress total counts the rows to be walked. Label rows among them are counted but not
    // written.
    const qint32 total = onlyMarked ? s.MarkCount : s.RowCount;

    // the fields: the chooser when asked, else the columns marked for export
    if (chooseFields
        && !BrowseColumnChooser(QStringLiteral("Výběr polí pro export do ") + formatName + QStringLiteral(" souboru"), s, 1))
        return false;
    bool anyChosen = false;
    for (const TBrowseColumn& c : s.Table)
        anyChosen = anyChosen || (c.ExportFlags & 1);
    // With no column flagged, every visible column gets the flag, and the flags stay on the
    // columns after the export.
    if (!anyChosen)
        for (TBrowseColumn& c : s.Table)
            if (c.HID == 0)
                c.ExportFlags |= 1;
    std::vector<TDbfField> fields;
    TRvColumnsObj builder(1);
    for (const TBrowseColumn& c : s.Table) {
        // A column with RowPos 0 has no place in the row text to cut from, so it is left out.
        if (!(c.ExportFlags & 1) || c.RowPos == 0)
            continue;
        TDbfField f;
        f.Caption = c.NS;
        f.Type = DbfFieldType(c.TP, c.DC);
        f.Length = quint8(c.ShownLength());
        f.Decimals = c.DC;
        f.RowPos = c.RowPos;
        fields.push_back(f);
        const int kind = base::ColumnKindDigit(c.TP);
        const quint8 format = kind == 9 ? rvcfDate : (kind >= 2 || c.DC > 0) ? rvcfNumber : rvcfString;
        builder.AddColumn(c.NS.trimmed(), f.Length, format, format == rvcfDate ? quint8(c.LN) : c.DC,
                          c.LF ? rvcaRight : rvcaNone, 0, 1, false, 0, QString(), 0);
    }
    if (fields.empty())
        return false;

    QString target = fileName;
    base::TCodePageConversion conversion = codePage;
    // A given file name skips both the name prompt and the code-page prompt, and codePage is used
    // as passed.
    if (target.isEmpty()) {
        QString base = QFileInfo(proposal).completeBaseName();
        if (exportFileName.isEmpty())
            base = base.toLower();
        target = base::CfgExportDir + base + QLatin1Char('.') + extension;
        if (!AskExportFileName(target, 255, base, QStringLiteral("RaBrow"), formatName, !ownFolder))
            return false;
        if (!spreadsheet) {
            base::PromptCancelled = false;
            conversion = AskCodePageConversion(codePage, QStringLiteral("export do ") + formatName);
            if (base::PromptCancelled)
                return false;
        }
    }

    // records of a browse in file order are read through a read-ahead window
    if (!s.Virtual() && s.AccessMode == 1 && file) {
        base::AllocReadAhead(run.window, file->RecSize);
        s.ReadAhead = &run.window;
        run.windowOpen = true;
    }

    int box = 0;
    int step = 1;
    base::ProgressOpen(box,
                       QStringLiteral("Probíhá ") + (spreadsheet ? QStringLiteral("analýza") : QStringLiteral("export do"))
                           + QStringLiteral(" souboru \"") + (spreadsheet ? proposal : target) + QLatin1Char('"'),
                       QStringLiteral("vět"), step, total);
    QByteArray body;
    QStringList lines;
    quint32 written = 0;
    qint32 counted = 0;
    QString readError;
    {
        base::TThousandsForKindAGuard grouping(false);
        QByteArray record;
        // FillRow writes into the grid's row text, so that text is saved here and restored after
        // the walk.
        const QByteArray shownRows = s.RowText;
        for (qint32 row = 0; row < s.RowCount; ++row) {
            if (onlyMarked && !RowMarked(s, row + 1))
                continue;
            if (!BrowseReadRecord(s, row + 1, record)) {
                readError = QStringLiteral("Větu číslo %1 nelze přečíst").arg(row + 1);
                break;
            }
            // Slot 1 of the row text serves as scratch space for every exported row.
            FillRow(row, 1);
            // taken before the progress box redraws: a repaint of the grid
            // fills the same row slot with the row it shows
            QByteArray line = s.RowText.left(s.RowLength);
            ++counted;
            if (step > 0 && counted % step == 0)
                base::ProgressStep(box, counted);
            // A label row is recognised by a first byte of 1 in its row text.
            if (!line.isEmpty() && line.at(0) == 1)
                continue; // a label row
            if (spreadsheet) {
                QByteArray text;
                for (const TDbfField& f : fields)
                    text += line.mid(f.RowPos - 1, f.Length).leftJustified(f.Length, ' ', true) + ' ';
                lines << base::FromCp1250(text);
            } else {
                // The conversion runs over the whole row before the fields are cut from it.
                base::ConvertCodePage(line.data(), line.size(), conversion);
                body += DbfRecord(line, fields);
            }
            ++written;
        }
        s.RowText = shownRows; // the grid's lines as they were
    }
    if (run.windowOpen) {
        s.ReadAhead = nullptr;
        base::FreeReadAhead(run.window);
        run.windowOpen = false;
    }
    base::ProgressClose(box, QString(), false);
    if (!readError.isEmpty()) {
        base::ErrorBox(QStringLiteral("Export do souboru ") + formatName + QStringLiteral(" byl přerušen"), readError,
                       false);
        return false;
    }

    if (spreadsheet) {
        TRvExcelFile record;
        QString caption;
        if (auto* form = qobject_cast<QWidget*>(s.Form))
            caption = form->windowTitle();
        record.Title = caption.trimmed().left(150);
        record.SheetName = QFileInfo(target).completeBaseName().left(30);
        record.ThousandsKind = base::ThousandsKind;
        record.Separator = base::ThousandsSeparator;
        record.Columns = builder.Columns;
        record.ColumnCount = qint32(record.Columns.size());
        record.LineCount = qint32(lines.size());
        // One flag bit per line, each one set, so every collected line is exported.
        record.Rows.assign(size_t(lines.size() / 8 + 1), 0);
        for (int n = 1; n <= lines.size(); ++n)
            SetExportLineFlag(record.Rows, n, true);
        record.RowEntryCount = qint32(record.Rows.size());
        TRvListing listing;
        listing.Lines = lines;
        if (!RvExportFile(target, record.Title, &listing, record, s.H.ExportCellProc, false))
            return false;
    } else {
        // The body ends with byte 0x1A, and byte 0x0D closes the descriptor block. The header's
        // record count is the number actually written, not the total that was walked.
        body += '\x1a';
        QByteArray bytes = DbfHeader(fields, written, QDate::currentDate());
        for (const TDbfField& f : fields)
            bytes += DbfFieldDescriptor(f, conversion);
        bytes += '\x0d';
        bytes += body;
        QString error;
        // The callback reports failure unless every byte was written.
        if (!base::WriteReplacing(target, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, &error)) {
            base::ErrorBox(QStringLiteral("Soubor ") + target + QStringLiteral(" nelze zapsat"), error, false);
            return false;
        }
    }
    if (offer)
        OfferExportedFile(target, QStringLiteral("RaBrow"), formatName, false);
    return true;
}

bool ExportBrowseToDbf(const QString& fileName, TBrowseWork& s, base::TCodePageConversion codePage, bool chooseFields,
                       bool offer)
{
    return ExportBrowse(fileName, s, codePage, chooseFields, offer, false);
}

bool ExportBrowseToXlsx(const QString& fileName, TBrowseWork& s, bool chooseFields, bool offer)
{
    return ExportBrowse(fileName, s, 0, chooseFields, offer, true);
}

// Connects the browse window's DBF and XLSX commands to the exports, both with the field chooser
// and the offer of the finished file. Also lets the viewer export its listing through RvExportFile
// with an empty file name.
void InstallDbfExportHook()
{
    BrowseDatabaseExportHook = [](TBrowForm& form) {
        if (TBrowseWork* s = form.State())
            ExportBrowseToDbf(QString(), *s, 0, true, true);
    };
    BrowseSpreadsheetExportHook = [](TBrowForm& form) {
        if (TBrowseWork* s = form.State())
            ExportBrowseToXlsx(QString(), *s, true, true);
    };
    RvExportViewerListing = [](const QString& title, const QStringList& lines, const TRvExcelFile& record) {
        TRvListing listing;
        listing.Lines = lines;
        TRvExcelFile target = record;
        RvExportFile(QString(), title, &listing, target, TRvCellHook(), true);
    };
}

} // namespace browse
