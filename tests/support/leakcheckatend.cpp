// Built into every test program of a sanitizer build. The leak check runs as the tests end, while the
// threads the libraries started are still running, not at the process's exit, where it races their
// end: Qt's session bus thread (which Qt's X11 platform starts for accessibility at the first window
// shown, with no switch to keep it from starting) is told to stop by a destructor at exit and only
// waited for until its run ends; its last blocks, freed as the thread goes, read as lost to a check
// that runs just then.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

namespace
{

class LeakCheckAtEnd : public ::testing::EmptyTestEventListener
{
    // After every test and the global environments' tear-down. A leak ends the process with the leak
    // checker's status, and the check at exit does not run again.
    void OnTestProgramEnd(const ::testing::UnitTest&) override { __lsan_do_leak_check(); }
};

[[maybe_unused]] const bool s_bRegistered =
    (::testing::UnitTest::GetInstance()->listeners().Append(new LeakCheckAtEnd), true);

} // namespace
