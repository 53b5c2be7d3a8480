#pragma once
// The key/value information panel below the device tree: a list of pairs under the root row
// "设备信息", or the page "无设备信息" when there is nothing to show. GUI thread only.

#include <QStringList>
#include <QWidget>

class QStackedWidget;
class QTreeWidget;
class QLabel;

class deviceinfowidget : public QWidget
{
    Q_OBJECT
public:
    explicit deviceinfowidget(QWidget* parent = nullptr);

    // Alternating key and value texts (a last key without value gets an empty value); an empty
    // list shows the no-information page.
    void setDeviceInfo(const QStringList& pairs);

    bool showsNoInfoPage() const;
    QStringList shownPairs() const { return m_pairs; }

private:
    QStackedWidget* m_pages = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_empty = nullptr;
    QStringList m_pairs;
};
