#include "widgets/deviceinfowidget.h"

#include "ui_deviceinfowidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

deviceinfowidget::deviceinfowidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::deviceinfowidget>())
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("background-color:rgb(240,240,240);"));
    ui->stackedWidget->setCurrentIndex(1);
    // Its owner keeps the panel as wide as its rows need (widthForPairs): whole rows show without
    // a horizontal scroll bar, and none takes the lowest row's place.
    ui->treeWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each column as wide as its texts: a value column stretched at a larger width would keep
    // that width when the panel narrows.
    ui->treeWidget->header()->setStretchLastSection(false);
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
    tree->setMinimumHeight(rows * rowHeight + 2 * tree->frameWidth());
    layout()->activate();
    const int need = layout()->totalMinimumSize().height();
    if (minimumHeight() < need)
        setMinimumHeight(need);
}

int deviceinfowidget::widthForPairs(const QStringList& pairs) const
{
    ensurePolished();  // measured in the fonts and margins the panel is shown with
    QTreeWidget* tree = ui->treeWidget;
    // The rows as setDeviceInfo lays them out, measured on rows put in for the while.
    auto* probe = new QTreeWidgetItem(QStringList{tr("设备信息"), QStringLiteral(" ")});
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        new QTreeWidgetItem(probe, QStringList{pairs[i], pairs[i + 1]});
    tree->addTopLevelItem(probe);
    const bool wasExpanded = probe->isExpanded();
    probe->setExpanded(true);
    const QHeaderView* head = tree->header();
    const QAbstractItemView* view = tree;  // the view's own measure of a column is public here
    int columns = 0;
    for (int c = 0; c < std::max(2, tree->columnCount()); ++c)
        columns += std::max(view->sizeHintForColumn(c), c < head->count() ? head->sectionSizeHint(c) : 0);
    probe->setExpanded(wasExpanded);
    delete probe;
    const QMargins page = ui->gridLayout_2->contentsMargins();
    const QMargins outer = ui->gridLayout->contentsMargins();
    return columns + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width() + page.left() +
           page.right() + outer.left() + outer.right();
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
