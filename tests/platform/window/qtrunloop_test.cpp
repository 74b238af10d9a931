// The run loop waits in Qt's event loop on the X server: its work keeps the table's order, and the
// window system's input and watched descriptors end a wait as they come.
#include "platform/qt/qtrunloop.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <poll.h>
#include <unistd.h>

#include <memory>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"
#include "tests/platform/runloop_order_helpers.h"
#include "tests/platform/window/window_helpers.h"

namespace
{

using platform::RunLoop;

TEST(QtRunLoopTest, WorkFiresInTheTablesOrderUnderQtsWait)
{
    ASSERT_NE(dynamic_cast<platform::qt::QtRunLoopWaiter*>(RunLoop::main().waiter()), nullptr);
    for (const bool virtualClock : {true, false})
        for (const runloop_order::OrderCase& c : runloop_order::orderCases())
            EXPECT_EQ(runloop_order::runOrderCase(c, virtualClock), c.expected)
                << c.name << (virtualClock ? " (virtual clock)" : " (real clock)");
}

class ClickedView : public platform::View
{
public:
    using View::View;
    void mouseDown(const platform::Event&) override { ++downs; }
    int downs = 0;
};

// A wait of ten seconds ends as soon as the user's click or a descriptor comes: long before the limit.
TEST(QtRunLoopTest, InputAndDescriptorsEndAWait)
{
    RunLoop& loop = RunLoop::main();
    loop.reset();
    platform::Window window(platform::Rect{50, 50, 200, 100}, platform::kTitledWindowMask);
    auto* view = new ClickedView(platform::Rect{0, 0, 200, 100});
    window.setContentView(std::unique_ptr<platform::View>(view));
    window.makeKeyAndOrderFront(nullptr);
    QWidget* area = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return area->isVisible(); }));
    loop.runUntilIdle();

    QElapsedTimer timer;
    timer.start();
    const QPointF at(20, 20);
    QCoreApplication::postEvent(area, new QMouseEvent(QEvent::MouseButtonPress, at, area->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    EXPECT_TRUE(loop.runOnce(platform::kDefaultRunLoopMode, 10.0));
    EXPECT_EQ(view->downs, 1);
    EXPECT_LT(timer.elapsed(), 5000);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    short seen = 0;
    loop.addFileDescriptor(fds[0], POLLIN, [&seen](short revents) { seen = revents; });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    timer.restart();
    while (seen == 0 && timer.elapsed() < 5000)
        loop.runOnce(platform::kDefaultRunLoopMode, 10.0);
    EXPECT_EQ(seen, POLLIN);
    EXPECT_LT(timer.elapsed(), 5000);
    loop.reset();
    ::close(fds[0]);
    ::close(fds[1]);

    // Under a virtual clock the wait never blocks: the clock moves instead.
    platform::VirtualClockScope clock;
    timer.restart();
    loop.runOnce(platform::kDefaultRunLoopMode, 1000.0);
    EXPECT_LT(timer.elapsed(), 5000);
}

// A click whose handler runs a modal session: the session's wait, inside the wait that delivered the
// click, still hears a descriptor both watch, and the outer wait goes on afterwards.
class ModalOnClickView : public platform::View
{
public:
    ModalOnClickView(platform::Rect frame, platform::Window& modal, int fd)
        : View(frame), m_modal(modal), m_fd(fd)
    {
    }
    void mouseDown(const platform::Event&) override
    {
        // The descriptor becomes readable only while the session waits.
        QTimer::singleShot(50, [fd = m_fd] { (void)!::write(fd, "x", 1); });
        code = platform::runModalForWindow(m_modal);
    }
    int code = 0;

private:
    platform::Window& m_modal;
    int m_fd;
};

TEST(QtRunLoopTest, AModalSessionInsideAWaitHearsTheDescriptorsItWatches)
{
    RunLoop& loop = RunLoop::main();
    loop.reset();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int reads = 0;
    loop.addFileDescriptor(
        fds[0], POLLIN,
        [&reads, fd = fds[0]](short)
        {
            char byte = 0;
            if (::read(fd, &byte, 1) == 1 && ++reads == 1)
                platform::stopModalWithCode(3);
        },
        platform::kCommonRunLoopModes);
    platform::Window modal(platform::Rect{400, 50, 100, 60}, platform::kTitledWindowMask);
    platform::Window window(platform::Rect{50, 50, 200, 100}, platform::kTitledWindowMask);
    auto* view = new ModalOnClickView(platform::Rect{0, 0, 200, 100}, modal, fds[1]);
    window.setContentView(std::unique_ptr<platform::View>(view));
    window.makeKeyAndOrderFront(nullptr);
    QWidget* area = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_TRUE(windowtest::processEventsUntil([&] { return area->isVisible(); }));

    QElapsedTimer timer;
    timer.start();
    // The click comes while the loop waits.
    QTimer::singleShot(50,
                       [area]
                       {
                           const QPointF at(20, 20);
                           QCoreApplication::postEvent(
                               area, new QMouseEvent(QEvent::MouseButtonPress, at, area->mapToGlobal(at),
                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                       });
    loop.runOnce(platform::kDefaultRunLoopMode, 10.0);
    EXPECT_EQ(view->code, 3);
    EXPECT_EQ(reads, 1);
    EXPECT_LT(timer.elapsed(), 5000);
    loop.reset();
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
