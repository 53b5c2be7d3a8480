/*
 * Shows the selected actor's name in the actor's colours and passes the selection on to the
 * kinematics tree below it. The dock remembers the policy of the last selection, and a switch to
 * mode 0 uses it to decide whether label and tree are emptied. The form's own label style is saved
 * at construction as the fallback for indices without colours.
 */
#include "docks/KinematicsDock.h"

#include "ui_KinematicsDock.h"

#include "core/tables/ActorColors.h"
#include "plots/kinematicsTreeView.h"
#include "widgets/ShortNames.h"

#include <QVBoxLayout>

KinematicsDock::KinematicsDock(QWidget* parent, int captureMode)
    : QDockWidget(parent), ui(std::make_unique<Ui::KinematicsDock>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("KinematicsDock"));
    ui->setupUi(this);
    defaultLabelStyle = ui->labelSelActor->styleSheet();
    // A long actor or take name is shortened to the dock's width, never widening it.
    shortnames::showShortened(ui->labelSelActor, QObject::tr("未选择"));
    auto* layout = new QVBoxLayout(ui->widget_content);
    layout->setContentsMargins(0, 0, 0, 0);
    kineTreeView = new kinematicsTreeView(captureMode, this);
    layout->addWidget(kineTreeView);
}

KinematicsDock::~KinematicsDock() = default;

QString KinematicsDock::labelStyle(int colorIndex, int labelHeight)
{
    if (!isActorColorIndex(colorIndex))
        return {};
    const ActorColorEntry& bg = actorColorTable[std::size_t(colorIndex)];
    const ActorColorEntry& fg = actorTextColorTable[std::size_t(colorIndex)];
    // The font is 12 px smaller than the given height: a label of 40 gets 28px.
    return QStringLiteral("QLabel{border-radius:5px;background-color: rgb(%1,%2,%3);\ncolor: rgb(%4,%5,%6);\n"
                          "font-size:%7px;font:bold;}")
        .arg(bg[0]).arg(bg[1]).arg(bg[2]).arg(fg[0]).arg(fg[1]).arg(fg[2]).arg(labelHeight - 12);
}

void KinematicsDock::onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index,
                                    int colorIndex)
{
    // Suit number 0 is no selection: the actor shown before stays, on the label and in the tree.
    if (suitNumber == 0)
        return;
    m_policy = policy;
    shortnames::showShortened(ui->labelSelActor, name);
    if (colorIndex != identifyColorIndex) {
        const QString style = labelStyle(colorIndex, ui->labelSelActor->maximumHeight());
        ui->labelSelActor->setStyleSheet(style.isEmpty() ? defaultLabelStyle : style);
        identifyColorIndex = colorIndex;
    }
    kineTreeView->setCurrentActor(suitNumber, name, int(policy), index, colorIndex);
}

void KinematicsDock::onPlayMode(int mode)
{
    if (mode != 0 || m_policy != SuitPolicyReplay)
        return;
    m_policy = SuitPolicyNone;
    shortnames::showShortened(ui->labelSelActor, QObject::tr("未选择"));
    ui->labelSelActor->setStyleSheet(defaultLabelStyle);
    // Forgetting the index makes the next selection restyle the label even if its colour is that
    // of the cleared take.
    identifyColorIndex = -1;
    kineTreeView->setCurrentActor(0, QString(), int(SuitPolicyNone), -1, -1);
}
