#pragma once
// The glove binding window: one row per suit the network receiver knows, each with a bind and an
// unbind button (which do nothing yet). The main window creates it once, hidden; every showing
// lists the suits afresh, removing the rows and layout of the previous showing. GUI thread only.

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class addglovetolist;
class AddGloveToListItem;
}
class MotionCaptureSuit;
class QGridLayout;

class AddGloveToListItem : public QWidget
{
    Q_OBJECT
public:
    explicit AddGloveToListItem(QWidget* parent = nullptr);
    ~AddGloveToListItem() override;

    void setSuit(MotionCaptureSuit* suit);
    std::uint32_t suitNumber() const { return m_suitNumber; }

public slots:
    void onBindClick() {}
    void onUnBindClick() {}

private:
    std::unique_ptr<Ui::AddGloveToListItem> ui;
    std::uint32_t m_suitNumber = 0;
};

class AddGloveToListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddGloveToListDialog(QWidget* parent = nullptr);
    ~AddGloveToListDialog() override;

    const std::vector<AddGloveToListItem*>& rows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildRows();

    std::unique_ptr<Ui::addglovetolist> ui;
    std::vector<AddGloveToListItem*> m_rows;  // owned by the scroll area's contents
};
