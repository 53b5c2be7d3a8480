#pragma once
// The About window: product picture, name, version and release date, the compatible capture
// system, the maker's web site (when its address is set) and the product text of the user's
// language. Modal for the whole application; deletes itself when closed. GUI thread.

#include <QDialog>

#include <memory>

namespace Ui {
class AboutKinovara;
}

class AboutKinovara : public QDialog
{
    Q_OBJECT
public:
    explicit AboutKinovara(QWidget* parent = nullptr);
    ~AboutKinovara() override;

    void setReadmeText(const QString& text);
    Ui::AboutKinovara* form() const { return ui.get(); }

    /// The product text file of a language index (0, 1, 2), empty for any other.
    static QString readmeFileForLanguage(int language);

public slots:
    void onClose();

private:
    std::unique_ptr<Ui::AboutKinovara> ui;
};
