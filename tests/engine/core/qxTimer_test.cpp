/*
 * Checks timers against a hand-set clock, and alarms against real delays. The fixture installs the
 * fake clock before it creates the timer, and tests move time by assigning the shared fakeNow.
 * Each expected reading is therefore an exact sum of the running intervals and the reset value.
 */
#include "engine/core/qxTimer.h"

#include <gtest/gtest.h>

#include "engine/core/qxReportHandler.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// In nanoseconds. It is shared by the tests and not reset between them, so a test sets its own
// starting point.
long long fakeNow = 0;
long long fakeClock()
{
    return fakeNow;
}

class TimerTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        qxMacosLongTimer::setClockFunction(&fakeClock);
        timer.adopt(static_cast<qxTimer*>(qxTimer::getClassTypeSafe()->createInstance()));
        ASSERT_NE(timer, nullptr);
    }
    void TearDown() override
    {
        // The timer goes first, while its clock and the base fixture are still in place.
        timer = nullptr;
        qxMacosLongTimer::setClockFunction(nullptr);
        qxEngineTest::TearDown();
    }
    qxSmartPointer<qxTimer> timer;
};

int silentHandler(qxReportHandler::ReportType, const char*)
{
    return qxReportHandler::kNotAgain;
}

void* answer(void* arg)
{
    // Handing the argument back lets a test recognise by its address that the function ran.
    return arg;
}

} // namespace

TEST_F(TimerTest, MeasuresFromTheClock)
{
    EXPECT_STREQ(timer->getMeta()->getName(), "qxMacosLongTimer");
    EXPECT_TRUE(timer->isStopped());
    EXPECT_EQ(timer->getTimeAsLong(), 0);
    const long long T = 1000000;
    fakeNow = T;
    timer->start();
    fakeNow = T + 5000;
    timer->start(); // a running timer is left alone
    timer->stop();
    // The second start came at T + 5000, the same instant as stop; had it restarted the timing,
    // this would read 0.
    EXPECT_EQ(timer->getTimeAsLong(), 5000);
    fakeNow = T + 9000;
    timer->start();
    fakeNow = T + 10000;
    // Stopped time does not count: 5000 from the first run plus 1000 since T + 9000, read while
    // still running.
    EXPECT_EQ(timer->getTimeAsLong(), 6000);
    // reset keeps a running timer running from the reset value.
    timer->setResetTime(100LL);
    timer->reset();
    fakeNow = T + 10500;
    // 100 from the reset value plus the 500 that passed since reset.
    EXPECT_EQ(timer->getTimeAsLong(), 600);
    EXPECT_FALSE(timer->isStopped());

    // A floating-point argument is in seconds, while the LL literal above is in nanoseconds.
    timer->setResetTime(1.5);
    EXPECT_EQ(timer->getResetTimeAsLong(), 1500000000LL);
    timer->resetAndStop();
    EXPECT_EQ(timer->getTimeAsLong(), 1500000000LL);
    EXPECT_DOUBLE_EQ(timer->getTimeAsDouble(), 1.5);
    timer->resetAndStart();
    fakeNow += 1000;
    EXPECT_EQ(timer->getTimeAsLong(), 1500001000LL);
    EXPECT_DOUBLE_EQ(qxTimer::getDoubleFromLong(2500000000LL), 2.5);
}

TEST_F(TimerTest, ResolutionIsFixed)
{
    auto previous = qxReportHandler::_Handler;
    // The handler is static and would outlast this test, so the previous one is put back at the
    // end.
    qxReportHandler::_Handler = &silentHandler;
    EXPECT_EQ(timer->getResolutionAsLong(), 1000);
    EXPECT_DOUBLE_EQ(timer->getResolutionAsDouble(), 0.000001);
    qxReportHandler::_Handler = previous;
}

TEST_F(TimerTest, AlarmsRunOnceAfterTheirDelay)
{
    qxSmartPointer<qxAlarm> alarm;
    alarm.adopt(static_cast<qxAlarm*>(qxAlarm::getClassTypeSafe()->createInstance()));
    ASSERT_NE(alarm, nullptr);
    EXPECT_STREQ(alarm->getMeta()->getName(), "qxSoftwareAlarm");
    int value = 42;
    alarm->setFunction(&answer, &value);
    alarm->setDelay(2000000); // 2 ms
    EXPECT_EQ(alarm->getFunctionResult(false, nullptr), Qon::kFailure);
    ASSERT_EQ(alarm->activate(), Qon::kSuccess);
    void* result = nullptr;
    ASSERT_EQ(alarm->getFunctionResult(true, &result), Qon::kSuccess);
    EXPECT_EQ(result, &value);
    EXPECT_FALSE(alarm->isActive());

    // An alarm stopped during its delay never runs its function.
    qxSmartPointer<qxAlarm> late;
    late.adopt(static_cast<qxAlarm*>(qxAlarm::getClassTypeSafe()->createInstance()));
    late->setFunction(&answer, &value);
    // Five seconds, far longer than the test takes to reach deactivate.
    late->setDelay(5000000000ull);
    ASSERT_EQ(late->activate(), Qon::kSuccess);
    EXPECT_EQ(late->deactivate(), Qon::kSuccess);
    ASSERT_EQ(late->getFunctionResult(true, &result), Qon::kSuccess);
    // result still held the address of value from the first alarm, so null here was written by
    // this call.
    EXPECT_EQ(result, nullptr);
}

} // namespace Qon::Core
