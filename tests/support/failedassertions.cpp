// Built into the window tests' program: a test that prints a failed internal check fails the program,
// unless it provokes the check on purpose. A check that fails is a fault even where the program goes on
// (an edit recorded with no undo step open, a value read past its list), and its line on the error
// stream is easily missed in a passing run.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/cexception.h"

namespace
{

// A test that reads a saved file back through a document with no window, whose close says so as it
// must.
const std::set<std::string> kProvoking = {
    "SavedCameraWindowTest.CtrlSSavesTheCameraOnTheScreen",
};

std::vector<std::string>& Offenders()
{
    static std::vector<std::string> offenders;
    return offenders;
}

class FailedAssertionWatch : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { m_before = AfxFailedAssertionCount(); }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (AfxFailedAssertionCount() != m_before && kProvoking.count(name) == 0)
            Offenders().push_back(name);
    }

    int m_before = 0;
};

// Reported as the tests end, as a failure of the program's tear-down: its status says so.
class FailedAssertionReport : public ::testing::Environment
{
    void TearDown() override
    {
        for (const std::string& name : Offenders())
            ADD_FAILURE() << name << " printed a failed assertion";
    }
};

[[maybe_unused]] const bool s_bRegistered =
    (::testing::UnitTest::GetInstance()->listeners().Append(new FailedAssertionWatch),
     ::testing::AddGlobalTestEnvironment(new FailedAssertionReport), true);

} // namespace
