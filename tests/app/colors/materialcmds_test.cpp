/*
 * Runs the material commands from one table and checks that each writes exactly its own line to
 * the log and raises the beep count by one, with a fresh LogCatcher per row so that no line
 * carries over.
 */
#include "app/colors/materialcmds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/application/sound.h"
#include "platform/base/log.h"

namespace
{

// Catches the log lines while it lives.
class LogCatcher
{
public:
    LogCatcher()
    {
        // The sink holds this, so the catcher must stay at one address and outlive the sink it
        // sets.
        platform::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    // An empty sink replaces ours before lines is destroyed.
    ~LogCatcher() { platform::setLogSink({}); }
    std::vector<std::string> lines;
};

} // namespace

// Commands not offered yet tell the log which one ran and beep once each; none touches its argument.
TEST(MaterialCmdsTest, EachCommandLogsItsLineAndBeeps)
{
    struct Case
    {
        const char* line;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"MaterialCmds::Area not implemented\n", [] { MaterialCmds::Area(nullptr); }},
        {"MaterialCmds::Replace not implemented\n", [] { MaterialCmds::Replace(nullptr); }},
        {"MaterialCmds::Delete not implemented\n", [] { MaterialCmds::Delete(nullptr); }},
        {"MaterialCmds::SaveAs not implemented\n", [] { MaterialCmds::SaveAs(nullptr); }},
        {"MaterialCmds::CreateMaterial not implemented\n", [] { MaterialCmds::CreateMaterial(); }},
        {"MaterialCmds::EditMaterial not implemented\n", [] { MaterialCmds::EditMaterial(nullptr); }},
        {"MaterialCmds::SaveTexture not implemented\n",
         [] { MaterialCmds::SaveTexture(nullptr, CString(u"a.png")); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        LogCatcher log;
        // The beep count runs on from row to row, so a row compares with the count taken just
        // before its command.
        const int beeps = platform::beepCount();
        c.run();
        EXPECT_EQ(log.lines, std::vector<std::string>({c.line}));
        EXPECT_EQ(platform::beepCount(), beeps + 1);
    }
}
