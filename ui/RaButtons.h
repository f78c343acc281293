// The button-like controls: the check box that binds a one-byte variable and
// can blink, the radio button, and the buttons with their guard against a
// second click while the first is still being handled. All of them take
// part in the keyboard model of the entry fields.
#pragma once

#include "ui/RaControls.h"
#include "ui/RaFocus.h"
#include "ui/RaHelpLines.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <functional>

namespace ui {

// The byte a check box writes when the bound one holds none of its letters.
enum TDefCheckBox { chdCharNone, chdCharCheck, chdCharUnCheck, chdCharGrayed };

class TRCheckBox : public QCheckBox, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRCheckBox(QWidget* parent = nullptr);
    ~TRCheckBox() override;

    bool SmartHorz = true;
    bool StopDown = false;
    bool StopUp = false;
    char CharCheck = 'A';
    char CharUnCheck = 'N';
    char CharGrayed = 'X';
    TDefCheckBox CharDefault = chdCharNone;
    TKeyCatchEvent OnKeyCatch;
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;

    bool Checked() const { return isChecked(); }
    // Sets the state and writes the bound variable.
    void SetChecked(bool checked);
    // The third state; the check box must allow it (setTristate).
    void SetGrayed();

    int BlinkInt() const { return m_blink.Interval(); }
    void SetBlinkInt(int interval);

    // The byte holds 0 or 1 from now on; null unbinds.
    void BindBoolean(char* address);
    // The byte holds CharCheck, CharUnCheck or CharGrayed; null unbinds.
    void BindChar(char* address);
    void LoadFromVariable();
    void StoreToVariable();
    bool IsBooleanForm() const { return m_booleanForm; }

protected:
    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // True when the key was handled (and swallowed).
    bool HandleKey(TKeyRecord key);
    // A bound letter none of ours becomes CharDefault's letter.
    void RepairBoundChar();
    // Insert toggles like Space: its press and release go on as Space.
    bool InsertAsSpace(QEvent* e);

    char* m_variable = nullptr;
    bool m_booleanForm = false;
    TBlinkCaption m_blink;
};

class TRRadioButton : public QRadioButton, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRRadioButton(QWidget* parent = nullptr);

    bool StopKey = true;
    char CharCheck = 'A';
    char CharUnCheck = 'N';
    TKeyCatchEvent OnKeyCatch;

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

protected:
    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    // -1: the key was not handled; else the target of a handled key.
    int KeyTarget(const TKeyRecord& key);
    // Left and Right move between fields only in a column of radio buttons,
    // Up and Down only in a row.
    bool SiblingsShareEdge(bool column) const;
};

// What the push buttons share: the keys that move, the click guard.
class TRButtonBase : public QPushButton, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    TRButtonBase(QWidget* parent, TControlKind kind);

    bool StopDown = false;
    bool StopUp = false;
    // A click while the previous one is still handled is not ignored.
    bool MultiClick = false;
    TKeyCatchEvent OnKeyCatch;
    // The click handler; guarded unless MultiClick.
    std::function<void(QObject* sender)> OnClick;
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;

    bool ClickBusy() const { return m_clickBusy; }

protected:
    virtual void DoKeyCatch(TKeyRecord& key, bool& skipk);
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    bool HandleKey(TKeyRecord key);
    void GuardedClick();

    bool m_clickBusy = false;
};

class TRButton : public TRButtonBase
{
    Q_OBJECT

public:
    explicit TRButton(QWidget* parent = nullptr) : TRButtonBase(parent, TControlKind::Button) {}
};

// A button with a picture (its icon).
class TRBitBtn : public TRButtonBase
{
    Q_OBJECT

public:
    explicit TRBitBtn(QWidget* parent = nullptr) : TRButtonBase(parent, TControlKind::BitBtn) {}
};

// A tool-bar button: clicked, or reached by Tab and pressed by Space; the
// focus shows its help line.
class TRSpeedButton : public QToolButton, public TFocusControl, public THelpControl
{
    Q_OBJECT

public:
    explicit TRSpeedButton(QWidget* parent = nullptr);

    bool MultiClick = false;
    std::function<void(QObject* sender)> OnClick;
    QString UserStr;
    qint32 UserInt = 0;
    bool UserBool = false;

protected:
    bool event(QEvent* e) override;

private:
    bool m_clickBusy = false;
};

} // namespace ui
