/*
 * Runs an ActorListDock whose surroundings are members of the rig: a test fills routers and
 * routerInfo, drives the dock, then reads back sent, plots, wired and questions. The constructor
 * wires them in through lambdas that capture this, which is why the rig cannot be copied. Sleeping
 * only advances nowMs, so code that waits returns at once and sent commands carry predictable
 * times. The dialog runner is set on ModalRunner, outside the rig, and is taken back in the
 * destructor.
 */
#pragma once
// An actor list dock with scripted routers, recorded router commands, a fake clock, per-suit
// settings in a temporary folder, recorded plot requests and answered questions.

#include "docks/ActorListDock.h"

#include "devices/net/w9SuitMgr.h"
#include "widgets/ModalRunner.h"
#include "widgets/deviceTreeModel.h"

#include <QDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>
#include <map>
#include <vector>

struct ListRig
{
    struct Sent
    {
        QString json;
        std::uint32_t suit;
        qint64 atMs;
    };

    ListRig()
    {
        suits.setFilePath(dir.filePath(QStringLiteral("w9suitmgr.json")));
        dock.setSuitManager(&suits);
        dock.setModelTemplate(QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/stdBipedModel.mcc"));
        dock.setNameRule([this] { return rule; });
        dock.setLiveActorWiring([this](ActorModel* actor, QSharedPointer<ModelConnection>) { wired.push_back(actor); });
        dock.setPlotSink([this](const KineTMMime& request) { plots.push_back(request); });
        ActorListDock::Clock clock;
        // The time moves before onSleep runs, so the hook sees the moment at which the sleep ends
        // and can change the router maps as if a device had answered meanwhile.
        clock.sleepMs = [this](int ms) {
            nowMs += ms;
            if (onSleep)
                onSleep();
        };
        clock.nowMs = [this] { return nowMs; };
        dock.setClock(clock);
        ActorListDock::RouterAccess access;
        access.searchedRouters = [this](std::map<std::uint32_t, RemoteKD3440_TypeDef>& out) {
            out = routers;
            return !out.empty();
        };
        // A suit's position in the sorted map serves as its inCard, on card 0: with keys 0x10 and
        // 0x20, suit 0x20 gets 1. The routerInfo callback steps through the same map, so an index
        // goes stale when a smaller key is added or removed.
        access.findRouterOfSuit = [this](std::uint32_t suit, int* card, int* inCard) {
            const auto it = routerInfo.find(suit);
            if (it == routerInfo.end())
                return false;
            *card = 0;
            *inCard = int(std::distance(routerInfo.begin(), it));
            return true;
        };
        access.routerInfo = [this](int card, int inCard, RemoteKD3440_TypeDef* out) {
            // Keeps std::next from stepping past the end of the map; a refused lookup leaves *out
            // untouched.
            if (card != 0 || inCard < 0 || inCard >= int(routerInfo.size()))
                return false;
            *out = std::next(routerInfo.begin(), inCard)->second;
            return true;
        };
        access.sendJson = [this](const QString& json, std::uint32_t suit) { sent.push_back({json, suit, nowMs}); };
        dock.setRouterAccess(access);
        // Questions are answered with `answer` (or by onDialog) instead of shown.
        ModalRunner::setDialogRunner([this](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            questions << (box ? box->text() : d.windowTitle());
            return onDialog ? onDialog(d) : int(answer);
        });
    }
    // The runner holds this, so it has to go before the members do, or a later dialog would call
    // into a destroyed rig.
    ~ListRig() { ModalRunner::setDialogRunner({}); }
    ListRig(const ListRig&) = delete;
    ListRig& operator=(const ListRig&) = delete;

    // Fills routers only: a search finds the suit, but findRouterOfSuit fails until routerInfo has
    // an entry too.
    void addRouter(std::uint32_t suit)
    {
        RemoteKD3440_TypeDef record;
        record.suitNumber = suit;
        routers[suit] = record;
    }
    QModelIndex topLevel(int row) const { return dock.model()->index(row, 0); }
    QStringList topLevelNames() const
    {
        QStringList names;
        for (int i = 0; i < dock.model()->rowCount(); ++i)
            names << dock.model()->getItem(topLevel(i))->getName();
        return names;
    }
    void select(const QModelIndex& index) { dock.view()->setCurrentIndex(index); }

    static RemoteKD3440_TypeDef twoRouterRecord()
    {
        RemoteKD3440_TypeDef record;
        record.suitNumber = 0x1403;
        ChildRouter_TypeDef a;
        // The first octet takes the top byte. The operands are unsigned because 192 shifted left
        // by 24 does not fit a signed int.
        a.ipv4 = (192u << 24) | (168u << 16) | (1u << 8) | 20u;
        a.port = 7402;
        a.wifiChannel = 14;
        a.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        a.version = 0x0207;
        ChildRouter_TypeDef b;
        b.ipv4 = (10u << 24) | 2u;
        b.port = 7403;
        b.wifiChannel = 1;
        b.mac = {0xFF, 0, 0, 0, 0, 1};
        b.version = 0x0100;
        record.childs = {a, b};
        return record;
    }

    // Declared before suits and dock, so it is destroyed after them: suits keeps its file in this
    // folder, and dock is handed a pointer to suits.
    QTemporaryDir dir;
    w9SuitMgr suits;
    ActorListDock dock{nullptr};
    int rule = 1;
    qint64 nowMs = 0;
    std::function<void()> onSleep;
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routerInfo;
    std::vector<Sent> sent;
    std::vector<KineTMMime> plots;
    std::vector<ActorModel*> wired;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<int(QDialog&)> onDialog;
    QStringList questions;
};
