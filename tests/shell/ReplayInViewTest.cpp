// A take opened for replay as a user opens it, in the window as every start shows it (capture mode
// 1: each actor is its two hands; the home camera about 3.3 m from the origin): two simulated suits
// record, the second actor's take (its actor stood 2 m aside) is double-clicked in the take
// manager. Its hands are then shown at a useful size, and the space bar and the follow button
// show them so again after the camera went elsewhere. The size is that of the picture of the box
// of what the replayed actor draws; its pixels are those that change when it is hidden.
#include "ShellFixture.h"

#include "../scene/SceneTestSupport.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "docks/ActorListDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/TimeLineDock.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/MainView.h"
#include "takes/AnimationReplay.h"
#include "ui_MotionSimple.h"

#include <QDir>
#include <QLCDNumber>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <set>

namespace {

// The rectangle (pixels) of the picture of a box in a view.
QRectF pictureOf(const osgViewer::View* view, const osg::BoundingBox& box)
{
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (unsigned i = 0; i < 8; ++i) {
        const QPoint p = projectToPixel(view, osg::Vec3d(box.corner(i)));
        left = std::min(left, double(p.x()));
        right = std::max(right, double(p.x()));
        top = std::min(top, double(p.y()));
        bottom = std::max(bottom, double(p.y()));
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

using ReplayInView = ShellFixture;

TEST_F(ReplayInView, TheSecondActorsTakeOpensFramedAndSpaceAndTheFollowButtonFrameItAgain)
{
    REQUIRE_GL();
    MotionSimple& w = build(2);
    w.resize(1366, 768);
    auto* central = qobject_cast<MainView*>(w.centralView());
    ASSERT_NE(central, nullptr);
    ViewerWidget* viewer = central->getViewerWidget();
    ASSERT_TRUE(showForRendering(&w, viewer));
    const osgViewer::View* camera = viewer->getViewManage()->findView(0);
    QWidget* glView = viewer->getMainViewWidget();
    ActorListDock* actors = w.actorListDock();
    ASSERT_TRUE(waitFor([&] { return actors->liveActorCount() == 2; })) << "no live actors";
    std::vector<ActorModel*> live;
    for (const std::uint32_t suit : actors->liveSuits())
        live.push_back(actors->liveActor(suit));

    // Start Recording (F2), a recorded second, Stop Recording (F3): a take per actor.
    w.form()->RecordMotionAct->trigger();
    ASSERT_TRUE(waitFor([&] {
        return QDir(takeFolder).entryList({QStringLiteral("*.raw"), QStringLiteral("*.RAW")}, QDir::Files).size() == 2;
    }));
    auto* clock = w.timeLineDock()->findChild<QLCDNumber*>(QStringLiteral("recordTimeShower"));
    ASSERT_TRUE(clock && waitFor([clock] { return clock->intValue() >= 1; }));
    w.form()->EndRecordAct->trigger();

    // The second actor's take, double-clicked in the take manager.
    auto* tree = w.animationManagerDock()->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1).endsWith(QLatin1String("1403013E")))
                row = tree->topLevelItem(i);
        return row != nullptr;
    }));
    const QString takeName = row->text(1);
    tree->scrollToItem(row);
    const QPoint onRow = tree->visualItemRect(row).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, onRow);

    // Loaded in the background: shown once loaded.
    ActorModel* replayed = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QStringList loaded = w.replay()->loadedTakes();
        replayed = loaded.size() == 1 ? w.replay()->findReplayActor(loaded.front().toStdString()) : nullptr;
        return replayed != nullptr;
    })) << takeName.toStdString();
    EXPECT_TRUE(w.replay()->loadedTakes().front().contains(takeName));
    ASSERT_TRUE(waitFor([&] { return central->getMode() == 1; }));
    for (ActorModel* a : live)
        EXPECT_EQ(a->getRootNode()->getNodeMask(), 0u) << "a live actor shown in replay mode";

    // In the picture, at a useful size: a box of a metre each way about the hands' middle (the
    // room they move in) spans most of the view's height or width (from the home camera a bit
    // over half; from farther less), and the hands are drawn.
    const auto expectShownAtAUsefulSize = [&](const std::string& when) {
        const QImage with = renderAndGrab(viewer, nullptr, 3);
        const osg::BoundingBox box = ViewerWidget::drawnBox(*replayed->getRootNode());
        ASSERT_TRUE(box.valid()) << when;
        EXPECT_LT(box.center().x(), -1.5f) << "the take's actor stood 2 m aside";
        osg::BoundingBox room = box;
        for (int axis = 0; axis < 3; ++axis) {
            room._min[axis] = std::min(room._min[axis], box.center()[axis] - 0.5f);
            room._max[axis] = std::max(room._max[axis], box.center()[axis] + 0.5f);
        }
        const QRectF hands = pictureOf(camera, box), around = pictureOf(camera, room);
        EXPECT_TRUE(QRectF(with.rect()).contains(hands)) << when;
        const double share = std::max(around.width() / with.width(), around.height() / with.height());
        EXPECT_GE(share, 0.8) << when;
        replayed->getRootNode()->setNodeMask(0);
        const QImage without = renderAndGrab(viewer);
        replayed->getRootNode()->setNodeMask(~0u);
        EXPECT_GT(changedPixels(with, without, hands.toAlignedRect()), 300) << when;
    };
    expectShownAtAUsefulSize("opened");
    // One actor, drawn as its two hands (right 10, left 14; in the second actor's colour): the two
    // "figures" of the picture.
    std::set<int> built;
    for (const auto& node : replayed->getCallback()->boneDrawing().segmentNodes())
        built.insert(node.first);
    EXPECT_EQ(built, (std::set<int>{10, 14}));

    // Elsewhere, then the space bar in the view.
    MCManipulator* manipulator = viewer->getMainManipulator();
    const auto goElsewhere = [&] {
        turnWheel(glView, -5);
        manipulator->setMoveMode(true);
        manipulator->dragBy(-1.0, 0.0);
        manipulator->setMoveMode(false);
        renderAndGrab(viewer);
    };
    goElsewhere();
    QTest::mouseClick(glView, Qt::LeftButton);
    QTest::keyClick(glView, Qt::Key_Space);
    expectShownAtAUsefulSize("home");

    // Elsewhere, then the follow button with the take's row chosen in the actor list.
    goElsewhere();
    QTreeView* list = actors->view();
    QModelIndex takeRow;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex index = list->model()->index(r, 0);
        if (index.data().toString() == takeName)
            takeRow = index;
    }
    ASSERT_TRUE(takeRow.isValid());
    list->scrollTo(takeRow);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(takeRow).center());
    auto* follow = central->findChild<QToolButton*>(QStringLiteral("PB_follow"));
    ASSERT_NE(follow, nullptr);
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_TRUE(follow->isChecked());
    EXPECT_TRUE(manipulator->isFollowing());
    expectShownAtAUsefulSize("following");
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_FALSE(manipulator->isFollowing());
}
