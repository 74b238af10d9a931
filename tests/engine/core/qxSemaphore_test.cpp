/*
 * Takes one semaphore through its life: the starting count is set before activation and refused
 * after it, resources are released and obtained while it is active, and deactivation leaves the
 * count at 0.
 */
#include "engine/core/qxSemaphore.h"

#include <gtest/gtest.h>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

TEST_F(qxEngineTest, SemaphoresCountResources)
{
    qxSmartPointer<qxSemaphore> sem;
    sem.adopt(static_cast<qxSemaphore*>(qxSemaphore::getClassTypeSafe()->createInstance()));
    ASSERT_NE(sem, nullptr);
    EXPECT_STREQ(sem->getMeta()->getName(), "qxMacosPthreadSemaphore");
    EXPECT_EQ(sem->getInitialResourceCount(), 1u);
    EXPECT_EQ(sem->setInitialResourceCount(0), Qon::kSuccess);
    ASSERT_EQ(sem->activate(), Qon::kSuccess);
    EXPECT_EQ(sem->setInitialResourceCount(3), Qon::kFailure);
    // The count is still 0, so a waiting request would hang the test; this one fails at once.
    EXPECT_EQ(sem->obtainResource(false), Qon::kFailure);
    EXPECT_EQ(sem->releaseResource(), Qon::kSuccess);
    EXPECT_EQ(sem->releaseResource(), Qon::kSuccess);
    // Two releases raise the count from 0 to 2, enough for both requests below.
    EXPECT_EQ(sem->getCurrentResourceCount(), 2);
    EXPECT_EQ(sem->obtainResource(true), Qon::kSuccess);
    EXPECT_EQ(sem->obtainResourcePseudoBlocking(), Qon::kSuccess);
    EXPECT_EQ(sem->getCurrentResourceCount(), 0);
    EXPECT_EQ(sem->deactivate(), Qon::kSuccess);
    EXPECT_FALSE(sem->isActive());
    EXPECT_EQ(sem->getCurrentResourceCount(), 0);
}

} // namespace Qon::Core
