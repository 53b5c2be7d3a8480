#pragma once
// Asked when a take opened from outside the take folder is to be copied in and a take of that
// name is already there: cancel (0), overwrite the take and its companions (1, the default) or
// copy under a new name (2). The dialog changes no file. OK stays disabled while Rename is chosen
// and no name is typed. GUI thread only.

#include <QDialog>

#include <memory>

namespace Ui {
class SameFileCopyToTipsDlg;
}

class SameFileCopyToTipsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SameFileCopyToTipsDlg(const QString& clashingFileName, QWidget* parent = nullptr);
    ~SameFileCopyToTipsDlg() override;

    int getSelectedAction() const { return m_selectedAction; }
    /// After OK: the typed name with ".RAW" appended unless it already ends with it.
    QString getNewFileName() const { return m_newFileName; }
    Ui::SameFileCopyToTipsDlg* form() const { return ui.get(); }

public slots:
    void slotClickCancel(bool on);
    void slotClickCover(bool on);
    void slotClickRename(bool on);
    void slotClickOK();

private:
    void updateOk();

    std::unique_ptr<Ui::SameFileCopyToTipsDlg> ui;
    int m_selectedAction = 1;
    QString m_newFileName;
};
