// The main window of MVQuelo: the menu window with the program's labels, the
// first-activation work, the refresh around every menu command and the
// command table through which every other window is reached.
#pragma once

#include "ui/RaFrmMnu.h"
#include "ui/RaProgramFiles.h"

#include <QHash>
#include <QString>

#include <functional>

namespace ui {
class TRLabel;
}

namespace notice {

// The maker's addresses shown on the maker label and used by the commands:
// the shipped maker's settings.
struct TMakerAddresses {
    static QString MakerWeb() { return ui::ReadMakerSettings().Web; }
    static QString ProductWeb() { return ui::ReadMakerSettings().ProductWeb; }
    static QString MakerMail() { return ui::ReadMakerSettings().Mail; }
    static QString SupportMail() { return ui::ReadMakerSettings().SupportMail; }
};

class TfrmMivoQuelo : public ui::TFrmMnu
{
    Q_OBJECT

public:
    explicit TfrmMivoQuelo(QWidget* parent = nullptr);
    ~TfrmMivoQuelo() override;

    ui::TRLabel* rlMivoQUELO = nullptr;
    ui::TRLabel* rlTextVlast = nullptr;
    ui::TRLabel* rlVlast = nullptr;

    // The command table: upper-case command words and what they run.
    QHash<QString, std::function<void()>> Commands;

    void FormCreate() override;
    void FormActivate() override;
    void FormResize() override;

    // Reads the configuration again and shows what it says; a file of it in
    // use is told with what follows (inUse) and false returned: what was
    // read before stays.
    bool RefreshLabels(const QString& inUse);
    void UpdateTitle();
    void CreateDesktopShortcut();
    // Old notice files of the data folder, by the age limit of the notice parameters.
    void DeleteOldNotices();

    bool RaMencCallInt(QObject* sender, const QString& command);
    bool RaMencHideItem(QObject* sender, const QString& command);
    bool RaMencAfLoadMenu(QObject* sender, QString& fileMnu, QString& adrMen, QString& adrProg);
    void RaMencChange(QObject* sender);

    bool FirstActivation = true;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillCommandTable();
    int m_labelDistance = 110;
};

// The age limit (in days) of old notice files: the notice parameters' value
// "reSmazat"; 0 keeps every file.
int NoticeAgeLimit();
// Deletes the notice files (".qle") of the folder whose age in whole days
// reaches the limit, as every cleaning does (base::RemoveCleanedFile); the
// number deleted.
int DeleteNoticesOlderThan(const QString& folder, int days, const QDateTime& now);

// The program block: the named mutex, the exception callback, the main window.
int RunMivoQuelo(int argc, char** argv);
void FatalErrorCallback(QObject* sender, std::exception_ptr error, bool& terminate);

} // namespace notice
