// Work that waits for the model's first picture, on the virtual clock: at once with no document open;
// otherwise on the turn after the first frame a view draws at full detail (not inside the frame's
// notification, not after a coarser frame), or at the latest time when no such frame comes; once.
#include "app/shell/firstpicture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/documents/documentcontroller.h"
#include "foundation/notificationcenter.h"
#include "platform/base/clock.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "view/viewnotifications.h"

namespace fs = std::filesystem;

namespace
{

class FirstPictureTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
        Controller().reset();
    }
    void TearDown() override
    {
        Controller().reset();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }

    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }
    void OpenBox()
    {
        fs::copy_file("bin/Resources/Samples/red-box.kvr", m_dir / "box.kvr");
        ASSERT_NE(Controller().openDocumentWithContentsOfFile((m_dir / "box.kvr").string(), false), nullptr);
    }
    void Frame(unsigned levelOfDetail)
    {
        m_view.answers.levelOfDetail = levelOfDetail;
        CNotificationCenter::GetInstance()->PostNotification(notification::kViewRefresh,
                                                             static_cast<ISketchView*>(&m_view));
    }

    platform::VirtualClockScope m_clock;
    kvtest::RecordingView m_view;
    int m_runs = 0;
};

} // namespace

TEST_F(FirstPictureTest, WithNoDocumentOpenTheWorkRunsAtOnce)
{
    firstpicture::PerformAfter([this] { ++m_runs; });
    EXPECT_EQ(m_runs, 1);
    Frame(LOD_FULL);
    platform::RunLoop::main().advance(firstpicture::kLatestSeconds + 1.0);
    EXPECT_EQ(m_runs, 1);
}

TEST_F(FirstPictureTest, TheWorkRunsOnTheTurnAfterTheFirstFullDetailFrame)
{
    OpenBox();
    firstpicture::PerformAfter([this] { ++m_runs; });
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_runs, 0);
    Frame(LOD_LOWEST);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_runs, 0) << "a coarser frame is not yet the picture";
    Frame(LOD_FULL);
    EXPECT_EQ(m_runs, 0) << "not inside the frame's own notification";
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_runs, 1);
    // Neither later frames nor the latest time run it again.
    Frame(LOD_FULL);
    platform::RunLoop::main().advance(firstpicture::kLatestSeconds + 1.0);
    EXPECT_EQ(m_runs, 1);
}

TEST_F(FirstPictureTest, WithoutAFrameTheWorkRunsAtTheLatestTimeOnce)
{
    OpenBox();
    firstpicture::PerformAfter([this] { ++m_runs; });
    platform::RunLoop::main().advance(firstpicture::kLatestSeconds - 0.1);
    EXPECT_EQ(m_runs, 0);
    platform::RunLoop::main().advance(0.2);
    EXPECT_EQ(m_runs, 1);
    Frame(LOD_FULL);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_runs, 1);
}

TEST_F(FirstPictureTest, EachCallWaitsOnItsOwn)
{
    OpenBox();
    int other = 0;
    firstpicture::PerformAfter([this] { ++m_runs; });
    Frame(LOD_FULL);
    // Asked for after the first frame: it waits for the next one.
    firstpicture::PerformAfter([&other] { ++other; });
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(other, 0);
    Frame(LOD_FULL);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(other, 1);
}

TEST_F(FirstPictureTest, WorkStillWaitingWhenTheProgramEndsIsLeftUndone)
{
    OpenBox();
    int handed = 0;
    firstpicture::PerformAfter([this] { ++m_runs; });
    firstpicture::PerformAfter([&handed] { ++handed; });
    Frame(LOD_FULL); // the second's work is on its way to the next turn
    CNotificationCenter::GetInstance()->PostNotification(platform::notification::kApplicationWillTerminate,
                                                         nullptr);
    Frame(LOD_FULL);
    platform::RunLoop::main().advance(firstpicture::kLatestSeconds + 1.0);
    EXPECT_EQ(m_runs, 0);
    EXPECT_EQ(handed, 0);
}
