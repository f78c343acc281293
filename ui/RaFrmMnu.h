// The base of a program's main window: a maximised form whose work is to
// carry the main menu over a background picture, with the logos, the
// maker's label in the lower right corner and a status bar that shows the
// menu hints. Its first activation builds the menu; closing it ends the
// program, and nothing else does: not the last of the windows its commands
// opened closing while it was hidden for them.
#pragma once

#include "ui/RaForm.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <future>

class QCloseEvent;
class QResizeEvent;

namespace ui {

class TRLabel;
class TRMainMenu;
class TRStatusBar;

// A picture stretched over the whole control.
class TStretchImage : public QWidget
{
    Q_OBJECT

public:
    explicit TStretchImage(QWidget* parent = nullptr);

    QImage Picture() const;
    void SetPicture(const QImage& picture);
    // Reads the picture file (ReadShippedPicture: by the link rule, once, as
    // a regular file) in a worker thread while the program goes on starting
    // and paints it once it is read; Picture() waits for it. The picture is
    // finish(what was read: null when the file is missing, refused or
    // unreadable).
    void LoadPicture(const QString& path, std::function<QImage(const QImage&)> finish);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void TakeLoadedPicture() const;

    mutable QImage m_picture;
    mutable std::future<QImage> m_loading;
    std::function<QImage(const QImage&)> m_finish;
    QImage m_sized; // the picture at the widget's size
};

// The background picture made about 150 rows high: with h rows and
// m = 150 div h of at least 2, the picture grows to m * h rows, its first h
// rows repeated down to the end; otherwise (and for an empty picture) it
// stays as it is.
QImage TileBackground(const QImage& picture);

// Reads a picture file the image readers do not know (the metafiles);
// a null image when it cannot. The drawing layer installs its reader; until
// then the image readers read it (ReadShippedPicture).
extern std::function<QImage(const QString& fileName)> MetafilePictureLoader;

class TFrmMnu : public TRForm
{
    Q_OBJECT

public:
    explicit TFrmMnu(QWidget* parent = nullptr);
    ~TFrmMnu() override;

    TStretchImage* MivoBack = nullptr;
    TRLabel* MivoLabel1 = nullptr;
    TRLabel* MivoLabel2 = nullptr;
    TStretchImage* Image1 = nullptr;
    TStretchImage* LogoImage2 = nullptr;
    TRStatusBar* HlpStatusBar = nullptr;
    TRMainMenu* RaMenc = nullptr;

    // The area below the menu bar that the background fills.
    QWidget* ClientArea() const { return m_client; }

    // Set by the menu while it rebuilds at a level change: the labels keep
    // their places and the background stops following the client area;
    // clearing it puts both right again.
    bool Rebuilding() const { return m_rebuilding; }
    void SetRebuilding(bool rebuilding);

    // The tiled background and the logo (shipped pictures of the program's
    // folder, else the drawn ones), the labels' texts and fonts, the second
    // logo when "logoscnd.wmf" is in the current folder.
    virtual void FormCreate();
    // Moves to the monitor the command line names and builds the menu at
    // the first activation.
    virtual void FormActivate();
    // The maker's label in the lower right corner, above the status bar.
    virtual void FormResize();

    // Drawn stand-ins for the shipped "mivoback.png" and "mivologo.png".
    static QImage DefaultBackground();
    static QImage DefaultLogo();
    // From the shipped maker's settings (ReadMakerSettings).
    static QString MakerText();
    static QString MakerMail();
    static QString MakerWeb();
    static QString SignText();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Every close of the window ends up here: the program's event loop ends.
    void done(int result) override;
    // The client area shrinks without the window changing size when the
    // menu bar grows at its first build: the labels follow it.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateComponents();

    QWidget* m_client = nullptr;
    bool m_rebuilding = false;
};

} // namespace ui
