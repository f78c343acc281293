// The fit-to-medium dialog: when a report's paper is larger than the medium
// of the chosen printer, the operator cuts the report at the medium's edge,
// scales it down or spreads each page over several sheets, and may turn the
// medium. The arithmetic lives in TFitMedium; the form shows it.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace report {

// 1/100 inch of a printer length in device pixels; 0 when the printer gives
// no resolution.
int PixelsToHundredths(int pixels, int dpi);

// The arrangement of a report page on the printer's medium (1/100 inch).
struct TFitMedium {
    enum TOption { Cut, Zoom, Multi };

    int PaperWidth = 0, PaperHeight = 0;
    int LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    int MediumWidth = 0, MediumHeight = 0;
    int MediumOrientation = 0; // 0 portrait, 1 landscape
    TOption Option = Cut;
    int SheetsAcross = 1, SheetsDown = 1, Percent = 100;

    int Scale(int x) const { return x * Percent / 100; }
    // A medium no larger than both margins of a side becomes one unit larger.
    void ApplyMinimum();
    void Choose(TOption option);
    // Swaps the medium's sides and computes the chosen option again.
    void Turn();
    // The sheets that cover a length when each further sheet covers the
    // medium less both margins; one when a further sheet covers nothing.
    static int SheetsFor(int paper, int medium, int marginSum);
};

class TFormNerixReportZoom : public QDialog
{
public:
    explicit TFormNerixReportZoom(QWidget* parent = nullptr);

    void SetInfo(int paperWidth, int paperHeight, int leftMargin, int rightMargin, int topMargin, int bottomMargin);
    // Reads the medium of the printer object's current printer.
    void ReadMedium();
    // Puts a medium in place of the printer's (before SetInfo).
    void SetMedium(int width, int height, int orientation);

    int SheetsDown() const { return m_fit.SheetsDown; }
    int SheetsAcross() const { return m_fit.SheetsAcross; }
    int Percent() const { return m_fit.Percent; }
    const TFitMedium& Fit() const { return m_fit; }

    // The printer set-up of the "Tiskárna..." button; true on OK.
    std::function<bool()> RunPrinterSetup;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TSketch;
    void ShowInfo();
    void OptionClicked(TFitMedium::TOption option);
    void TurnClicked();
    void PrinterClicked();

    TFitMedium m_fit;
    QLabel* m_infoReport = nullptr;
    QLabel* m_infoPrinter = nullptr;
    QLabel* m_labelZoom = nullptr;
    TSketch* m_sketch = nullptr;
    QRadioButton* m_cut = nullptr;
    QRadioButton* m_zoom = nullptr;
    QRadioButton* m_multi = nullptr;
    QCheckBox* m_turn = nullptr;
    QPushButton* m_printer = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the dialog for the current page settings; false when it was
// cancelled, else the sheets and the percentage.
bool AskFitToMedium(int& sheetsDown, int& sheetsAcross, int& percent);

} // namespace report
