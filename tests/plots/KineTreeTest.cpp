// The kinematics tree: its rows in both capture modes under Qt's model checker, the drag payloads,
// and the requests its context menu sends for live and replayed actors.

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/DrawActorBones.h"
#include "plots/KineTreeModel.h"
#include "plots/core/PlotRequests.h"
#include "plots/kinematicsTreeView.h"

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Counts the rows below parent at every depth, without parent itself, following column 0 only.
int countRows(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    int n = 0;
    for (int r = 0; r < model.rowCount(parent); ++r)
        n += 1 + countRows(model, model.index(r, 0, parent));
    return n;
}

// Searches depth first, a row before its children, and returns the first match, so of two rows
// with the same text the upper one wins. An invalid index means that no row has the text.
QModelIndex find(const QAbstractItemModel& model, const QString& text, const QModelIndex& parent = QModelIndex())
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        if (i.data().toString() == text)
            return i;
        const QModelIndex below = find(model, text, i);
        if (below.isValid())
            return below;
    }
    return {};
}

KineTMMime dragged(const KineTreeModel& model, const QString& text)
{
    // mimeData() hands its result to the caller, hence the unique_ptr. If it is null the check
    // fails, but decoding goes on with an empty payload instead of crashing.
    std::unique_ptr<QMimeData> mime(model.mimeData({find(model, text)}));
    EXPECT_TRUE(mime);
    return plotRequestFromPayload(mime ? mime->data(QString::fromLatin1(KineTMMimeType)) : QByteArray());
}

}  // namespace

TEST(KineTreeModel, RowsOfBothCaptureModes)
{
    KineTreeModel body(0);
    // In Fatal mode the checker aborts at the first broken model rule. It stays attached until the
    // end of the test, so it also watches the removal below.
    QAbstractItemModelTester bodyCheck(&body, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(countRows(body), 111);
    EXPECT_EQ(body.rowCount(), 4);
    EXPECT_EQ(body.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bone&Joint"));
    const QModelIndex kin = body.index(0, 0);
    EXPECT_EQ(body.rowCount(kin), 23);
    EXPECT_EQ(body.rowCount(body.index(10, 0, kin)), 15);
    EXPECT_EQ(body.index(14, 0, kin).data().toString(), QStringLiteral("LeftHand"));
    // The bone index counts finger rows too: the 15 rows below row 10 come first, so row 14 has
    // index 14 + 15 = 29. In the same way, child 3 of row 10 has index 10 + 1 + 3 = 14.
    EXPECT_EQ(body.getItem(body.index(14, 0, kin))->boneIndex53, 29);
    EXPECT_EQ(body.getItem(body.index(3, 0, body.index(10, 0, kin)))->boneIndex53, 14);
    EXPECT_EQ(body.rowCount(body.index(13, 0, body.index(1, 0))), 15);
    // Category rows only group the others and cannot be dragged; the rows below them can.
    EXPECT_EQ(body.flags(kin) & Qt::ItemIsDragEnabled, Qt::NoItemFlags);
    EXPECT_NE(body.flags(body.index(0, 0, kin)) & Qt::ItemIsDragEnabled, Qt::NoItemFlags);
    EXPECT_EQ(body.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(body.parent(kin).isValid());

    // The second mode has the hands only, so LeftHand is the first row here instead of row 14.
    KineTreeModel gloves(1);
    QAbstractItemModelTester glovesCheck(&gloves, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(countRows(gloves), 66);
    EXPECT_EQ(gloves.index(0, 0, gloves.index(0, 0)).data().toString(), QStringLiteral("LeftHand"));
    EXPECT_EQ(gloves.index(1, 0, gloves.index(1, 0)).data().toString(), QStringLiteral("Right Wrist"));

    // Removing the column takes the rows with it, and the checker must accept that change too.
    EXPECT_TRUE(gloves.removeColumns(0, 1));
    EXPECT_EQ(gloves.rowCount(), 0);
}

TEST(KineTreeModel, DraggedRowsCarryPlotRequests)
{
    struct Case { int mode; uint32_t suit; int policy; const char* row; int type; int item; int kind; };
    // The item does not depend on the tree's layout: LeftHand is row 0 in mode 1 but is still sent
    // as 14, its row in the full body. The same finger row is sent as type 21 or 48 depending on
    // the actor set on the model.
    const Case cases[] = {
        {1, 0x1403, 1, "LeftHand", 19, 14, 1},
        {0, 0x1403, 1, "RightHandIndex2", 21, 4, 1},
        {0, 1, 3, "RightHandIndex2", 48, 4, 0},
        {0, 1, 3, "Center of Mass(CoM)", 54, 0, 0},
        {0, 1, 3, "Back - Hips Sensor", 55, 0, 0},
        {0, 2, 1, "Left Wrist", 22, 13, 1},
        {0, 2, 1, "LeftHandPinkyJoint3", 23, 14, 1},
    };
    for (const Case& c : cases) {
        KineTreeModel model(c.mode);
        model.setActor(c.suit, QStringLiteral("Act"), c.policy);
        const KineTMMime r = dragged(model, QString::fromLatin1(c.row));
        // The unary plus passes gtest a copy of the value, widened to int if the field is
        // narrower, so that a byte is printed as a number.
        EXPECT_EQ(+r.plotType, c.type) << c.row;
        EXPECT_EQ(+r.sensorIndex, c.item) << c.row;
        EXPECT_EQ(+r.deviceKind, c.kind) << c.row;
        EXPECT_EQ(+r.deviceId, c.suit) << c.row;
        EXPECT_EQ(+r.reserved, 0xFF);
        EXPECT_EQ(r.nameText(), QStringLiteral("Act"));
    }
    KineTreeModel model(0);
    // With nothing to drag the result is null, not an empty payload.
    EXPECT_EQ(model.mimeData({}), nullptr);
}

TEST(KinematicsTreeView, MenuEntriesSendTheirRequests)
{
    kinematicsTreeView view(0);
    std::vector<KineTMMime> sent;
    // Requests are collected here instead of opening plots.
    view.setPlotRequester([&sent](const KineTMMime& r) { sent.push_back(r); });
    // Beside the expected request, each case gives the number of entries the menu must offer and
    // which of them is chosen.
    struct Case { uint32_t suit; int policy; const char* row; int entries; int pick; int type; int item; int kind; };
    const Case cases[] = {
        {1, 3, "Pelvis", 2, 0, 46, 0, 3},
        {2, 1, "Left Wrist", 2, 1, 25, 13, 1},
        {2, 1, "Back - Hips Sensor", 1, 0, 28, 0, 0},
        {2, 1, "RightUpperArm", 2, 1, 26, 8, 1},
        {2, 1, "LeftHandThumbJoint2", 1, 0, 23, 1, 1},
    };
    for (const Case& c : cases) {
        view.setCurrentActor(c.suit, QStringLiteral("Act"), c.policy, 0, 3);
        view.tree()->setCurrentIndex(find(*view.model(), QString::fromLatin1(c.row)));
        int offered = 0;
        // Takes the place of showing the menu, which would wait for a user: it notes how many
        // entries there are and returns the chosen one.
        view.setMenuRunner([&](QMenu& menu) {
            offered = menu.actions().size();
            return menu.actions().at(c.pick);
        });
        // Cleared after the actor and row are set, so the single request expected below can only
        // come from the menu.
        sent.clear();
        // The position is the same for each case; the current row decides which menu is built.
        view.onSkeletonJointMenu({});
        EXPECT_EQ(offered, c.entries) << c.row;
        ASSERT_EQ(sent.size(), 1u) << c.row;
        EXPECT_EQ(+sent[0].plotType, c.type) << c.row;
        EXPECT_EQ(+sent[0].sensorIndex, c.item) << c.row;
        EXPECT_EQ(+sent[0].deviceKind, c.kind) << c.row;
        EXPECT_EQ(+sent[0].deviceId, c.suit) << c.row;
    }
    // Category rows and no row open no menu.
    int menus = 0;
    // This also replaces the last runner of the loop, which refers to loop variables that no
    // longer exist.
    view.setMenuRunner([&menus](QMenu&) { ++menus; return nullptr; });
    view.tree()->setCurrentIndex(view.model()->index(1, 0));
    view.onSkeletonJointMenu({});
    view.tree()->setCurrentIndex(QModelIndex());
    view.onSkeletonJointMenu({});
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(kineMenuEntries(QStringLiteral("Joints")).at(1).text, QStringLiteral("显示关节向量角"));
}

// Selecting a bone row colours that bone of the current actor, red, or blue for an actor whose
// colour is red (index 0); every other bone goes back to grey. Nothing changes before the
// actor's pose is ready, for another row kind, or for an actor the list does not know.
TEST(KinematicsTreeView, SelectingABoneRowColoursThatBoneOfTheActor)
{
    constexpr uint32_t kSuit = 0x1403;
    ActorCreateInfo info;
    info.name = QStringLiteral("Act");
    info.suitNumber = kSuit;
    // Declared before the view, so the actor outlives it and the plain pointer given by the lookup
    // stays valid.
    osg::ref_ptr<ActorModel> actor = new ActorModel(info);
    kinematicsTreeView view(0);
    view.setActorLookup([&actor](uint32_t suit) { return suit == kSuit ? actor.get() : nullptr; });
    // A reference to the actor's own colours, not a copy, so the helpers below see each change the
    // view makes.
    const avatar::BoneColors& colours = actor->getCallback()->boneDrawing().boneColors();
    auto colourOf = [&colours](int bone) {
        const osg::Vec4f& c = colours[std::size_t(bone)];
        return std::vector<float>{c.r(), c.g(), c.b()};
    };
    // Together with a check of one bone's colour, a count of one less than the total proves that
    // no other bone is coloured.
    auto greyCount = [&colours] {
        int n = 0;
        for (const osg::Vec4f& c : colours)
            n += c.r() == 160.0f && c.g() == 160.0f && c.b() == 160.0f;
        return n;
    };
    // Acts as a click on the row would, and returns the bone index of that row for looking up its
    // colour.
    auto select = [&view](const char* row) {
        const QModelIndex index = find(*view.model(), QString::fromLatin1(row));
        view.tree()->setCurrentIndex(index);
        return view.model()->getItem(index)->boneIndex53;
    };
    const int all = int(colours.size());
    ASSERT_EQ(greyCount(), all);

    view.setCurrentActor(kSuit, QStringLiteral("Act"), 1, 0, 3);
    const int arm = select("RightUpperArm");
    ASSERT_GE(arm, 0);
    EXPECT_EQ(greyCount(), all) << "the pose is not ready yet";

    actor->setupSensorChannels(nullptr);  // a finished calibration makes the pose ready
    ASSERT_TRUE(actor->isPoseReady());
    // Pelvis is selected first so that there is a coloured bone to reset: after the second
    // selection only the thigh may differ from grey.
    select("Pelvis");
    const int thigh = select("LeftUpperLeg");
    ASSERT_GE(thigh, 0);
    ASSERT_NE(thigh, arm);
    EXPECT_EQ(colourOf(thigh), (std::vector<float>{255, 0, 0}));
    EXPECT_EQ(greyCount(), all - 1);

    view.setCurrentActor(kSuit + 1, QStringLiteral("Other"), 1, 0, 0);  // 0: the red actor
    // The bones are not reset to grey either: the thigh keeps its red from the previous actor.
    select("RightUpperArm");
    EXPECT_EQ(colourOf(thigh), (std::vector<float>{255, 0, 0})) << "an unknown actor colours nothing";

    view.setCurrentActor(kSuit, QStringLiteral("Act"), 1, 0, 0);
    // RightUpperArm may still be the current row from the step before, and setting the same index
    // again signals no change. Going through another row makes the next selection count, and shows
    // the thigh returning to grey.
    select("LeftUpperLeg");
    select("RightUpperArm");
    EXPECT_EQ(colourOf(arm), (std::vector<float>{0, 0, 255}));
    EXPECT_EQ(colourOf(thigh), (std::vector<float>{160, 160, 160}));
    EXPECT_EQ(greyCount(), all - 1);

    // Leaving the bone rows does not clear the colour: the arm stays blue.
    view.tree()->setCurrentIndex(view.model()->index(1, 0));  // a category row
    EXPECT_EQ(colourOf(arm), (std::vector<float>{0, 0, 255}));
}
