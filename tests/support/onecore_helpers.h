// Runs a scope on the first of the cores the process may use, so that work spread over the pool is
// done in one part (platform::PartsFor reads the usable cores); the cores are given back at its end.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include "platform/base/cores.h"

class OnOneCore
{
public:
    OnOneCore()
    {
        CPU_ZERO(&all_);
        if (sched_getaffinity(0, sizeof all_, &all_) != 0)
        {
            ADD_FAILURE() << "the process's cores could not be read";
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all_))
            {
                CPU_SET(cpu, &one);
                break;
            }
        held_ = sched_setaffinity(0, sizeof one, &one) == 0;
        EXPECT_TRUE(held_);
        EXPECT_EQ(platform::UsableCores(), 1u);
    }
    ~OnOneCore()
    {
        if (held_)
        {
            EXPECT_EQ(sched_setaffinity(0, sizeof all_, &all_), 0);
        }
    }
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;

private:
    cpu_set_t all_;
    bool held_ = false;
};
