// The demonstration run as a newcomer sees it, with the view set up the way the main window sets it
// at every start: capture mode 1 (each avatar is its two hands and their phalanges, no body) and
// the home camera about 3.3 m from the origin, in a view of the default window's size. The first
// actor's hands are drawn where its pose puts them; the second actor, 2 m to the side, is out of
// the start-up view until seven wheel steps out and a pan of 1 m to its side bring every actor's
// hands in, side by side; the space bar brings the camera home framing both. Checked after 5 s
// and after 5 minutes of simulated time. The simulated router, the network receiver and the pose
// steps run on one controlled clock; the pixels of each actor are those that change when the
// actors are hidden.
#include "../netlive/WalkingActor.h"
#include "../scene/SceneTestSupport.h"

#include "actor/ActorSepMgr.h"
#include "core/ViewModeState.h"
#include "core/GlobalContext.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/MainView.h"
#include "shell/ShellScene.h"
#include "solver/BodyPoseSolver.h"

#include <memory>
#include <set>
#include <vector>

namespace {

const int kRightHand = 10, kLeftHand = 14;

struct Scene
{
    ViewerWidget* viewer;
    const osgViewer::View* camera;
    std::vector<std::unique_ptr<WalkingActor>>& actors;

    // The picture with the actors and the one without them.
    std::pair<QImage, QImage> pictures() const
    {
        const QImage with = renderAndGrab(viewer);
        std::vector<osg::Node::NodeMask> masks;
        for (const auto& a : actors) {
            masks.push_back(a->actor->getRootNode()->getNodeMask());
            a->actor->getRootNode()->setNodeMask(0);
        }
        const QImage without = renderAndGrab(viewer);
        for (std::size_t i = 0; i < actors.size(); ++i)
            actors[i]->actor->getRootNode()->setNodeMask(masks[i]);
        return {with, without};
    }

    QPoint handAt(std::size_t actor, int hand) const
    {
        return projectToPixel(camera, osg::Vec3d(actors[actor]->segment(hand)));
    }

    // Both hands of the actor inside the picture, each with the pixels of a drawn hand around it;
    // returns the middle column of the two.
    int expectHandsDrawn(const std::pair<QImage, QImage>& p, std::size_t actor, const std::string& when) const
    {
        int sum = 0;
        for (const int hand : {kRightHand, kLeftHand}) {
            const QPoint at = handAt(actor, hand);
            EXPECT_TRUE(p.first.rect().contains(at)) << "actor " << actor << " hand " << hand << " out of view " << when;
            EXPECT_GT(changedPixels(p.first, p.second, QRect(at.x() - 25, at.y() - 25, 51, 51)), 30)
                << "actor " << actor << " hand " << hand << " not drawn " << when;
            sum += at.x();
        }
        return sum / 2;
    }
};

}  // namespace

TEST(SimulatedActorsInView, TheStartUpViewShowsTheFirstActorsHandsAndSevenStepsOutAndAPanEveryActorsSideBySide)
{
    REQUIRE_GL();
    SceneFiles files;
    // Every start is in capture mode 1, set before the view is made.
    GlobalContext::instance()->setCaptureMode(1);
    std::unique_ptr<QWidget> view(createCentralView(nullptr, std::make_shared<ViewModeState>(), {}));
    view->resize(664, 727);  // the main view about 664 x 695, as in the default window
    ViewerWidget* viewer = qobject_cast<MainView*>(view.get())->getViewerWidget();
    ASSERT_TRUE(showForRendering(view.get(), viewer));
    const osgViewer::View* camera = viewer->getViewManage()->findView(0);
    ASSERT_NE(camera, nullptr);
    QWidget* glView = viewer->getMainViewWidget();

    const int suits = 2;
    NetRig rig(SimConfig::demonstration(suits));
    rig.steps(2);  // discovery: the receiver knows the suits
    std::vector<std::unique_ptr<WalkingActor>> actors;
    for (int i = 0; i < suits; ++i) {
        actors.push_back(std::make_unique<WalkingActor>(0x140300u + std::uint32_t(i), rig.nowMs));
        WalkingActor& a = *actors.back();
        a.connectTo(rig);
        // Where the window's calibration panel puts the i-th live actor.
        const osg::Vec3f spot = ActorSepMgr().getActorOffset(i);
        a.actor->getBodySolver()->setOriginOffset(spot.x(), spot.y(), spot.z());
        addActorToScene(view.get(), a.actor.get(), false);
    }
    const Scene scene{viewer, camera, actors};

    int tick = 0;
    for (const int seconds : {5, 300}) {
        for (; tick < seconds * 100; ++tick) {
            rig.step();
            for (const auto& a : actors)
                a->actor->getCallback()->slotThreadCalculatePose(1100);
        }
        const std::string when = "after " + std::to_string(seconds) + " s";
        if (seconds > 5) {
            // Home again (the wheel steps below moved the camera): the space bar frames every
            // actor shown, the second one's hands beside the first one's.
            QTest::keyClick(glView, ' ');
            const auto framed = scene.pictures();
            const int first = scene.expectHandsDrawn(framed, 0, "at home " + when);
            const int second = scene.expectHandsDrawn(framed, 1, "at home " + when);
            EXPECT_GT(std::abs(first - second), 60) << when;
        } else {
            // The start-up view: the first actor's two hands, drawn where the pose puts them; the
            // second actor stands 2 m to the side, out of view.
            const auto home = scene.pictures();
            scene.expectHandsDrawn(home, 0, "at start " + when);
            for (const int hand : {kRightHand, kLeftHand})
                EXPECT_FALSE(home.first.rect().contains(scene.handAt(1, hand)))
                    << "the second actor's hand " << hand << " is in the start-up view " << when;
        }
        // Hands and phalanges only: no other body segment is built.
        for (std::size_t i = 0; i < actors.size(); ++i) {
            const DrawActorBones& drawing = actors[i]->actor->getCallback()->boneDrawing();
            std::set<int> built;
            for (const auto& node : drawing.segmentNodes())
                built.insert(node.first);
            EXPECT_EQ(built, (std::set<int>{kRightHand, kLeftHand})) << "actor " << i << " " << when;
            EXPECT_EQ(drawing.leftFingerNodes().size(), 15u) << "actor " << i;
            EXPECT_EQ(drawing.rightFingerNodes().size(), 15u) << "actor " << i;
        }

        // Seven wheel steps out and the camera moved 1 m to the left (a drag with the middle
        // button, a quarter of the view to the right): every actor's hands, well apart across
        // the picture.
        turnWheel(glView, -7);
        renderAndGrab(viewer, nullptr, 1);
        MCManipulator* manipulator = viewer->getMainManipulator();
        manipulator->setMoveMode(true);
        manipulator->dragBy(0.5f, 0.0f);
        manipulator->setMoveMode(false);
        const auto out = scene.pictures();
        std::vector<int> columns;
        for (std::size_t i = 0; i < actors.size(); ++i)
            columns.push_back(scene.expectHandsDrawn(out, i, "seven steps out and panned " + when));
        EXPECT_GT(std::abs(columns[0] - columns[1]), 60) << when;
    }
    GlobalContext::instance()->setCaptureMode(0);
}
