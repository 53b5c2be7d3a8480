#include "widgets/deviceinfowidget.h"

#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

deviceinfowidget::deviceinfowidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deviceinfowidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_tree = new QTreeWidget(m_pages);
    m_tree->setColumnCount(2);
    m_tree->header()->hide();
    m_empty = new QLabel(tr("无设备信息"), m_pages);
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_tree);
    m_pages->addWidget(m_empty);
    m_pages->setCurrentWidget(m_empty);
    layout->addWidget(m_pages);
}

void deviceinfowidget::setDeviceInfo(const QStringList& pairs)
{
    m_pairs = pairs;
    m_tree->clear();
    if (pairs.isEmpty()) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    auto* root = new QTreeWidgetItem(m_tree, QStringList{tr("设备信息")});
    for (int i = 0; i < pairs.size(); i += 2)
        new QTreeWidgetItem(root, QStringList{pairs[i], i + 1 < pairs.size() ? pairs[i + 1] : QString()});
    m_tree->expandAll();
    m_pages->setCurrentWidget(m_tree);
}

bool deviceinfowidget::showsNoInfoPage() const
{
    return m_pages->currentWidget() == m_empty;
}
