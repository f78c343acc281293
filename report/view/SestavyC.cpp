/*
 * Fills the print dialog's two combo boxes. One lists template files found by a folder and mask,
 * each shown by its description line; the other lists the non-virtual printers of the printer
 * object. The template box keeps its own entry list beside the combo items, rebuilt by ClearList
 * and FillList or by the list handler. Refills and programmatic selections set m_filling, so only
 * the operator's choice or SelectFile passes a file name to the bound report. Both boxes reload
 * their items whenever the popup opens and reselect the entry by its shown text.
 */
#include "report/view/SestavyC.h"

#include "base/RaSysUtil.h"
#include "platform/RPath.h"
#include "report/draw/SestUtil.h"
#include "report/print/RPrinter.h"
#include "report/run/SestTyp.h"
#include "report/template/SestModel.h"

#include <QFileInfo>

namespace report {

namespace {

constexpr int DescriptionMax = 128;

// Splits a pattern into its folder (with the closing separator) and its mask.
void SplitPattern(const QString& pattern, QString& folder, QString& mask)
{
    // The split is at the later of either separator. With none, -1 leaves the folder empty and the
    // whole pattern as mask: "a/b\\c*.txt" gives "a/b\\" and "c*.txt".
    const qsizetype slash = std::max(pattern.lastIndexOf(QLatin1Char('/')), pattern.lastIndexOf(QLatin1Char('\\')));
    folder = pattern.left(slash + 1);
    mask = pattern.mid(slash + 1);
}

} // namespace

bool ReadTemplateDescription(const QString& fileName, QString& description)
{
    description.clear();
    TPredloha lines;
    if (!LoadTemplateFile(fileName, lines))
        return false;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('I')))
            continue;
        QString rest = line;
        ReadTemplateField(rest); // "I"
        const QString kind = ReadTemplateField(rest).trimmed();
        bool number = false;
        const int n = kind.toInt(&number);
        // A kind that is empty or not a number counts as 0 and gives the description; only lines
        // of another numeric kind are skipped.
        if (number && n != 0)
            continue;
        description = ReadTemplateField(rest);
        return true;
    }
    // A readable file without such a line still succeeds, with an empty description.
    return true;
}

// ---- TComboBoxPredloha

TComboBoxPredloha::TComboBoxPredloha(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) { SelectionChanged(index); });
}

void TComboBoxPredloha::SetReportDir(const QString& dir)
{
    m_reportDir = platform::WithTrailingSeparator(dir);
}

void TComboBoxPredloha::SetReportMask(const QString& mask)
{
    if (m_onNactiSeznam) {
        m_reportMask = mask;
        return;
    }
    QString folder, name;
    SplitPattern(mask, folder, name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    m_reportMask = folder + (dot < 0 ? name : name.left(dot)) + QStringLiteral(".pts");
}

QString TComboBoxPredloha::SearchPattern() const
{
    // ReportDirIgnore is true by default, so the program folder is searched and the folder from
    // SetReportDir goes unused.
    if (!ReportDirIgnore)
        return m_reportDir + m_reportMask;
    return platform::WithTrailingSeparator(base::GetProgramFolder()) + m_reportMask;
}

QString TComboBoxPredloha::GetFileName() const
{
    const int i = currentIndex();
    return i >= 0 && i < EntryCount() ? Entry(i).FileName : QString();
}

void TComboBoxPredloha::AddTemplate(const QString& fileName, const QString& description)
{
    QString shown = description;
    if (shown.isEmpty())
        shown = QFileInfo(platform::NormalizeSeparators(fileName)).fileName();
    m_entries.push_back({shown, TSouborPredlohy{fileName}});
    // Every item is added again and the selection cleared, with m_filling set so the rebuild does
    // not reach the report.
    m_filling = true;
    clear();
    for (const auto& entry : m_entries)
        addItem(entry.first);
    setCurrentIndex(-1);
    m_filling = false;
}

void TComboBoxPredloha::ClearList()
{
    m_entries.clear();
    m_filling = true;
    clear();
    m_filling = false;
}

void TComboBoxPredloha::FillList()
{
    if (m_onNactiSeznam) {
        m_onNactiSeznam(*this);
        return;
    }
    QString folder, mask, maskFolder, maskName;
    SplitPattern(SearchPattern(), folder, mask);
    SplitPattern(m_reportMask, maskFolder, maskName);
    for (const QString& found : platform::ListFolder(folder, mask)) {
        // a template that cannot be read is listed under its own name
        QString description;
        ReadTemplateDescription(folder + found, description);
        // The description is read from the searched folder, but the entry keeps the name under the
        // mask's own folder; descriptions are cut to 128 characters.
        AddTemplate(maskFolder + found, description.left(DescriptionMax));
    }
}

void TComboBoxPredloha::SelectFile(const QString& fileName)
{
    ClearList();
    FillList();
    int chosen = -1;
    for (int i = 0; i < EntryCount(); ++i)
        if (Entry(i).FileName.compare(fileName, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    m_filling = true;
    setCurrentIndex(chosen);
    m_filling = false;
    // With no matching entry the index stays -1 and the report is not told.
    PassNameToReport();
}

void TComboBoxPredloha::showPopup()
{
    const QString shown = currentText();
    const int before = currentIndex();
    ClearList();
    FillList();
    m_filling = true;
    // The earlier entry is found again by its shown text, the first when several share it; with no
    // earlier selection, none is selected.
    setCurrentIndex(before < 0 ? -1 : findText(shown, Qt::MatchExactly));
    m_filling = false;
    QComboBox::showPopup();
}

void TComboBoxPredloha::SelectionChanged(int)
{
    if (!m_filling)
        PassNameToReport();
}

void TComboBoxPredloha::PassNameToReport()
{
    if (!Report || currentIndex() < 0)
        return;
    try {
        Report->SetReportName(GetFileName());
    } catch (...) {
        // the list works on whatever the report says about the name
    }
}

// ---- TComboBoxPrinter

int InstalledPrinterCount()
{
    TPrinter& printer = Printer();
    int count = 0;
    for (int i = 0; i < printer.Printers().size(); ++i)
        if (!printer.Device(i).Virtual)
            ++count;
    return count;
}

TComboBoxPrinter::TComboBoxPrinter(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void TComboBoxPrinter::LoadItems()
{
    TPrinter& printer = Printer();
    clear();
    for (int i = 0; i < printer.Printers().size(); ++i)
        if (!printer.Device(i).Virtual)
            addItem(printer.Printers().at(i));
}

int TComboBoxPrinter::GetPrinterIndex() const
{
    if (currentIndex() < 0)
        return -1;
    // Items hold printer names, so the name is looked up in the full list, virtual printers
    // included; a name not found gives -1.
    return int(Printer().Printers().indexOf(currentText()));
}

void TComboBoxPrinter::SelectPrinter(int index)
{
    LoadItems();
    TPrinter& printer = Printer();
    // -1 stands for the current printer only when some printer was loaded.
    if (index == -1 && count() > 0)
        index = printer.PrinterIndex();
    if (index < 0 || index >= printer.Printers().size() || printer.Device(index).Virtual) {
        setCurrentIndex(-1);
        return;
    }
    setCurrentIndex(findText(printer.Printers().at(index), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TComboBoxPrinter::showPopup()
{
    const QString shown = currentText();
    const bool had = currentIndex() >= 0;
    LoadItems();
    setCurrentIndex(had ? findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1);
    QComboBox::showPopup();
}

} // namespace report
