// The two combo boxes of the print dialog: the template files of a folder
// listed by their description lines, and the installed printers.
#pragma once

#include <QComboBox>
#include <QString>

#include <functional>
#include <vector>

namespace report {

class TSestavaTyp;

// The file behind one entry of the template list.
struct TSouborPredlohy {
    QString FileName;
};

class TComboBoxPredloha;
// Fills the list in place of the folder search (with AddTemplate).
using TNactiSeznamPredlohEvent = std::function<void(TComboBoxPredloha&)>;

class TComboBoxPredloha : public QComboBox
{
public:
    explicit TComboBoxPredloha(QWidget* parent = nullptr);

    // The report whose template name follows the operator's choice (not owned).
    TSestavaTyp* Report = nullptr;
    bool ReportDirIgnore = true;

    QString ReportDir() const { return m_reportDir; }
    // A non-empty folder is kept with a closing separator.
    void SetReportDir(const QString& dir);
    QString ReportMask() const { return m_reportMask; }
    // Without a list handler the mask gets the extension ".pts".
    void SetReportMask(const QString& mask);
    const TNactiSeznamPredlohEvent& OnNactiSeznam() const { return m_onNactiSeznam; }
    void SetOnNactiSeznam(TNactiSeznamPredlohEvent handler) { m_onNactiSeznam = std::move(handler); }

    // The folder and mask the templates are looked for with.
    QString SearchPattern() const;
    // The file name of the selected entry; empty when none.
    QString GetFileName() const;
    // Refills the list and selects the entry of the file (case ignored);
    // a bound report gets the selected name as its template name.
    void SelectFile(const QString& fileName);
    void AddTemplate(const QString& fileName, const QString& description);
    void ClearList();
    void FillList();
    int EntryCount() const { return int(m_entries.size()); }
    const TSouborPredlohy& Entry(int i) const { return m_entries.at(size_t(i)).second; }

    void showPopup() override;

private:
    void SelectionChanged(int index);
    void PassNameToReport();

    QString m_reportDir;
    QString m_reportMask;
    TNactiSeznamPredlohEvent m_onNactiSeznam;
    std::vector<std::pair<QString, TSouborPredlohy>> m_entries;
    bool m_filling = false;
};

// The description of a template file: the third field of its first "I,0"
// line; empty when there is none. False when the file cannot be read.
bool ReadTemplateDescription(const QString& fileName, QString& description);

// The installed printers of the printer object; the virtual PDF printer is
// not one of them.
class TComboBoxPrinter : public QComboBox
{
public:
    explicit TComboBoxPrinter(QWidget* parent = nullptr);

    // The index of the selected printer in the printer object's list, -1
    // when none is selected.
    int GetPrinterIndex() const;
    // Reloads the items; -1 selects the printer object's current printer,
    // an index outside its list (or the PDF printer) selects nothing.
    void SelectPrinter(int index);
    void showPopup() override;

private:
    void LoadItems();
};

// How many printers are installed (the virtual PDF printer not counted).
int InstalledPrinterCount();

} // namespace report
