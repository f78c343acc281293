// The progress window of the report's long operations: a line of text and
// the abort button "Přerušit", whose click sets Cancelled. While it is shown
// it is application-modal, so nothing else of the program takes input.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace report {

class TFormInfo : public QDialog
{
public:
    explicit TFormInfo(QWidget* owner = nullptr);

    QLabel* LabelText;
    QPushButton* Button1;
    bool Cancelled = false;

    // Shows the window (application-modal, without a modal loop of its own).
    void ShowProgress(const QString& text = QString());
    // The number of records done so far. The label shows it at most every
    // LabelIntervalMs: setting it for each record repainted the window
    // thousands of times a second.
    void SetProgress(int count);
    static constexpr int LabelIntervalMs = 100;
    void Button1Click();

    // Milliseconds of a steady clock; tests set their own.
    std::function<qint64()> Clock;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString m_text;
    qint64 m_labelSetMs = -1; // when the label last showed a count; -1 before
};

} // namespace report
