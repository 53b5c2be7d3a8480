#pragma once
// The Help menu's own pages: the keys of the main window and the first-start page. A dialog with
// a text view and Close; modeless, deleted when closed. The page texts are built from the window
// as it is (its menus and their keys, the take folder), in the user's language. GUI thread.

#include <QDialog>

#include <memory>

class QMenuBar;

namespace Ui {
class HelpTextDialog;
}

class HelpTextDialog : public QDialog
{
    Q_OBJECT
public:
    HelpTextDialog(const QString& title, const QString& html, QWidget* parent = nullptr);
    ~HelpTextDialog() override;

    /// The text shown, as plain text (tests).
    QString plainText() const;

    /// The keys page: every shown menu entry with a key, the menus' letters and the keys of the
    /// lists, as an HTML table.
    static QString keysPage(const QMenuBar* bar);
    /// The names the first-start page gives the window's parts, as the window shows them.
    struct Names
    {
        QString calibrationDock;  // the dock of the calibration panels
        QString record;           // "menu → entry" that starts recording
        QString stop;             // the entry that stops it
        QString takeManager;      // the dock of the takes
        QString exportTakes;      // "menu → entry" that exports
        QString keys;             // "menu → entry" of the keys page
    };
    /// The first-start page: what the simulated actors are, how to record and where takes go.
    static QString firstStartPage(const QString& takeFolder, const Names& names);

private:
    std::unique_ptr<Ui::HelpTextDialog> ui;
};
