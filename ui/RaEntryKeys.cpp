/*
 * Runs the key loop that entry controls share and collects what a barcode reader types. A key-down
 * goes through HandleEntryKey: keys without a virtual key and the reader's control keys are typed
 * at once, then the key catch and LookAtKey decide, and a move to another control first runs
 * DoBeforeExit, which subclasses build on RunExitCheck. The file-level g_exitCheckRunning marks a
 * running check for every control, while m_beforeExitRan and m_exitCheckPending tell the loop and
 * MayLeave whether OnBeforeExit already ran for the current key. EntryStarts clears both when a
 * control is entered.
 */
#include "ui/RaEntryKeys.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace ui {

// The single settings instance read by every TBarcodeReader's Take and Code.
TBarcodeSettings BarcodeSettings;

namespace {

// One flag for all controls, set only while a check callback in RunExitCheck runs.
bool g_exitCheckRunning = false;

} // namespace

// ---- the barcode reader

bool IsReaderControlKey(const TKeyRecord& key)
{
    // The flags must equal KfCtrl exactly, so a combination with any further modifier flag is not
    // a reader key.
    return key.Flags() == KfCtrl && (key.Key == 'B' || key.Key == 'C');
}

QChar ReaderCharacter(const QKeyEvent& e)
{
    const TKeyRecord key = KeyRecordFromEvent(e);
    if (IsReaderControlKey(key))
        return QChar(key.Key == 'B' ? 2 : 3);
    // Any other key gives its text only when that is exactly one character; otherwise a null
    // QChar, which Take rejects.
    return e.text().size() == 1 ? e.text().at(0) : QChar();
}

TBarcodeReader::TResult TBarcodeReader::Take(QChar c)
{
    if (c.isNull())
        return NotMine;
    // A start character restarts the read even in the middle of a code, dropping what was
    // collected.
    if (c == BarcodeSettings.Start) {
        m_buffer.clear();
        m_reading = true;
        return Swallowed;
    }
    if (!m_reading)
        return NotMine;
    // With CodeLength 13, a character arriving when 15 are already collected ends the read and is
    // not itself kept; anything from an end character on is cut off.
    if (c == BarcodeSettings.End || m_buffer.size() >= BarcodeSettings.CodeLength + 2) {
        m_reading = false;
        const qsizetype end = m_buffer.indexOf(BarcodeSettings.End);
        if (end >= 0)
            m_buffer.truncate(end);
        CzechKeysToDigits(m_buffer);
        return CodeRead;
    }
    // Control characters below 32 are swallowed but never collected.
    if (c.unicode() >= 32)
        m_buffer += c;
    return Swallowed;
}

QString TBarcodeReader::Code() const
{
    const int length = BarcodeSettings.CodeLength;
    // A longer buffer is cut, a shorter one padded on the right: "123" gives "123" followed by 10
    // blanks.
    return m_buffer.left(length).leftJustified(length, QLatin1Char(' '));
}

// ---- the key loop

bool TEntryKeys::ExitCheckRunning()
{
    return g_exitCheckRunning;
}

bool TEntryKeys::ReaderTakes(QChar c)
{
    const TBarcodeReader::TResult result = m_reader.Take(c);
    if (result == TBarcodeReader::CodeRead && OnCtecka)
        DoCtecka();
    // Both Swallowed and CodeRead return true, so the caller does not type the character.
    return result != TBarcodeReader::NotMine;
}

void TEntryKeys::HandleEntryKey(QKeyEvent* e)
{
    TKeyRecord key = KeyRecordFromEvent(*e);
    // a character without a virtual key (".", "ř") is only typed
    if (key.Key == 0 || (OnCtecka && IsReaderControlKey(key))) {
        OrdinaryKey(e, key);
        return;
    }
    if (m_keyBusy)
        return; // a key arriving while this control still handles one
    // The rollback clears the busy mark on every return from the loop.
    QScopedValueRollback busy(m_keyBusy, true);
    KeyArrives(key);
    // Each key starts with a check due and no record of OnBeforeExit having run.
    m_exitCheckPending = true;
    m_beforeExitRan = false;
    // Esc during a read only cancels it; the key catch never sees it.
    if (m_reader.Reading() && key.Key == VK_ESCAPE) {
        m_reader.Cancel();
        return;
    }
    for (;;) {
        bool skipk = false;
        DoKeyCatch(key, skipk);
        if (key.Key == 0)
            return;
        if (skipk) {
            OrdinaryKey(e, key);
            return;
        }
        const TKeyStep step = LookAtKey(key);
        switch (step.Act) {
        case TAct::Again: continue;
        case TAct::Ordinary: OrdinaryKey(e, key); return;
        case TAct::Swallow: return;
        case TAct::Move: break;
        }
        // A move to the control itself never triggers the check, and a key checks at most once per
        // pass through here.
        if (step.Target != OwnTarget() && m_exitCheckPending) {
            bool noExit = false;
            DoBeforeExit(key, noExit);
            if (noExit) {
                // refused: a later exit by any road is checked again
                m_beforeExitRan = false;
                KeepFocus();
                return;
            }
            // After OnBeforeExit, the cleared pending mark lets the next pass move without another
            // check.
            if (m_beforeExitRan && OnBeforeExit) {
                m_exitCheckPending = false;
                continue; // the key, maybe changed, once more
            }
        }
        FinishMove(e, key, step.Target);
        return;
    }
}

void TEntryKeys::RunExitCheck(QObject* sender, TKeyRecord& key, bool& noExit, const std::function<bool()>& check,
                              const std::function<void()>& storeConverted)
{
    // A failed check leaves storeConverted and OnBeforeExit uncalled and m_beforeExitRan as it
    // was.
    noExit = false;
    bool valid = false;
    {
        // The rollback restores the previous value, so a nested check does not clear the mark of
        // an outer one.
        QScopedValueRollback checking(g_exitCheckRunning, true);
        valid = check();
    }
    if (!valid) {
        noExit = true;
        return;
    }
    storeConverted();
    m_beforeExitRan = true;
    if (OnBeforeExit)
        OnBeforeExit(sender, key, noExit);
}

bool TEntryKeys::MayLeave(bool checkElsewhere)
{
    bool noExit = false;
    // The check is skipped, and leaving allowed, when OnBeforeExit already ran for this key or the
    // caller checks elsewhere.
    if (!m_beforeExitRan && !checkElsewhere) {
        TKeyRecord none;
        DoBeforeExit(none, noExit);
    }
    if (noExit) {
        m_beforeExitRan = false;
        return false;
    }
    return true;
}

void TEntryKeys::EntryStarts()
{
    m_exitCheckPending = false;
    m_beforeExitRan = false;
}

} // namespace ui
