#pragma once
// The button bar above the device tree: connect a discovered router, expand all, collapse all,
// change the selected suit's identification colour. Each button calls back into the actor list.
// GUI thread only.

#include "actor/ActorTypes.h"

#include <QIcon>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class miniavata;
}
class ActorListDock;
class QPushButton;

class miniavata : public QWidget
{
    Q_OBJECT
public:
    // `dock` may be null (the expand, collapse and colour buttons then do nothing).
    explicit miniavata(ActorListDock* dock, QWidget* parent = nullptr);
    ~miniavata() override;

    // The selected suit or router row; sets the connect button by the device kind.
    void setCurrentSuit(uint32_t suit, QString name, SuitCreatePolity policy, int liveIndex);
    SuitCreatePolity currentPolicy() const { return m_policy; }
    Ui::miniavata* form() const { return ui.get(); }
    QPushButton* connectButton() const;

public slots:
    void onConnectClick();
    void onExpandAll();
    void onCollapseAll();
    void onIdentifyColor();

private:
    std::unique_ptr<Ui::miniavata> ui;
    ActorListDock* m_dock;
    uint32_t m_suit = 0;
    QString m_name;
    SuitCreatePolity m_policy = SuitPolicyNone;
    int m_liveIndex = -1;
    QIcon m_connectIcon, m_disconnectIcon, m_expandIcon, m_collapseIcon, m_colorIcon;
};
