// StartupHooks: where the areas beneath the shell set the work of the launch's later start-up stages,
// which the application delegate runs in its finishing step, without reaching up to the delegate.
#pragma once

#include <functional>
#include <string>

class StartupHooks
{
public:
    // The hook of a stage replaces the one set for it before.
    virtual void setStartupHook(const std::string& stage, std::function<void()> hook) = 0;

protected:
    ~StartupHooks() = default;
};
