#include "docks/ActorOperationsDock.h"

ActorOperationsDock::ActorOperationsDock(QWidget* parent)
    : DockPanel(QStringLiteral("ActorOperationsDock"), tr("人物栏"), parent)
{
}

void ActorOperationsDock::getCurrentActor(uint32_t& suitNumber, QString& name, SuitCreatePolity& policy, int& index,
                                          int& colorIndex) const
{
    suitNumber = m_suit;
    name = m_name;
    policy = m_policy;
    index = m_index;
    colorIndex = m_colorIndex;
}

void ActorOperationsDock::onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index,
                                         int colorIndex)
{
    m_suit = suitNumber;
    m_name = name;
    m_policy = policy;
    m_index = index;
    m_colorIndex = colorIndex;
}
