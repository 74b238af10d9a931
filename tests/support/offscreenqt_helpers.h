// A fixture whose tests run under the Qt backend on Qt's off-screen platform: the backend is installed
// before the suite's first test and taken away after its last, so that panels and controls get peers
// without a display. A fixture with an m_bQt member is told that it runs under Qt.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qt/qtbackend.h"

template <class TFixture> class UnderOffscreenQt : public TFixture
{
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string error;
        s_bInstalled = platform::installQtBackend(s_argc, s_argv, &error);
        ASSERT_TRUE(s_bInstalled) << error;
    }
    static void TearDownTestSuite()
    {
        if (s_bInstalled)
            platform::uninstallQtBackend();
        s_bInstalled = false;
    }
    void SetUp() override
    {
        ASSERT_TRUE(platform::isQtBackendInstalled());
        if constexpr (requires(UnderOffscreenQt & fixture) { fixture.m_bQt = true; })
            this->m_bQt = true;
        TFixture::SetUp();
    }

private:
    static inline bool s_bInstalled = false;
    // The program's arguments as Qt keeps them, for as long as the backend lives.
    static inline char s_name[16] = "app_tests";
    static inline char* s_argv[2] = {s_name, nullptr};
    static inline int s_argc = 1;
};
