// The notice editor's open dialogs on the platform's file dialog: the
// picture dialog with a preview pane and the picture filter, and the dialog
// that opens a notice file.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace notice {

// Every picture kind, then each alone.
QString PictureDialogFilter();
// "Soubor s úmrtním oznámením (*.qle)".
QString NoticeDialogFilter();

// The preview pane of the picture dialog: "Obrázek:" with the file's
// name, and the picture itself, "(Není)" for a file that holds none.
class TPicturePreview : public QWidget
{
    Q_OBJECT

public:
    explicit TPicturePreview(QWidget* parent = nullptr);
    void ShowFile(const QString& fileName);

    QLabel* PictureLabel = nullptr;
    QLabel* PaintPanel = nullptr;
};

// An existing file chosen in the dialog (empty when cancelled): start is a
// folder or a file in it; with preview the picture pane stands beside the
// list. The current folder stays as it was.
QString RunOpenDialog(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      bool preview);

} // namespace notice
