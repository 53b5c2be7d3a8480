#pragma once
// Packs one take into a ZIP archive: the take file and, as chosen, its TRE, CSV and video
// companions (only those that exist; a note under the boxes names the ticked ones that do not, and
// says why the pack button is disabled). The archive is written in a worker thread (TakePackJob)
// with byte progress; closing the dialog while it packs cancels. A failure is shown and leaves no
// archive. The choices and the archive's folder are kept in the settings file. GUI thread only.

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class PackageFileDlg;
}
class TakePackJob;
class QCheckBox;

class PackageFileDlg : public QDialog
{
    Q_OBJECT
public:
    explicit PackageFileDlg(const QString& takePath, QWidget* parent = nullptr);
    ~PackageFileDlg() override;

    /// The files Pack would put into the archive now.
    QStringList chosenFiles() const;
    Ui::PackageFileDlg* form() const { return ui.get(); }
    TakePackJob* job() const { return m_job; }

public slots:
    void slotClickBrowse();
    void slotClickCheck_raw(int state);
    void slotClickCheck_tre(int state);
    void slotClickCheck_csv(int state);
    void slotClickCheck_avi(int state);
    void slotClickPackage();
    void reject() override;

private:
    /// A file type's box and its file (empty when the take has none).
    struct Choice
    {
        QCheckBox* box;
        QString file;
    };
    std::vector<Choice> choices() const;
    void storeChoice(const char* key, int state);
    void updatePackButton();
    void onProgress(int percent);
    void onFinished(int result, const QString& error);

    std::unique_ptr<Ui::PackageFileDlg> ui;
    QString m_takePath;
    TakePackJob* m_job;
};
