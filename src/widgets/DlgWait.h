#pragma once
// A frameless, see-through wait box: an animated image above a line of text, centred on the
// desktop. Shown while something long runs in the GUI thread's event loop (a take being read).
//
// Owned by the code that creates it, usually as a local object: it never deletes itself, and
// Escape or a close request only hides it, so the owner's destructor is the one place it goes.
// GUI thread only.

#include <QDialog>

#include <memory>

class QMovie;
namespace Ui {
class DlgWait;
}

class DlgWait : public QDialog
{
    Q_OBJECT
public:
    explicit DlgWait(const QString& text, QWidget* parent = nullptr);
    ~DlgWait() override;

    QString text() const;
    QMovie* movie() const { return m_movie.get(); }

protected:
    /// Escape is swallowed: the box stays until its owner closes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::DlgWait> ui;
    std::unique_ptr<QMovie> m_movie;
};
