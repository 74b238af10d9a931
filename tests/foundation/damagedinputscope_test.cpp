#include "foundation/damagedinputscope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "foundation/cexception.h"

namespace
{

std::string FailCheckCapturingStderr()
{
    testing::internal::CaptureStderr();
    KV_ASSERT(1 == 2);
    return testing::internal::GetCapturedStderr();
}

} // namespace

// Without a scope a failed check is printed; inside one it is noted by the innermost scope of its own
// thread alone, silently, and once the scopes end checks are printed again.
TEST(DamagedInputScope, FailedChecksAreNotedByTheInnermostScopeOfTheirThread)
{
    EXPECT_NE(FailCheckCapturingStderr().find("failed assertion `1 == 2'"), std::string::npos);
    {
        CDamagedInputScope outer;
        EXPECT_FALSE(outer.IsDamaged());
        EXPECT_EQ(FailCheckCapturingStderr(), "");
        {
            CDamagedInputScope inner;
            EXPECT_EQ(FailCheckCapturingStderr(), "");
            EXPECT_EQ(FailCheckCapturingStderr(), "");
            EXPECT_EQ(inner.GetFailedChecks(), 2);
        }
        EXPECT_EQ(outer.GetFailedChecks(), 1);
        // Another thread has no scope: its failed check is printed, and not noted here.
        std::string other;
        std::thread([&other] { other = FailCheckCapturingStderr(); }).join();
        EXPECT_NE(other.find("failed assertion"), std::string::npos);
        EXPECT_EQ(outer.GetFailedChecks(), 1);
        EXPECT_TRUE(outer.IsDamaged());
    }
    EXPECT_NE(FailCheckCapturingStderr().find("failed assertion"), std::string::npos);
}
