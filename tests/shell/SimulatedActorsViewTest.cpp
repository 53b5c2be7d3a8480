// The demonstration run as a newcomer sees it: the program's central view, with the home camera,
// shows the hands of every simulated actor (the start-up finger mode draws the hands alone), side
// by side, after 5 s and after 5 minutes of simulated time. The simulated router, the network
// receiver and the pose steps run on one controlled clock; the pixels of each actor are those
// that change when the actors are hidden.
#include "../netlive/WalkingActor.h"
#include "../scene/SceneTestSupport.h"

#include "actor/ActorSepMgr.h"
#include "core/GlobalContext.h"
#include "scene/MCViewManage.h"
#include "scene/MainView.h"
#include "shell/ShellScene.h"
#include "solver/BodyPoseSolver.h"

#include <memory>
#include <vector>

namespace {

// Pixels that differ (by more than a trace) between two pictures of the same view, within
// `radius` of p.
int changedPixelsNear(const QImage& with, const QImage& without, QPoint p, int radius)
{
    int n = 0;
    for (int y = p.y() - radius; y <= p.y() + radius; ++y)
        for (int x = p.x() - radius; x <= p.x() + radius; ++x) {
            if (!with.valid(x, y) || !without.valid(x, y))
                continue;
            const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                ++n;
        }
    return n;
}

}  // namespace

TEST(SimulatedActorsInView, EveryActorsHandsAreSeenSideBySideAfterFiveSecondsAndFiveMinutes)
{
    REQUIRE_GL();
    SceneFiles files;
    std::unique_ptr<QWidget> view(createCentralView(nullptr));
    view->resize(800, 600);
    ViewerWidget* viewer = qobject_cast<MainView*>(view.get())->getViewerWidget();
    ASSERT_TRUE(showForRendering(view.get(), viewer));
    const osgViewer::View* camera = viewer->getViewManage()->findView(0);
    ASSERT_NE(camera, nullptr);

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

    const int kRightHand = 10, kLeftHand = 14;
    int tick = 0;
    for (const int seconds : {5, 300}) {
        for (; tick < seconds * 100; ++tick) {
            rig.step();
            for (const auto& a : actors)
                a->actor->getCallback()->slotThreadCalculatePose(1100);
        }
        const QImage with = renderAndGrab(viewer);
        std::vector<osg::Node::NodeMask> masks;
        for (const auto& a : actors) {
            masks.push_back(a->actor->getRootNode()->getNodeMask());
            a->actor->getRootNode()->setNodeMask(0);
        }
        const QImage without = renderAndGrab(viewer);
        for (std::size_t i = 0; i < actors.size(); ++i)
            actors[i]->actor->getRootNode()->setNodeMask(masks[i]);

        std::vector<int> columns;
        for (int i = 0; i < suits; ++i) {
            int sum = 0;
            for (const int hand : {kRightHand, kLeftHand}) {
                const QPoint at = projectToPixel(camera, osg::Vec3d(actors[std::size_t(i)]->segment(hand)));
                EXPECT_TRUE(with.rect().contains(at)) << "actor " << i << " hand " << hand << " out of view after "
                                                      << seconds << " s";
                EXPECT_GT(changedPixelsNear(with, without, at, 25), 30)
                    << "actor " << i << " hand " << hand << " not drawn after " << seconds << " s";
                sum += at.x();
            }
            columns.push_back(sum / 2);
        }
        // Side by side: the actors' hands are well apart across the picture.
        EXPECT_GT(std::abs(columns[0] - columns[1]), 60) << "after " << seconds << " s";
    }
}
