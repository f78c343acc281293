/*
 * Names the code-page conversions by number and asks the operator, through a replaceable letter
 * prompt, which conversion an export should use. The prompt runs while an information panel lists
 * the four offered choices. A guard object closes that panel before the answer is checked, so the
 * panel also closes on a cancel.
 */
#include "browse/RaCodePageNames.h"

#include "base/RaCommon.h"
#include "ui/RaPrompt.h"

namespace browse {

// Holds the system's letter prompt by default; a test can assign its own function here to answer
// without a window.
std::function<int(const QString&, const QString&, QChar&)> CodePageChoicePrompt = ui::PromptChoiceEx;

QString CodePageConversionName(base::TCodePageConversion value)
{
    switch (value) {
    case 1: return QStringLiteral("odstranění diakritiky Kamenických");
    case 2: return QStringLiteral("odstranění diakritiky Latin2");
    case 3: return QStringLiteral("Kamenických -> Latin2");
    case 4: return QStringLiteral("Latin2 -> Kamenických");
    case 5: return QStringLiteral("Kamenických -> Windows CP 1250");
    case 6: return QStringLiteral("Latin2 -> Windows CP 1250");
    case 7: return QStringLiteral("Windows CP 1250 -> Kamenických");
    case 8: return QStringLiteral("Windows CP 1250 -> Latin2");
    case 9: return QStringLiteral("odstranění diakritiky Windows CP 1250");
    default: return QStringLiteral("bez konverze v CP 1250");
    }
}

namespace {

// Closes the information panel however the prompt ends.
class TInfoPanelGuard
{
public:
    TInfoPanelGuard(const QString& text1, const QString& text2) { base::ShowInfoPanel(m_panel, text1, text2, false, false); }
    ~TInfoPanelGuard() { base::CloseInfoPanel(m_panel); }
    TInfoPanelGuard(const TInfoPanelGuard&) = delete;
    TInfoPanelGuard& operator=(const TInfoPanelGuard&) = delete;

private:
    int m_panel = 0;
};

QString Choice(base::TCodePageConversion value)
{
    return QString::number(value) + QStringLiteral(" - ") + CodePageConversionName(value);
}

} // namespace

base::TCodePageConversion AskCodePageConversion(base::TCodePageConversion current, const QString& subject)
{
    // The prompt starts on the first digit of the current value, so a current value of 10 or more
    // would preselect '1'.
    QChar answer = QString::number(current).at(0);
    {
        TInfoPanelGuard panel(Choice(0) + QLatin1Char('\r') + Choice(7), Choice(8) + QLatin1Char('\r') + Choice(9));
        CodePageChoicePrompt(QStringLiteral("Zadejte typ konverze pro ") + subject.left(82) + QLatin1Char(' '),
                             QStringLiteral("0789"), answer);
    }
    // A non-digit answer also keeps the current value.
    if (base::PromptCancelled || answer.digitValue() < 0)
        return current;
    return base::TCodePageConversion(answer.digitValue());
}

} // namespace browse
