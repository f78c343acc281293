#include "notice/QlOpenDialogs.h"

#include "notice/QlFill.h"
#include "platform/RMetafileIo.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "ui/RaFileDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace notice {

namespace {

constexpr int PreviewSide = 200;

// The existing file a name typed in the folder means when the name as typed
// (with the dialog's extension added as it adds it) names none: the same
// file whatever the case of its letters. Empty when the typed name is found
// as it is, or not at all.
QString FileOfAnyCase(const QString& folder, const QString& typed, const QString& suffix)
{
    QStringList paths{QDir(folder).absoluteFilePath(typed)};
    if (!suffix.isEmpty() && QFileInfo(typed).suffix().isEmpty())
        paths << paths.first() + QLatin1Char('.') + suffix;
    for (const QString& path : paths)
        if (QFileInfo::exists(path))
            return QString();
    for (const QString& path : paths) {
        const QString resolved = platform::ResolvePath(path);
        if (QFileInfo(resolved).isFile())
            return resolved;
    }
    return QString();
}

// Qt's file dialog, which finds a file only by its exact name, finding a
// typed name whatever its case, as every file of the system is found.
class TOpenFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // Once the dialog has its own widgets: its open button stays enabled
    // for a typed name found so.
    void FindTypedNamesInAnyCase()
    {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!name || !buttons)
            return;
        connect(name, &QLineEdit::textChanged, this, [this, buttons] {
            QPushButton* open = buttons->button(QDialogButtonBox::Open);
            if (open && !open->isEnabled() && !TypedFile().isEmpty())
                open->setEnabled(true);
        });
    }

    void accept() override
    {
        if (const QString found = TypedFile(); !found.isEmpty())
            findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(found);
        QFileDialog::accept();
    }

private:
    // The file the typed name means in another case; empty when the name
    // is found as typed or not at all.
    QString TypedFile() const
    {
        const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = name ? name->text().trimmed() : QString();
        if (typed.isEmpty() || typed.contains(QLatin1Char('"')))
            return QString();
        return FileOfAnyCase(directory().absolutePath(), typed, defaultSuffix());
    }
};

} // namespace

QString PictureDialogFilter()
{
    return QStringLiteral("Všechny soubory (*.png *.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;"
                          "PNG - Portable Network Graphics (*.png);;"
                          "JPEG - JPG/JPEG/JFIF (*.jpg *.jpeg);;"
                          "BMP - Windows Bitmap (*.bmp);;"
                          "ICO - Windows Icon (*.ico);;"
                          "EMF - Windows Enhanced Metafile (*.emf);;"
                          "WMF - Windows & Aldus Metafile (*.wmf)");
}

QString NoticeDialogFilter()
{
    return QStringLiteral("Soubor s úmrtním oznámením (*.qle)");
}

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PicturePreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    PictureLabel = new QLabel(QStringLiteral("Obrázek:"), this);
    PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    PaintPanel = new QLabel(this);
    PaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    PaintPanel->setFixedSize(PreviewSide + 4, PreviewSide + 4);
    PaintPanel->setAlignment(Qt::AlignCenter);
    PaintPanel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(PictureLabel);
    layout->addWidget(PaintPanel);
    layout->addStretch(1);
    ShowFile(QString());
}

void TPicturePreview::ShowFile(const QString& fileName)
{
    // each preview is an action of its own: a file in use waits once, and a
    // file given back meanwhile is shown when highlighted again
    const platform::TFileInUseAction action;
    QImage image;
    const QFileInfo info(fileName);
    QByteArray bytes;
    if (!fileName.isEmpty()
        && platform::ReadPlacedFile(fileName, platform::MaxMetafileBytes, bytes) == platform::TPlacedRead::Read)
        image = ReadNoticePicture(bytes, QSize(PreviewSide, PreviewSide), nullptr);
    if (image.isNull()) {
        PaintPanel->setPixmap(QPixmap());
        PaintPanel->setText(QStringLiteral("(Není)"));
        PictureLabel->setText(QStringLiteral("Obrázek:"));
        return;
    }
    PaintPanel->setPixmap(QPixmap::fromImage(image));
    PictureLabel->setText(QStringLiteral("Obrázek: ") + info.fileName());
}

QString RunOpenDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      bool preview)
{
    const QString current = QDir::currentPath();
    const QString path = platform::ResolvePath(start);
    const QFileInfo info(path);
    TOpenFileDialog dialog(parent, caption, info.isDir() ? path : info.absolutePath(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // the dialog's own widgets (the typed name is found whatever its case),
    // listing by names alone
    ui::ListByNamesOnly(dialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setSizeGripEnabled(true);
    if (!info.isDir() && !info.fileName().isEmpty())
        dialog.selectFile(info.fileName());
    // a filter of one kind of file finds a name typed without its extension,
    // as a save adds the extension
    static const QRegularExpression oneKind(QStringLiteral(R"(^[^;]*\(\*\.(\w+)\)$)"));
    if (const QRegularExpressionMatch kind = oneKind.match(filter); kind.hasMatch())
        dialog.setDefaultSuffix(kind.captured(1));
    dialog.FindTypedNamesInAnyCase();
    if (preview) {
        auto* pane = new TPicturePreview(&dialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, pane, &TPicturePreview::ShowFile);
        dialog.resize(900, 520);
    }
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    QDir::setCurrent(current);
    return chosen ? dialog.selectedFiles().first() : QString();
}

} // namespace notice
