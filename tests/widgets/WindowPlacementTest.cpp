// Dialogs open whole on a small screen: their size is bounded to the screen's available area with
// room for a title bar, they are centred on the window they were opened from and kept inside the
// area; a body put into a scroll area lets its window be lower than the body while the buttons
// below stay in the window.
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QRect Area(0, 0, 1280, 720);
constexpr int TitleBar = 30;  // assumed above a window whose frame is not known

class WindowPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        placement::setAvailableAreaHook([](const QScreen*) { return Area; });
    }
    void TearDown() override { placement::setAvailableAreaHook({}); }
};

TEST_F(WindowPlacementTest, AWindowIsBoundedCentredAndKeptInsideTheArea)
{
    struct Case
    {
        const char* what;
        QSize size, minimum;
        QRect host;  // empty: no host window
        QRect expected;
    };
    const Case cases[] = {
        {"fits, centred on its host", {400, 300}, {0, 0}, {100, 100, 600, 400}, {200, 165, 400, 300}},
        {"host at the screen's corner", {400, 300}, {0, 0}, {0, 0, 200, 100}, {0, TitleBar, 400, 300}},
        {"host beyond the right edge", {400, 300}, {0, 0}, {1200, 600, 300, 200}, {880, 420, 400, 300}},
        {"taller than the screen", {800, 1000}, {0, 0}, {}, {240, TitleBar, 800, 690}},
        {"wider than the screen", {1540, 895}, {200, 200}, {}, {0, TitleBar, 1280, 690}},
        {"minimum too tall: its top stays in view", {500, 900}, {500, 900}, {}, {390, TitleBar, 500, 900}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> host;
        if (!c.host.isEmpty()) {
            host = std::make_unique<QWidget>();
            host->setGeometry(c.host);
        }
        QWidget window;
        window.setMinimumSize(c.minimum);
        window.resize(c.size);
        placement::fitOnScreen(&window, host.get());
        EXPECT_EQ(QRect(window.pos(), window.size()), c.expected) << c.what;
    }
}

class Hinted : public QWidget
{
public:
    explicit Hinted(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// A main window opens at its size hint bounded to the area, centred, its title bar inside; a least
// size its layout reports before the first show (larger than the one it keeps) does not widen it.
TEST_F(WindowPlacementTest, AMainWindowTakesItsHintBoundedToTheArea)
{
    struct Case
    {
        const char* what;
        QSize hint, layoutLeast;
        QRect expected;
    };
    const Case cases[] = {
        {"small", {800, 600}, {400, 300}, {240, 75, 800, 600}},
        {"larger than the area", {1578, 949}, {1000, 600}, {0, TitleBar, 1280, 690}},
        {"least size wider than the area before the show", {1578, 949}, {1491, 700}, {0, TitleBar, 1280, 690}},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* body = new Hinted(c.hint);
        body->setMinimumSize(c.layoutLeast);
        layout->addWidget(body);
        ASSERT_EQ(window.minimumSizeHint(), c.layoutLeast) << c.what;
        fitIntoScreen(&window);
        EXPECT_EQ(QRect(window.pos(), window.size()), c.expected) << c.what;
    }
}

// Shown without a frame and left where it was put (no window manager), a window placed below the
// room kept for a title bar is centred anew without it; with a frame it stays where it was put.
TEST_F(WindowPlacementTest, AWindowShownWithoutAFrameLeavesNoBandAboveIt)
{
    struct Case
    {
        const char* what;
        QMargins frame;
        QPoint expected;
    };
    const Case cases[] = {
        {"no window manager", QMargins(), {240, 60}},
        {"framed by a window manager", QMargins(1, 20, 1, 5), {240, 45 + TitleBar}},
    };
    for (const Case& c : cases) {
        placement::setFrameHook([&c](const QWidget*) { return c.frame; });
        QWidget window;
        window.resize(800, 600);
        fitIntoScreen(&window);
        ASSERT_EQ(window.pos(), QPoint(240, 45 + TitleBar)) << c.what;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(window.pos(), c.expected) << c.what;
        EXPECT_EQ(window.size(), QSize(800, 600)) << c.what;
    }
    placement::setFrameHook({});
}

// A dialog opened over a maximised window (whose frame has a title bar and nothing else) is placed
// before its own frame is known; once the window system shows it with its frame (sides and a
// bottom edge), it is fitted again so that the frame ends inside the area. A dialog that fits
// with its frame does not move.
TEST_F(WindowPlacementTest, ADialogIsFittedAgainOnceItsOwnFrameIsKnown)
{
    const QMargins hostFrame(0, 20, 0, 0), dialogFrame(1, 20, 1, 6);
    QWidget host;
    placement::setFrameHook([&](const QWidget* w) {
        if (w == &host)
            return hostFrame;
        return w->windowHandle() && w->windowHandle()->isExposed() ? dialogFrame : QMargins();
    });
    host.setGeometry(0, 20, 1280, 700);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QObject* watcher = placement::installDialogPlacement(qApp);
    struct Case
    {
        const char* what;
        QSize size;
        QRect expected;  // the frame's outer rectangle once shown, its left edge where it opened
    };
    const Case cases[] = {
        {"as tall as the area less the host's frame", {600, 700}, {0, 0, 602, 720}},
        {"low", {600, 300}, {0, 210, 602, 326}},
    };
    for (const Case& c : cases) {
        QDialog dialog(&host);
        dialog.resize(c.size);
        dialog.show();
        const int left = dialog.x();  // centred on the host (whose frame the platform may draw)
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.what;
        QCoreApplication::processEvents();
        // No window system draws the frame here: the window stands where its frame's corner would.
        const QRect outer(dialog.pos(), dialog.size().grownBy(dialogFrame));
        EXPECT_TRUE(Area.contains(outer)) << c.what << ": " << outer.y() << " + " << outer.height();
        EXPECT_EQ(outer, c.expected.translated(left, 0)) << c.what;
    }
    delete watcher;
    placement::setFrameHook({});
}

// At a fractional scale Qt rounds each side of a frame to the nearest logical pixel (a 5 px bottom
// edge at 150 % reads 3, though it takes 3.33): each side with a width is counted a pixel wider.
TEST(WindowPlacementFrame, AFrameAtAFractionalScaleCoversWhatRoundingLost)
{
    struct Case
    {
        QMargins said;
        qreal ratio;
        QMargins counted;
    };
    const Case cases[] = {
        {{1, 20, 1, 5}, 1.0, {1, 20, 1, 5}},
        {{1, 13, 1, 3}, 1.5, {2, 14, 2, 4}},
        {{0, 13, 0, 0}, 1.5, {0, 14, 0, 0}},
        {{1, 10, 1, 3}, 2.0, {1, 10, 1, 3}},
        {{0, 0, 0, 0}, 1.25, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placement::coverRounding(c.said, c.ratio), c.counted) << c.ratio << " " << c.said.top();
}

// A dialog whose page is taller than the screen: the page scrolls, the button stays in the dialog.
TEST_F(WindowPlacementTest, ABodyInAScrollAreaLetsTheDialogBeLowerThanItAndKeepsItsButtons)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    body->setMinimumSize(600, 1200);
    layout->addWidget(body);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    layout->addWidget(cancel);
    QScrollArea* area = placement::scrollWhenShort(body);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget(), body);
    EXPECT_EQ(area->parentWidget(), &dialog);
    layout->activate();
    EXPECT_LT(dialog.minimumSizeHint().height(), Area.height() - TitleBar);
    EXPECT_GE(dialog.minimumSizeHint().width(), 600);  // it never scrolls sideways
    EXPECT_GE(dialog.sizeHint().height(), 1200);       // it asks for the whole page

    QObject* watcher = placement::installDialogPlacement(qApp);
    dialog.resize(dialog.sizeHint());
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Area.contains(dialog.frameGeometry())) << dialog.pos().y() << " " << dialog.height();
    EXPECT_LT(dialog.height(), 1200);
    EXPECT_TRUE(dialog.rect().contains(QRect(cancel->mapTo(&dialog, QPoint(0, 0)), cancel->size())));
    EXPECT_TRUE(body->isVisible());
    delete watcher;

    // Without a parent layout nothing changes.
    QWidget loose;
    EXPECT_EQ(placement::scrollWhenShort(&loose), nullptr);
    EXPECT_EQ(placement::scrollWhenShort(nullptr), nullptr);
}

}  // namespace

// Whether a window of a width fits the screen it opens on: up to the area's width when no frame is
// known (the frame assumed then has no sides).
TEST(WindowPlacementWidth, AWindowFitsUpToTheAreasWidth)
{
    placement::setAvailableAreaHook([](const QScreen*) { return QRect(0, 0, 960, 540); });
    QDialog dialog;
    for (const auto& [width, fits] : {std::pair{900, true}, std::pair{960, true}, std::pair{961, false}})
        EXPECT_EQ(placement::fitsScreenWidth(&dialog, width), fits) << width;
    EXPECT_TRUE(placement::fitsScreenWidth(nullptr, 5000));
    placement::setAvailableAreaHook({});
}
