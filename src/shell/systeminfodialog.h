#pragma once
// Shows the machine report of the helper program beside the executable (kinovara-sysinfo, UTF-8
// output) and copies it to the clipboard. Modeless; deletes itself when closed, which stops a
// still-running helper. A count of output chunks runs across every dialog of the program. GUI
// thread only.

#include <QDialog>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace Ui {
class systeminfodialog;
}

class systeminfodialog : public QDialog
{
    Q_OBJECT
public:
    explicit systeminfodialog(QWidget* parent = nullptr);
    ~systeminfodialog() override;

    Ui::systeminfodialog* form() const { return ui.get(); }
    QProcess& process() { return m_process; }

    /// The program run by new dialogs (default: kinovara-sysinfo beside the executable).
    static void setReportProgram(const QString& program, const QStringList& arguments = {});
    static QString reportProgram();
    /// Chunks received by every dialog so far.
    static int chunkCount();

public slots:
    void onClickCopy();
    void onClose();
    void onReadSystemProcessOutput();

private:
    std::unique_ptr<Ui::systeminfodialog> ui;
    QProcess m_process;
};
