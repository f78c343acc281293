// The programs' file dialogs list a folder without opening what it holds. A
// file that another process holds by a lease and never gives back (a
// member's program) froze the open dialog for the system's lease-break
// time while Qt read each listed file to tell its type; a pipe would hold
// it for good. Each dialog lists a folder holding both (a pipe is not shown
// for choosing, but stands in the folder listed), shows the held files'
// types and icons, and the operator picks another file by keys; the held
// files' leases stay whole, so nothing opened them.
#include "notice/QlOpenDialogs.h"
#include "ui/RaPrompt.h"

#include "support/LeaseHolder.h"
#include "support/TempDir.h"
#include "support/TypeText.h"
#include "ui/ModalHelper.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace notice;

namespace {

constexpr int Deadline = 20000; // guards against a hang only

// Waits until the dialog's model has gathered each shown name's type and
// icon, as its view asks for them.
bool Listed(QFileDialog& dialog, const QString& folder, const QStringList& names)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    return model && QTest::qWaitFor(
                        [&] {
                            for (const QString& name : names) {
                                const QModelIndex index = model->index(folder + name);
                                if (!index.isValid() || model->type(index).isEmpty()
                                    || model->data(index, Qt::DecorationRole).isNull())
                                    return false;
                            }
                            return true;
                        },
                        Deadline);
}

} // namespace

TEST(ChooserListingTest, AFileInUseAndAPipeAreListedWithoutBeingOpened)
{
    testing_support::TTempDir dir(false);
    const QString folder = dir.Path();
    QStringList held;
    for (const char* name : {"zamceny.qle", "zamceny.png", "zamceny"})
        held << dir.Write(QString::fromLatin1(name), "held by another process");
    for (const char* name : {"roura.qle", "roura.png", "roura"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(QString::fromLatin1(name))).constData(), 0660), 0);
    for (const char* name : {"vybrany.qle", "vybrany.png"})
        dir.Write(QString::fromLatin1(name), "chosen");
    testing_support::TLeaseHolder holder(testing_support::TLeaseHolder::Keeps, held);
    ASSERT_TRUE(holder.Holds());

    const struct {
        const char* dialog;
        std::function<QString()> run;
        QStringList shown;
        const char* typed;
    } rows[] = {
        {"the notice open dialog",
         [&] { return RunOpenDialog(nullptr, QStringLiteral("Otevřít soubor"), folder, NoticeDialogFilter(), false); },
         {"zamceny.qle", "vybrany.qle"},
         "vybrany.qle"},
        {"the picture dialog",
         [&] { return RunOpenDialog(nullptr, QStringLiteral("Vyberte obrázek"), folder, PictureDialogFilter(), true); },
         {"zamceny.png", "vybrany.png"},
         "vybrany.png"},
        {"the save dialog",
         [&] {
             return ui::RunSaveFileDialog(QStringLiteral("Uložit jako"), folder + QStringLiteral("novy.qle"),
                                          QStringLiteral("Všechny soubory (*)"), true);
         },
         {"zamceny.qle", "zamceny.png", "zamceny", "vybrany.qle"},
         "novy.qle"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        bool listed = false;
        testing_support::OnModal([&](QWidget* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            listed = dialog && name && Listed(*dialog, folder, row.shown);
            if (listed) {
                name->setFocus();
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                testing_support::TypeText(name, QString::fromLatin1(row.typed));
                QTest::keyClick(name, Qt::Key_Return);
            }
            if (shown->isVisible())
                static_cast<QDialog*>(shown)->reject();
        });
        const QString chosen = row.run();
        EXPECT_TRUE(listed) << "the folder was not listed";
        EXPECT_EQ(chosen, folder + QString::fromLatin1(row.typed));
        EXPECT_TRUE(holder.Kept()) << "a file merely listed was opened";
    }
}
