/*
 * Builds a small browse whose rows describe the columns of another browse, lets the operator mark
 * rows in it, and writes the marks back as export flags (mode 1) or visibility (mode 2).
 * ChooserRow produces each chooser row on demand through the header's ReadRecordProc, so no file
 * is read. A busy flag allows only one chooser at a time. Once the chooser closes, the browse that
 * was current before becomes current again.
 */
#include "RaColumnChooser.h"

#include "FrmuBrow.h"
#include "RaBrowse.h"
#include "RaDgBrow.h"
#include "RaLnkUtl.h"

#include "base/RaBrowseState.h"
#include "base/RaCodePage.h"

#include <memory>
#include <vector>

namespace browse {

std::function<void(TBrowForm& chooser)> ColumnChooserShownHook;

namespace {

// Set for the whole of a chooser run and cleared by a scoped object, so mode 255 can report
// whether another chooser may start.
bool g_chooserBusy = false;

bool AnyDecimals(const TBrowseWork& s)
{
    for (const TBrowseColumn& c : s.Table)
        if (c.DC > 0)
            return true;
    return false;
}

// Writes text into a fixed-width slot of a row: converted to CP 1250, cut to width, then padded on
// the left when right-aligned, else on the right.
void Put(QByteArray& row, int at, const QString& text, int width, bool right)
{
    QByteArray b = base::ToCp1250(text).left(width);
    b = right ? b.rightJustified(width, ' ') : b.leftJustified(width, ' ');
    row.replace(at, width, b);
}

} // namespace

QByteArray ChooserRow(const TBrowseWork& s, int n)
{
    QByteArray row(kChooserRowLength, ' ');
    if (n < 1 || n > int(s.Table.size()))
        return row;
    const TBrowseColumn& c = s.Column(n);
    Put(row, 0, QString::number(n), 6, true);
    Put(row, 6, c.NS, 30, false);
    // Type codes of 10 and above count as the code minus 10, and any column with decimals is shown
    // as a number.
    int kind = c.TP >= 10 ? c.TP - 10 : c.TP;
    if (c.DC > 0)
        kind = 8;
    const QString type = c.HID == 1 ? QStringLiteral("Nezobr.")
                         : kind < 2 ? QStringLiteral("Řetězec")
                         : kind == 9 ? QStringLiteral("Datum")
                                     : QStringLiteral("Číslo");
    Put(row, 36, type, 7, false);
    const int shown = c.ShownLength();
    // With decimals the format reads as integer digits and decimals: a shown length of 9 with DC 2
    // gives "6.2", one place going to the point.
    if (c.DC > 0)
        Put(row, 43, QString::number(shown - c.DC - 1) + QLatin1Char('.') + QString::number(c.DC), 6, true);
    else
        Put(row, 43, QString::number(shown), AnyDecimals(s) ? 4 : 6, true);
    Put(row, 49, QString::number(c.LN), 8, true);
    // The 'A' flags land at 1-based offsets 58 to 61, the places the mode-2 chooser columns "Ed",
    // "Lf", "Up" and "Dw" read.
    if (c.ED)
        row[57] = 'A';
    if (c.LF)
        row[58] = 'A';
    if (c.UP)
        row[59] = 'A';
    if (c.ED && c.DW)
        row[60] = 'A';
    return row;
}

bool BrowseColumnChooser(const QString& title, TBrowseWork& s, int mode)
{
    if (mode == 255)
        return !g_chooserBusy;
    if (g_chooserBusy || (mode != 1 && mode != 2))
        return false;
    const int count = int(s.Table.size());
    if (count < 1)
        return false;
    g_chooserBusy = true;
    struct TFree {
        ~TFree() { g_chooserBusy = false; }
    } freeChooser;

    QByteArray chooserRecord(kChooserRowLength, ' ');
    TBrowseProcs procs;
    // Chooser record numbers are the 1-based column numbers, so chooser row n describes column n.
    procs.ReadRecordProc = [&s](quint32 record, QByteArray& buffer, int) { buffer = ChooserRow(s, int(record)); };
    std::unique_ptr<TBrowseHeader> header;
    BrowseHeaderInit(header, &chooserRecord,
                     QStringLiteral("spc=") + QString::number(count) + QStringLiteral(" spv=") + QString::number(kChooserRowLength),
                     QStringLiteral("svs=true plh=true vyh=2 zac=1 ozn=true prp=1 pcr=19"), QString(), nullptr, nullptr,
                     procs);
    std::vector<TBrowseColumn> columns;
    const bool decimals = AnyDecimals(s);
    QStringList defs = {QStringLiteral("ns=\"Pořadí\" lf=true ln=6"), QStringLiteral("ns=\"Jméno\" ln=30 ls=30"),
                        QStringLiteral("ns=\"Typ\" ln=7"),
                        QStringLiteral("ns=\"Formát\" lf=true ln=6") + (decimals ? QStringLiteral(" tp=171") : QString()),
                        QStringLiteral("ns=\"Velikost\" lf=true ln=8")};
    QList<int> offsets = {1, 7, 37, 44, 50};
    if (mode == 2) {
        defs << QStringLiteral("ns=\"Lf\" lf=true ln=1") << QStringLiteral("ns=\"Up\" lf=true ln=1")
             << QStringLiteral("ns=\"Ed\" ln=1") << QStringLiteral("ns=\"Dw\" ln=1");
        offsets << 59 << 60 << 58 << 61;
    }
    BrowseColumnsAlloc(columns, int(defs.size()));
    for (int i = 0; i < defs.size(); ++i)
        BrowseColumnDefine(columns, i + 1, defs[i], offsets[i]);

    // Mode 1 works on bit 0 of ExportFlags, mode 2 on bit 1.
    const quint8 bit = mode == 1 ? 1 : 2;
    bool anyBit = false;
    for (const TBrowseColumn& c : s.Table)
        anyBit = anyBit || (c.ExportFlags & bit);
    std::vector<int> premarked;
    for (int n = 1; n <= count; ++n) {
        const TBrowseColumn& c = s.Column(n);
        // When no column carries the mode's bit, the visible columns (HID 0) start marked. In mode
        // 1, a column whose SavedExportFlags is set starts unmarked.
        bool mark = anyBit ? (c.ExportFlags & bit) != 0 : c.HID == 0;
        if (mode == 1 && c.SavedExportFlags != 0)
            mark = false;
        if (mark)
            premarked.push_back(n);
    }

    TBrowseWork* outer = CurrentBrowse();
    auto* form = qobject_cast<TBrowForm*>(s.Form);
    TBrowSource source(form);
    if (form)
        source.Font = form->Grid().font();
    // The marks are set only once the chooser window is up, because that window's working block is
    // where they live.
    source.OnFbrow = [&](QObject*) {
        TBrowForm* chooser = source.CurrentWindow();
        if (!chooser || !chooser->State())
            return;
        TBrowseWork& cs = *chooser->State();
        for (int n : premarked)
            SetRecordMark(cs.MarkBits, n, cs.MarkCount, 1);
        chooser->Grid().ShowMarkedCount(); // the count shown before the marks were set said nothing
        chooser->Grid().update();
        if (ColumnChooserShownHook)
            ColumnChooserShownHook(*chooser);
    };
    qint32 recordNo = premarked.empty() ? 1 : premarked.front();
    const bool chosen = BrowseShow(source, true, title, *header, columns, int(defs.size()), &chooserRecord, recordNo);
    QByteArray marks;
    qint32 markCount = 0;
    // The marks are copied out before FreeBrowseState releases the chooser's block.
    if (header->State) {
        marks = header->State->MarkBits;
        markCount = header->State->MarkCount;
    }
    FreeBrowseState(*header);
    MakeBrowseCurrent(outer);
    // Closing without a choice, or with nothing marked, leaves the columns unchanged.
    if (!chosen || markCount == 0)
        return false;
    auto marked = [&](int n) {
        const int byte = (n - 1) / 8;
        return byte < marks.size() && (quint8(marks.at(byte)) & (1u << ((n - 1) % 8)));
    };
    // Columns with HID 1 are never touched. Mode 2 hides unmarked columns with HID 2 instead of 1,
    // so those columns are still offered in later chooser runs.
    for (int n = 1; n <= count; ++n) {
        TBrowseColumn& c = s.Column(n);
        if (c.HID == 1)
            continue;
        c.ExportFlags &= quint8(~bit);
        if (mode == 1 && marked(n))
            c.ExportFlags |= 1;
        if (mode == 2)
            c.HID = marked(n) ? 0 : 2;
    }
    // SavedExportFlags becomes 1 for each column left out of the export, which makes it start
    // unmarked in the next mode-1 run.
    if (mode == 1)
        for (TBrowseColumn& c : s.Table)
            c.SavedExportFlags = (c.ExportFlags & 1) ? 0 : 1;
    return true;
}

// Lets the browse window's column-list command open the chooser in mode 2 over that window's
// block.
void InstallColumnChooserHook()
{
    BrowseColumnChooserHook = [](TBrowForm& form, const QString& title) {
        TBrowseWork* s = form.State();
        return s && BrowseColumnChooser(title, *s, 2);
    };
}

} // namespace browse
