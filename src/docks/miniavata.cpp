/*
 * Passes button clicks from a small bar to the actor list dock, which does the work. The
 * constructor loads the icons and wires the buttons, with the connect button disabled until
 * setCurrentSuit reports a router or a live suit. setCurrentSuit also stores the policy that
 * onConnectClick tests later. The dock is held as a plain pointer that this class does not delete,
 * so a dock that is given must outlive the bar.
 */
#include "docks/miniavata.h"

#include "ui_miniavata.h"

#include "core/tables/ResourcePaths.h"
#include "docks/ActorListDock.h"

#include <QFileInfo>

// Q_INIT_RESOURCE cannot stand inside a namespace.
static void initActorListResources() { Q_INIT_RESOURCE(actorlist); }

namespace {
// The icon file under the working directory; the copy built into the program when it is missing
// there (the program started from another folder).
QIcon imageIcon(const char* file)
{
    // For expand.png the fallback path is :/images/Resources/Images/expand.png, since the built-in
    // copy keeps the same relative path.
    const QString relative = QStringLiteral("/Resources/Images/") + QLatin1String(file);
    const QString onDisk = resourcePath(relative);
    return QIcon(QFileInfo::exists(onDisk) ? onDisk : QStringLiteral(":/images") + relative);
}
}  // namespace

miniavata::miniavata(ActorListDock* dock, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::miniavata>()), m_dock(dock)
{
    // Registers the built-in images first, because imageIcon may fall back to them below.
    initActorListResources();
    ui->setupUi(this);
    m_connectIcon = imageIcon("routerconnect.png");
    m_disconnectIcon = imageIcon("routerdisconnect.png");
    m_expandIcon = imageIcon("expand.png");
    m_collapseIcon = imageIcon("collapse.png");
    m_colorIcon = imageIcon("identifyColor.png");
    ui->PB_connect->setIcon(m_disconnectIcon);
    ui->PB_expandAll->setIcon(m_expandIcon);
    ui->PB_collapseAll->setIcon(m_collapseIcon);
    ui->PB_identifyColor->setIcon(m_colorIcon);
    ui->PB_connect->setEnabled(false);
    connect(ui->PB_connect, &QPushButton::clicked, this, &miniavata::onConnectClick);
    connect(ui->PB_expandAll, &QPushButton::clicked, this, &miniavata::onExpandAll);
    connect(ui->PB_collapseAll, &QPushButton::clicked, this, &miniavata::onCollapseAll);
    connect(ui->PB_identifyColor, &QPushButton::clicked, this, &miniavata::onIdentifyColor);
}

// Defined here, where the generated form class is complete, as unique_ptr needs that to delete it.
miniavata::~miniavata() = default;

QPushButton* miniavata::connectButton() const
{
    return ui->PB_connect;
}

void miniavata::setCurrentSuit(uint32_t suit, QString name, SuitCreatePolity policy, int liveIndex)
{
    m_suit = suit;
    m_name = name;
    m_policy = policy;
    m_liveIndex = liveIndex;
    if (policy == SuitPolicyRouter) {
        ui->PB_connect->setIcon(m_connectIcon);
        ui->PB_connect->setIconSize(QSize(32, 32));
        ui->PB_connect->setEnabled(true);
        ui->PB_connect->setToolTip(tr("连接"));
    } else if (policy == SuitPolicyLiveSuit) {
        ui->PB_connect->setIcon(m_disconnectIcon);
        ui->PB_connect->setIconSize(QSize(24, 24));
        ui->PB_connect->setEnabled(true);
        ui->PB_connect->setToolTip(tr("断开连接"));
    }
}

void miniavata::onConnectClick()
{
    // Tests the policy of the latest setCurrentSuit call, not the tree's selection at the moment
    // of the click.
    if (m_policy == SuitPolicyRouter && m_dock)
        m_dock->onConnectNewFindSuit();
}

void miniavata::onExpandAll()
{
    if (m_dock)
        m_dock->expandAllItems();
}

void miniavata::onCollapseAll()
{
    if (m_dock)
        m_dock->collapseAllItems();
}

void miniavata::onIdentifyColor()
{
    if (m_dock)
        m_dock->onActorColorSelect();
}
