#pragma once
// The key/value information panel below the device tree: a list of pairs under the root row
// "设备信息", or the page "无设备信息" when there is nothing to show. GUI thread only.

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class deviceinfowidget;
}

class deviceinfowidget : public QWidget
{
    Q_OBJECT
public:
    explicit deviceinfowidget(QWidget* parent = nullptr);
    ~deviceinfowidget() override;

    // Alternating key and value texts; an empty list shows the no-information page. A last key
    // without its value is left out (and "err" logged).
    void setDeviceInfo(const QStringList& pairs);

    // Keeps the list tall enough to show `rows` whole rows (the root row among them): the panel's
    // minimum height grows when its form's is smaller.
    void keepRowsInView(int rows);

    // The panel's width that shows each row of these pairs whole, key and value side by side (the
    // list has no horizontal scroll bar: its owner keeps the panel this wide).
    int widthForPairs(const QStringList& pairs) const;

    bool showsNoInfoPage() const;
    // The key and value texts the tree shows, in order.
    QStringList shownPairs() const;
    Ui::deviceinfowidget* form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::deviceinfowidget> ui;
};
