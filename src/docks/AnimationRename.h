#pragma once
// Gives a take a new name: the take file and every companion (any suffix case) are renamed
// together or not at all. An empty name, a taken name (take or any companion) and a failed
// rename are reported in the message line and keep the dialog open; so is a character a name
// cannot hold (a slash, a backslash, a control character) when it is typed. Confirming the take's
// own name renames nothing. GUI thread only.

#include <QDialog>

#include <memory>

namespace Ui {
class AnimationRename;
}
class TakeFileLayer;

class AnimationRename : public QDialog
{
    Q_OBJECT
public:
    explicit AnimationRename(QWidget* parent = nullptr);
    ~AnimationRename() override;

    /// The take to rename; the editor shows its name without its suffix.
    void setFilePath(const QString& path);
    /// The take's path after the dialog: the new one when it was renamed, else the one given.
    QString getNewPath() const { return m_resultPath; }
    /// The file layer the renames go through (tests; default: the file system).
    void setFileLayer(TakeFileLayer* layer) { m_files = layer; }
    Ui::AnimationRename* form() const { return ui.get(); }

public slots:
    void confirm();
    void cancle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProblem(const QString& text);

    std::unique_ptr<Ui::AnimationRename> ui;
    QString m_resultPath;
    QString m_takePath;
    TakeFileLayer* m_files = nullptr;
};
