// The property strip's kind panels: quick settings of the focused element
// (font, alignment, frames, line, fill, picture, barcode, paint box). The
// strip shows the document's focused element and changes it, or every
// selected element of the kinds a control applies to, then tells the
// window which change to record.
#pragma once

#include "report/draw/SestUtil.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace report {
class TSiReportElement;
}

namespace designer {

class TDesignDocument;

class TPropertyStrip : public QFrame
{
public:
    TPropertyStrip(TDesignDocument& doc, QWidget* parent = nullptr);

    // Fills the panels for the focused element; hides them without one.
    void ShowElementProperties();

    // A change to record (its kind).
    std::function<void(int kind)> Changed;
    // "Písmo...": the window runs the font command.
    std::function<void()> FontCommand;

    // The kind panels' row, scrolled by the arrows when the window is narrower.
    QScrollArea* ScrollKinds = nullptr;
    QToolButton* SBKindBack = nullptr;
    QToolButton* SBKindForward = nullptr;
    QFrame* PanelTexty = nullptr;
    QToolButton* SBPismo = nullptr;
    QComboBox* CBZarovnani = nullptr;
    QLineEdit* EditText = nullptr;
    QToolButton* SBCarT[4] = {};
    QFrame* PanelRtf = nullptr;
    QCheckBox* CbZarBlok = nullptr;
    QCheckBox* CbPromVys = nullptr;
    QToolButton* SBCarR[4] = {};
    QFrame* PanelObraz = nullptr;
    QComboBox* CBObrazFile = nullptr;
    QCheckBox* CBObrStretch = nullptr;
    QCheckBox* CBObrPomer = nullptr;
    QCheckBox* CBObrVariable = nullptr;
    QFrame* PanelCary = nullptr;
    QComboBox* CBBarvaCary = nullptr;
    QSpinBox* SBSirkaCary = nullptr;
    QComboBox* CBStylCary = nullptr;
    QToolButton* SBCar[7] = {}; // SBCar1-SBCar6, SbCar7
    QFrame* PanelObdelniky = nullptr;
    QComboBox* CBRamBarvaVypl = nullptr;
    QComboBox* CBRamStyl = nullptr;
    QComboBox* CBRamBarvaOkr = nullptr;
    QSpinBox* SERamSirOkr = nullptr;
    QLabel* LabelOblouk = nullptr;
    QSpinBox* SERamMaxObl = nullptr;
    QFrame* PanelBarCode = nullptr;
    QComboBox* CBTypBarCode = nullptr;
    QCheckBox* CBCheckSum = nullptr;
    QComboBox* CBSirkaBarCary = nullptr;
    QCheckBox* CBBarText = nullptr;
    QLineEdit* EditBarText = nullptr;
    QCheckBox* CBBarZ = nullptr;
    QFrame* PanelPaintBox = nullptr;
    QLineEdit* EPaintBoxIndex = nullptr;
    QSpinBox* EPaintBoxZoom = nullptr;
    QCheckBox* CbPaintBoxVariable = nullptr;

    // The fill colour kept from the last element shown, for "jiná barva...".
    report::TColor CustomFill = 0xFFFFFF;

private:
    void BuildTexty();
    void BuildRtf();
    void BuildObraz();
    void BuildCary();
    void BuildObdelniky();
    void BuildBarCode();
    void BuildPaintBox();
    // The focused element and the selected ones of the kinds (first..last).
    QList<report::TSiReportElement*> Set(int first, int last) const;
    report::TSiReportElement* Focused() const;
    // The focused element alone, or none.
    QList<report::TSiReportElement*> FocusedSet() const;
    // Applies the change to the set, repaints each and records the kind.
    void Apply(const QList<report::TSiReportElement*>& set,
               const std::function<void(report::TSiReportElement&)>& change, int kind);
    void Record(int kind);
    // Each button turns its edge (flag 1 << i) of the targets on or off.
    void ConnectEdgeToggles(QToolButton* const* buttons, int count,
                            const std::function<QList<report::TSiReportElement*>()>& targets);

    TDesignDocument& m_doc;
    QWidget* m_kinds = nullptr; // the row of kind panels
    bool m_showing = false;
    // What the typed text was when the element was shown.
    QString m_shownText;
    QString m_shownBarText;
};

} // namespace designer
