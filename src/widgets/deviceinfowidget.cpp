#include "widgets/deviceinfowidget.h"

#include "ui_deviceinfowidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>

deviceinfowidget::deviceinfowidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::deviceinfowidget>())
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("background-color:rgb(240,240,240);"));
    ui->stackedWidget->setCurrentIndex(1);
}

deviceinfowidget::~deviceinfowidget() = default;

void deviceinfowidget::setDeviceInfo(const QStringList& pairs)
{
    ui->treeWidget->clear();
    if (pairs.isEmpty()) {
        ui->stackedWidget->setCurrentIndex(1);
        return;
    }
    ui->stackedWidget->setCurrentIndex(0);
    ui->treeWidget->setColumnCount(2);
    auto* root = new QTreeWidgetItem(ui->treeWidget, QStringList{tr("设备信息"), QStringLiteral(" ")});
    if (pairs.size() % 2 != 0)
        qDebug() << "err";
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        new QTreeWidgetItem(root, QStringList{pairs[i], pairs[i + 1]});
    ui->treeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->treeWidget->expandAll();
}

void deviceinfowidget::keepRowsInView(int rows)
{
    QTreeWidget* tree = ui->treeWidget;
    // A row of the list as its delegate sizes it, measured on a row put in for the while.
    auto* probe = new QTreeWidgetItem(QStringList{tr("设备信息"), QStringLiteral(" ")});
    tree->insertTopLevelItem(0, probe);
    const int rowHeight = tree->sizeHintForRow(0);
    delete probe;
    tree->setMinimumHeight(rows * rowHeight + 2 * tree->frameWidth() +
                           tree->horizontalScrollBar()->sizeHint().height());
    layout()->activate();
    const int need = layout()->totalMinimumSize().height();
    if (minimumHeight() < need)
        setMinimumHeight(need);
}

bool deviceinfowidget::showsNoInfoPage() const { return ui->stackedWidget->currentIndex() == 1; }

QStringList deviceinfowidget::shownPairs() const
{
    QStringList shown;
    if (const QTreeWidgetItem* root = ui->treeWidget->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            shown << root->child(i)->text(0) << root->child(i)->text(1);
    return shown;
}
