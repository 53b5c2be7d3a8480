#pragma once
// "Export as scene…": the takes chosen in the take manager, and the other takes of their
// recordings (the same take name, starts within a second), written as one scene file
// (kinovara-export --scene's export, SceneTakes): a list of the listed takes to tick, the format,
// the file, the common time only, and the exporter's messages. The export runs in a worker thread
// of the dialog; its messages and its end come back queued. Closing the dialog while it runs stops
// it (nothing is left of the file) and waits for the worker.
// GUI thread only, apart from the worker, which touches only its own copies and the cancel flag.

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace Ui {
class SceneExportDialog;
}

class SceneExportDialog : public QDialog
{
    Q_OBJECT
public:
    /// A take of the take manager's list: its path and its first frame's instant.
    struct Take
    {
        QString path;
        bool hasStart = false;
        int64_t firstFrameUtcMs = 0;
    };
    /// `listed`: every take of the list; `chosen`: the takes chosen (ticked, with the other takes
    /// of their recordings).
    SceneExportDialog(const std::vector<Take>& listed, const QStringList& chosen, QWidget* parent = nullptr);
    ~SceneExportDialog() override;

    /// The ticked takes, in the list's order.
    QStringList checkedTakes() const;
    /// Starts the export of the ticked takes into the file named; false when it cannot start (the
    /// messages say why).
    bool startExport();
    bool isExporting() const { return m_running; }
    Ui::SceneExportDialog* form() const { return ui.get(); }

signals:
    /// The end of an export that started: written or not.
    void exportFinished(bool written);

protected:
    void reject() override;

private:
    void browse();
    void append(const QString& text);
    void finish(bool written);
    void stopWorker();

    std::unique_ptr<Ui::SceneExportDialog> ui;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
};
