// The progress window of the report's long operations: a line of text and
// the abort button "Přerušit", whose click sets Cancelled. While it is shown
// it is application-modal, so nothing else of the program takes input.
#pragma once

#include <QDialog>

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
    // The number of records done so far.
    void SetProgress(int count);
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString m_text;
};

} // namespace report
