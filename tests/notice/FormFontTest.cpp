// The forms are laid out in the programs' own font, whatever the desktop's
// default font is.
#include "designer/DlgKonfPrvku.h"
#include "designer/ReportSettings.h"
#include "notice/QlInfoSyst.h"
#include "notice/QlParam.h"
#include "notice/QlPrinterSettings.h"
#include "report/view/SestFnv.h"
#include "ui/RaApplication.h"

#include "support/ChildProcess.h"
#include "support/EnvGuard.h"
#include "support/OwnFamilyFont.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The big dialogs of MVQuelo and its designer.
const std::pair<const char*, std::function<QWidget*()>> BigDialogs[] = {
    {"element, text",
     [] {
         auto* d = new designer::TDlgKonfPrvku;
         d->SetTextMode();
         d->ShowExtraPanel(5);
         d->EditText->show();
         d->LabelHelp->setText(QStringLiteral("Výraz může mít nejvýše 255 znaků."));
         return d;
     }},
    {"element, barcode",
     [] {
         auto* d = new designer::TDlgKonfPrvku;
         d->SetBarcodeMode();
         d->ShowExtraPanel(5);
         return d;
     }},
    {"expression", [] { return new report::TSest_FnEditVyraz; }},
    {"functions", [] { return new report::TFunkceDlg; }},
    {"report settings", [] { return new designer::TSestDlg; }},
    {"notice parameters", [] { return new notice::TfrmQlParam; }},
    {"system information", [] { return new notice::TFormInfosyst; }},
    {"printer settings", [] { return new notice::TfrmZvCnfTisk(true); }},
};

// Started on a desktop of its own: the family of the desktop's default
// font, then for each big dialog a line "name|family|width|height|least
// height" in the file given.
const testing_support::TChildEntryRegistrar measureForms("measure-forms", [](const QStringList& args) {
    QFile file(args.value(0));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QTextStream out(&file);
    out << QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family() << '\n';
    for (const auto& [name, make] : BigDialogs) {
        const std::unique_ptr<QWidget> dialog(make());
        out << name << '|' << QFontInfo(dialog->font()).family() << '|' << dialog->sizeHint().width() << '|'
            << dialog->sizeHint().height() << '|' << dialog->minimumSizeHint().height() << '\n';
    }
    return 0;
});

} // namespace

// On a desktop whose default sans is a font wider and taller than any the
// forms were laid out for, the big dialogs are in the programs' font and
// fit a 1024 x 768 screen less a window frame and a task bar.
TEST(FormFontTest, TheBigDialogsFitA1024By768ScreenWhateverTheDesktopsFont)
{
    constexpr int MaxWidth = 1024 - 16, MaxHeight = 768 - 60;
    const QByteArray wide = testing_support::WideFontOfItsOwnFamily();
    if (wide.isEmpty())
        GTEST_SKIP() << "no DejaVu Sans to make the wide font of";
    const testing_support::TTempDir dir(false);
    dir.Write(QStringLiteral("wide.ttf"), wide);
    // the machine's fonts and settings, the wide font first for every sans
    dir.Write(QStringLiteral("fonts.conf"),
              QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                             "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                             "<dir>%1</dir>\n<cachedir>%1cache</cachedir>\n"
                             "<match target=\"pattern\"><test qual=\"any\" name=\"family\"><string>sans-serif</string></test>"
                             "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>%2</string></edit></match>\n"
                             "</fontconfig>\n")
                  .arg(dir.Path().toHtmlEscaped(), testing_support::WideFamily)
                  .toUtf8());
    {
        const testing_support::TEnvGuard fontconfig("FONTCONFIG_FILE");
        qputenv("FONTCONFIG_FILE", QFile::encodeName(dir.File(QStringLiteral("fonts.conf"))));
        ASSERT_EQ(testing_support::RunChild(QStringLiteral("measure-forms"), {dir.File(QStringLiteral("forms.txt"))}), 0);
    }
    const QStringList lines = QString::fromUtf8(dir.Read(QStringLiteral("forms.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + int(std::size(BigDialogs)));
    ASSERT_EQ(lines[0], testing_support::WideFamily) << "the desktop's default is the wide font";
    for (const QString& line : lines.mid(1)) {
        SCOPED_TRACE(line);
        const QStringList field = line.split(QLatin1Char('|'));
        ASSERT_EQ(field.size(), 5);
        EXPECT_TRUE(ui::FormFontFamilies.contains(field[1]));
        EXPECT_LE(field[2].toInt(), MaxWidth);
        EXPECT_LE(field[3].toInt(), MaxHeight);
        EXPECT_LE(field[4].toInt(), MaxHeight);
    }
}
