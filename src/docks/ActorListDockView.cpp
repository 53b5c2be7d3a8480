// The actor list's view: form, selection, information list, small view slots and context menu.
#include "docks/ActorListDock.h"

#include "ui_ActorListDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "core/GlobalContext.h"
#include "core/PlatformUtils.h"
#include "core/tables/ActorColors.h"
#include "docks/AnimationManagerDock.h"
#include "docks/miniavata.h"
#include "widgets/ModalRunner.h"
#include "widgets/OnScreen.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/ShortNames.h"
#include "widgets/TextRoom.h"
#include "widgets/deviceTreeModel.h"
#include "widgets/deviceinfowidget.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <cstdio>

namespace {
// Maps an index outside the actor colours to 0, so the selection signals always carry a usable
// colour index.
int colorOrZero(int index)
{
    return isActorColorIndex(index) ? index : 0;
}

// Kind and node type are tested together because neither is enough alone: suit nodes, for one,
// occur under both the router and the live suit kind.
bool isSensorRowOf(const deviceTreeItem* node, int kind, int nodeType)
{
    return node->deviceKind == kind && node->nodeType == nodeType;
}

// A finger row hangs below hand sensor 6 or 10.
bool isFingerRow(const deviceTreeItem* node)
{
    // Looks one level up only. The row of hand sensor 6 itself is no finger row, because its
    // parent is not a sensor node; a row directly below it is one.
    const deviceTreeItem* parent = node->parent();
    return parent && (parent->nodeType == deviceTreeItem::LiveSensorNode ||
                      parent->nodeType == deviceTreeItem::ReplaySensorNode) &&
           (parent->sensorIndex == 6 || parent->sensorIndex == 10);
}
}  // namespace

// Builds the dock once, in a fixed order: the form first, since its layouts receive the widgets,
// then the tree and the panel, then the model, and the connections last.
void ActorListDock::buildView()
{
    // A name given beforehand is kept. Qt stores and restores dock layouts by object name, so the
    // dock must have one.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ActorListDock"));
    ui->setupUi(this);
    setWindowTitle(tr("设备列表"));
    // Taken before fitColumns first raises the minimum. It is the floor for later fits; reading
    // minimumWidth() there instead would feed a fitted width back in.
    m_formMinWidth = minimumWidth();
    miniBar = new miniavata(this, this);
    ui->GL_quickSelect->addWidget(miniBar, 0, 0, 1, 1);
    treeView = new QTreeViewCustom(this);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    treeView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    treeView->setMouseTracking(true);
    treeView->setItemDelegateForColumn(0, new ShortNameDelegate(treeView));
    deviceInfo = new deviceinfowidget(this);
    auto* splitter = new QSplitter(Qt::Vertical, ui->centralWidget);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle{background-color:rgb(230,230,230);}"));
    splitter->setHandleWidth(3);
    splitter->setOpaqueResize(true);
    splitter->addWidget(treeView);
    splitter->addWidget(deviceInfo);
    // The tree takes nine parts of spare height to the panel's one.
    splitter->setStretchFactor(0, 9);
    splitter->setStretchFactor(1, 1);
    ui->QVB_mainLay->addWidget(splitter);
    treeModel = new deviceTreeModel(this);
    treeView->setModel(treeModel);
    const int widths[] = {110, 75, 45, 45};
    for (int c = 0; c < 4; ++c)
        treeView->setColumnWidth(c, widths[c]);
    treeView->header()->setStyleSheet(
        QStringLiteral("QHeaderView::section {height:30px;font-size:14px;border-bottom:1px solid "
                       "rgb(43,46,61);border-left:0px;border-right:0px;}"));
    treeView->setStyleSheet(QStringLiteral("background-color:rgb(240,240,240);"));
    connect(treeView, &QWidget::customContextMenuRequested, this, &ActorListDock::onSensorOperatorMenu);
    connect(treeView, &QAbstractItemView::doubleClicked, this, &ActorListDock::onRowDoubleClicked);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one.
    connect(treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ActorListDock::onSelectionChanged);
    // The rows' texts come and change with the devices: the columns follow them, once for all the
    // changes of one pass of the event loop.
    m_fitColumnsTimer.setSingleShot(true);
    m_fitColumnsTimer.setInterval(0);
    connect(&m_fitColumnsTimer, &QTimer::timeout, this, &ActorListDock::fitColumns);
    // QTimer::start is overloaded, so the version without arguments has to be named. It restarts
    // the timer, which folds a burst of signals into one timeout.
    const auto fitSoon = QOverload<>::of(&QTimer::start);
    connect(treeModel, &QAbstractItemModel::rowsInserted, &m_fitColumnsTimer, fitSoon);
    connect(treeModel, &QAbstractItemModel::dataChanged, &m_fitColumnsTimer, fitSoon);
    connect(treeModel, &QAbstractItemModel::headerDataChanged, &m_fitColumnsTimer, fitSoon);
    connect(treeModel, &QAbstractItemModel::modelReset, &m_fitColumnsTimer, fitSoon);
    connect(treeView, &QTreeView::expanded, &m_fitColumnsTimer, fitSoon);
    // A scroll area paints in its viewport, so the paint events that eventFilter waits for arrive
    // there and not at the tree view itself.
    treeView->viewport()->installEventFilter(this);
    fitColumns();
    // The information panel shows its root row and the suit's first three entries.
    deviceInfo->keepRowsInView(4);
}

bool ActorListDock::eventFilter(QObject* watched, QEvent* event)
{
    // The window is on screen again: the fit it missed follows this paint.
    if (m_fitPending && event->type() == QEvent::Paint && watched == treeView->viewport()) {
        // Cleared before the timer starts, so later paints do not restart it. The fit runs from
        // the timer because changing widths inside a paint event would alter the layout being
        // painted. The event itself is passed on untouched.
        m_fitPending = false;
        m_fitColumnsTimer.start();
    }
    return QDockWidgetHelp::eventFilter(watched, event);
}

// Widens the columns to their contents, then derives the dock's minimum width and the tree's
// minimum height from them. It runs directly at the end of buildView and afterwards through
// m_fitColumnsTimer.
void ActorListDock::fitColumns()
{
    // While off screen nothing is measured; the flag makes eventFilter start the fit again at the
    // next paint.
    if (onscreen::notOnScreen(this)) {
        m_fitPending = true;
        return;
    }
    m_fitPending = false;
    QHeaderView* head = treeView->header();
    // Turns the rightmost visual position into a logical index, so the stretching column is still
    // found after sections have been moved.
    const int last = head->logicalIndex(head->count() - 1);
    int columns = 0;
    for (int c = 0; c < head->count(); ++c) {
        if (head->isSectionHidden(c))
            continue;
        // A top-level row is painted across every column: only the rows below it count.
        const int need = std::max({head->sectionSizeHint(c), textroom::sectionWidthForText(head, c),
                                   textroom::columnWidthForItems(treeView, c, 1)});
        // Columns only grow here, so a width the user has enlarged is kept. The last one is left
        // out because the header sets its width.
        if (c != last && treeView->columnWidth(c) < need)
            treeView->setColumnWidth(c, need);
        // The last column stretches over what the others leave.
        columns += c == last ? need : treeView->columnWidth(c);
    }
    // A top-level row's name (an actor's, a take's) takes what its band is given: a longer one is
    // shortened there (ShortNameDelegate), its tooltip holds it whole. It widens nothing.
    const QMargins outer = ui->verticalLayout->contentsMargins();
    const QMargins inner = ui->QVB_mainLay->contentsMargins();
    const int sides = outer.left() + outer.right() + inner.left() + inner.right();
    // The scroll bar's width is counted even while it is hidden, so its appearance does not cover
    // a column. With columns of 275, a frame of 1, a bar of 16 and sides of 18 the need is 275 + 2
    // + 16 + 18 = 311.
    const int need = columns + 2 * treeView->frameWidth() + treeView->verticalScrollBar()->sizeHint().width() + sides;
    // The information panel shows its rows whole: a receiver's entries with the widest values.
    RemoteKD3440_TypeDef widest;
    // One child is enough, as further receivers repeat the same labels. The version 0xFFFF prints
    // as V255.255, and suit number 0xFFFFFF gives the eight-digit serial FFFFFF3E.
    widest.childs.resize(1);
    widest.childs[0].ipv4 = 0xFFFFFFFFu;
    widest.childs[0].port = 65535;
    widest.childs[0].wifiChannel = 39;
    widest.childs[0].mac.fill(0xEE);
    widest.childs[0].version = 0xFFFFu;
    const int info = deviceInfo->widthForPairs(routerInfoList(0xFFFFFFu, widest)) + sides;
    const int width = std::max({m_formMinWidth, need, info});
    // Setting the minimum only when it differs avoids needless layout passes, as this runs after
    // every model change.
    if (minimumWidth() != width)
        setMinimumWidth(width);
    // However low the docks below leave it, the list shows its header and more than one row.
    const int row = treeModel->rowCount() > 0 ? treeView->sizeHintForRow(0) : treeView->fontMetrics().height() + 8;
    const int header = treeView->isHeaderHidden() ? 0 : treeView->header()->sizeHint().height();
    // Adds one and a half rows to the header: with a header of 30, rows of 20 and a frame of 1 it
    // gives 30 + 30 + 2 = 62. An empty model has no row to measure, so the font height plus 8
    // stands in above.
    const int least = header + row * 3 / 2 + 2 * treeView->frameWidth();
    if (treeView->minimumHeight() != least)
        treeView->setMinimumHeight(least);
}

QTreeView* ActorListDock::view() const
{
    return treeView;
}

// Null without a current row. The node belongs to the model, so callers use it at once and do not
// keep it.
deviceTreeItem* ActorListDock::currentItem() const
{
    const QModelIndex current = treeView->currentIndex();
    return current.isValid() ? treeModel->getItem(current) : nullptr;
}

// Returns a flat list in which label and value alternate. Whatever is added must come in twos, or
// every later value slides under the wrong label. fitColumns measures the same list, so new
// entries also count towards the dock's width.
QStringList ActorListDock::routerInfoList(std::uint32_t suitNumber, const RemoteKD3440_TypeDef& record)
{
    QStringList info;
    // Puts the suit number above a low byte of 62 (0x3E): suit 0x102 reads 1023E. The arithmetic
    // is 32-bit unsigned, so only the low 24 bits of the suit number survive.
    info << tr("序列号：") << QString::number(suitNumber * 256u + 62u, 16).toUpper();
    info << tr("接口信息：") << tr("网络");
    for (std::size_t j = 0; j < record.childs.size(); ++j) {
        const ChildRouter_TypeDef& r = record.childs[j];
        // The separator is itself a pair, which keeps the alternation, and it stands only between
        // receivers.
        if (j > 0)
            info << QStringLiteral("----") << QStringLiteral("----");
        info << tr("接收器：") << tr("%1号").arg(j + 1);
        info << tr("接收器IP地址：") << ipToString(r.ipv4);
        info << tr("接收器发送端口：") << QString::number(r.port);
        // Channels count from 1 and the lookup from 0, so channel 1 asks for index 0; a record
        // with channel 0 asks for -1.
        info << tr("信道：")
             << QStringLiteral("%1(%2)").arg(r.wifiChannel).arg(getWifiChannelByIndex(int(r.wifiChannel) - 1));
        info << tr("MAC地址：") << macToString(r.mac.data());
        // The high byte is the major part and the low byte the minor: 0x0203 reads V2.3.
        info << tr("接收器版本：")
             << QStringLiteral("V%1.%2").arg((r.version >> 8) & 0xFFu).arg(r.version & 0xFFu);
    }
    return info;
}

// Works from the current index and ignores the selections passed in. The row is first reduced to
// its suit or take, then its kind decides which signal goes out and what the quick bar and the
// panel show.
void ActorListDock::onSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    const QModelIndex current = treeView->currentIndex();
    if (!current.isValid())
        return;
    deviceTreeItem* row = treeModel->getItem(current);
    // A finger row of a take selects nothing, as a finger row of a live suit does.
    if (isSensorRowOf(row, SuitPolicyReplay, deviceTreeItem::ReplaySensorNode) && isFingerRow(row))
        return;
    // A sensor row stands for its suit or take. Only one step up is taken, so a live finger row
    // ends at its hand sensor, which matches no branch below.
    if ((isSensorRowOf(row, SuitPolicyLiveSuit, deviceTreeItem::LiveSensorNode) ||
         isSensorRowOf(row, SuitPolicyReplay, deviceTreeItem::ReplaySensorNode)) &&
        row->parent())
        row = row->parent();
    const QString name = row->getName();
    if (row->deviceKind == SuitPolicyLiveSuit && row->nodeType == deviceTreeItem::SuitNode) {
        emit suitSelectedLive(row->deviceId, name, SuitPolicyLiveSuit, row->liveIndex, colorOrZero(row->colorIndex));
        std::printf("select net live router:0x%08x %s.\r\n", unsigned(row->deviceId), name.toUtf8().constData());
        std::fflush(stdout);
        miniBar->setCurrentSuit(row->deviceId, name, SuitPolicyLiveSuit, row->liveIndex);
        RemoteKD3440_TypeDef record;
        // The callback may be unset, and it may report no record; in either case the panel keeps
        // what it showed before.
        if (m_routers.routerInfo && m_routers.routerInfo(row->cardIndex, row->suitIndexInCard, &record))
            deviceInfo->setDeviceInfo(routerInfoList(row->deviceId, record));
    } else if (row->deviceKind == SuitPolicyRouter) {
        miniBar->setCurrentSuit(row->deviceId, name, SuitPolicyRouter, -1);
        // A router row has no entries to show, so the panel is emptied. No selection signal is
        // sent for it.
        deviceInfo->setDeviceInfo({});
    } else if (row->deviceKind == SuitPolicyReplay && row->nodeType == deviceTreeItem::TakeNode) {
        // The first argument is a fixed 1 for every take; the take is told apart by its name and
        // replayIndex. The quick bar and the panel stay as they were.
        emit suitSelectedReplay(1, name, SuitPolicyReplay, row->replayIndex, colorOrZero(row->colorIndex));
        std::printf("select replay sensor:0x%08x %s.\r\n", unsigned(row->deviceId), name.toUtf8().constData());
        std::fflush(stdout);
    }
}

// Copies the row's name to the clipboard; without a current row the clipboard is left alone.
void ActorListDock::onPasteToClipBoard()
{
    if (deviceTreeItem* node = currentItem())
        QApplication::clipboard()->setText(node->getName(), QClipboard::Clipboard);
}

// Depth 0 opens the top-level rows only, so the sensor rows show while finger rows stay folded
// below their hand sensors.
void ActorListDock::expandAllItems()
{
    treeView->expandToDepth(0);
}

void ActorListDock::collapseAllItems()
{
    treeView->collapseAll();
}

// The result says whether a row was current, not whether an actor was changed: a live suit missing
// from suitItemMap still returns true.
bool ActorListDock::onSetFollowCurModel(bool bFollow)
{
    // Any current row grants the request. A live suit's rows reach its actor, a take's rows the
    // take's replayed actor; a router or USB row has none and changes nothing.
    const deviceTreeItem* node = currentItem();
    if (!node)
        return false;
    if (node->deviceKind == SuitPolicyLiveSuit) {
        const auto it = suitItemMap.constFind(node->deviceId);
        if (it != suitItemMap.constEnd())
            it.value()->setFollowCurModel(bFollow);
    } else if (node->deviceKind == SuitPolicyReplay) {
        // Each link may be absent, and then the request is still granted without effect. The
        // ref_ptr holds the replayed actor for the length of the call.
        const GlobalContext* context = GlobalContext::existingInstance();
        if (const AnimationManagerDock* takes = context ? context->getAnimationManagerDock() : nullptr)
            if (const osg::ref_ptr<ActorModel> replayed = takes->getTakeAnimationManager(node->getName()))
                replayed->setFollowCurModel(bFollow);
    }
    return true;
}

// Only builds the list, so the choice of entries does not depend on showing a menu. The slots
// carry no row and look up the current one themselves when they run.
std::vector<ActorListDock::MenuEntry> ActorListDock::menuEntries() const
{
    std::vector<MenuEntry> entries;
    const deviceTreeItem* node = currentItem();
    if (!node)
        return entries;
    // The catalogues end a leading word with the space its language puts between words.
    const QString show = tr("显示", "joined to the word after it");
    // Built on every call and not static, because the texts follow the language in use at that
    // moment. Finger rows and other live sensor rows share it.
    const MenuEntry livePlots[] = {
        {show + tr("加速度"), &ActorListDock::onPlotLiveSensorRawDataAccel},
        {show + tr("线性加速度"), &ActorListDock::onPlotLiveSensorRawDataLAccel},
        {show + tr("角速度"), &ActorListDock::onPlotLiveSensorRawDataGyro},
        {show + tr("磁力值"), &ActorListDock::onPlotLiveSensorRawDataMag},
        {show + tr("四元数"), &ActorListDock::onPlotLiveSensorRawDataQuat},
        {show + tr("欧拉角"), &ActorListDock::onPlotLiveSensorRawDataEuler},
    };
    if (node->nodeType == deviceTreeItem::SuitNode && node->deviceKind == SuitPolicyRouter) {
        entries.push_back({tr("连接"), &ActorListDock::onConnectNewFindSuit});
    } else if (node->nodeType == deviceTreeItem::SuitNode && node->deviceKind == SuitPolicyLiveSuit) {
        entries.push_back({tr("复制"), &ActorListDock::onPasteToClipBoard});
        entries.push_back({tr("重命名…"), &ActorListDock::onRenameActor});
        entries.push_back({tr("关机"), &ActorListDock::onCloseAllSensors});
        entries.push_back({tr("滴"), &ActorListDock::onRouterBeep});
        entries.push_back({tr("选择", "joined to the word after it") + tr("颜色"), &ActorListDock::onActorColorSelect});
    } else if (isSensorRowOf(node, SuitPolicyLiveSuit, deviceTreeItem::LiveSensorNode)) {
        // A finger row gets the plots alone, without power-off, bend value or air pressure.
        if (isFingerRow(node)) {
            entries.insert(entries.end(), std::begin(livePlots), std::end(livePlots));
        } else {
            entries.push_back({tr("关机"), &ActorListDock::onCloseAllSensors});
            // These are the two sensors that isFingerRow accepts as parents of finger rows.
            if (node->sensorIndex == 6 || node->sensorIndex == 10)
                entries.push_back({tr("弯曲值"), &ActorListDock::onNetBlendSensor});
            entries.insert(entries.end(), std::begin(livePlots), std::end(livePlots));
            entries.push_back({show + tr("气压"), &ActorListDock::onPlotLiveSensorRawBaro});
        }
    } else if (isSensorRowOf(node, SuitPolicyReplay, deviceTreeItem::ReplaySensorNode)) {
        // A finger row of a take gets no entries, in line with onSelectionChanged, which ignores
        // it.
        if (!isFingerRow(node)) {
            const QString replay = QStringLiteral("(Replay)");
            entries.push_back({replay + show + tr("加速度"), &ActorListDock::onPlotReplaySensorRawAccel});
            entries.push_back({replay + show + tr("线性加速度"), &ActorListDock::onPlotReplaySensorRawLAccel});
            entries.push_back({replay + show + tr("角速度"), &ActorListDock::onPlotReplaySensorRawGyro});
            entries.push_back({replay + show + tr("磁力值"), &ActorListDock::onPlotReplaySensorRawMag});
            entries.push_back({replay + show + tr("四元数"), &ActorListDock::onPlotReplaySensorRawQuat});
            entries.push_back({replay + show + tr("欧拉角"), &ActorListDock::onPlotReplaySensorRawEuler});
        }
    } else if (node->nodeType == deviceTreeItem::TakeNode && node->deviceKind == SuitPolicyReplay) {
        entries.push_back({tr("复制"), &ActorListDock::onPasteToClipBoard});
    } else if (node->deviceKind == SuitPolicyUsbSensor) {
        // The node type is not tested, so a USB sensor row gets this entry whatever its place in
        // the tree.
        entries.push_back({tr("设置"), &ActorListDock::onKD3430Config});
    }
    return entries;
}

// The position passed in is not used: the menu opens at the cursor, and its entries belong to the
// current row.
void ActorListDock::onSensorOperatorMenu(const QPoint&)
{
    const std::vector<MenuEntry> entries = menuEntries();
    QMenu menu;
    // Pairs each action with its slot so the chosen one can be found by pointer. The actions
    // belong to the menu, which lives until the end of this function.
    std::vector<std::pair<QAction*, void (ActorListDock::*)()>> actions;
    for (const MenuEntry& entry : entries)
        actions.emplace_back(menu.addAction(entry.text), entry.slot);
    QAction* chosen = ModalRunner::runMenu(menu, QCursor::pos());
    // Closing the menu without a choice matches no action, so no slot runs. The slot runs while
    // the menu object still exists, and the loop ends after it.
    for (const auto& [action, slot] : actions)
        if (action == chosen) {
            (this->*slot)();
            break;
        }
}
