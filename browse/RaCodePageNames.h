// The names of the code-page conversions and the prompt with which an
// export asks which conversion its text goes through.
#pragma once

#include "base/RaCodePage.h"

#include <QChar>
#include <QString>

#include <functional>

namespace browse {

// "bez konverze v CP 1250" for 0 and for every value above 9.
QString CodePageConversionName(base::TCodePageConversion value);

// Asks for the conversion of an export ("Zadejte typ konverze pro " +
// subject); only 0, 7, 8 and 9 can be chosen. A cancelled prompt returns the
// current value and leaves base::PromptCancelled set. The information panel
// that lists the choices is closed on every way out.
base::TCodePageConversion AskCodePageConversion(base::TCodePageConversion current, const QString& subject);

// The letter prompt it uses (the system's letter prompt; tests replace it).
extern std::function<int(const QString& question, const QString& letters, QChar& answer)> CodePageChoicePrompt;

} // namespace browse
