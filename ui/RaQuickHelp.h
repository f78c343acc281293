// A short keyboard help: lines are collected one by one and shown in a
// modal window "Nápověda" sized to them; the arrow codes of the text are
// shown as arrows.
#pragma once

#include "ui/RaForm.h"

#include <QPoint>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace ui {

// In the collected text: 26 right, 27 left, 24 up, 25 down, 1 a blank.
constexpr char16_t QhArrowRight = 26;
constexpr char16_t QhArrowLeft = 27;
constexpr char16_t QhArrowUp = 24;
constexpr char16_t QhArrowDown = 25;
constexpr char16_t QhBlank = 1;

class TFormQHelp : public TRForm
{
    Q_OBJECT

public:
    explicit TFormQHelp(QWidget* parent = nullptr);

    QPlainTextEdit* RMemoQHelp = nullptr;
    QWidget* RPanelQHelp2 = nullptr;
    QPushButton* RBitBtnQHelp = nullptr;

    int LongestLength = 0;
    int LongestIndex = -1;
    QPoint SavedCursor;

    void AddLine(const QString& line);
    // Recomputes the longest line from the text.
    void MeasureLines();
    // The arrows, the caption and the size; then the modal show.
    int ShowLines(const QString& caption);

private:
    void HandleKey(TKeyRecord& key);
    void FitToText();
};

// The window being collected, or null.
TFormQHelp* QuickHelpForm();
void QuickHelpAddLine(const QString& line);
// Shows and frees the window: 1 OK, 2 cancelled; 2 when nothing was collected.
int QuickHelpShow(const QString& caption);

// The text with the arrow codes as arrows and code 1 as a blank.
QString QuickHelpDisplayText(const QString& text);

// A path longer than a root loses one trailing separator; "/" and a drive
// root such as "C:\" stay as they are.
void StripTrailingBackslash(const QString& path, QString& result);

} // namespace ui
