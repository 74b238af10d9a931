// An observer of the application's notification centre that hands each notification of its name to
// a window-side object: the target is sent the selector with the notification's data pointer.
#pragma once

#include <string>

#include "foundation/notificationcenter.h"

namespace platform
{
class Responder;
}

class CObserverProxy : public IObserver
{
public:
    // Registers with the process-wide centre under the name. The target is not kept alive: it removes
    // its proxies before it goes away.
    CObserverProxy(platform::Responder* target, const std::string& selector, const char* name);
    // Unregisters from every name; during a delivery the centre skips it for the rest of it.
    ~CObserverProxy() override;
    CObserverProxy(const CObserverProxy&) = delete;
    CObserverProxy& operator=(const CObserverProxy&) = delete;

    void OnNotify(const char* name, void* data) override;

    platform::Responder* GetTarget() const { return m_target; }
    const std::string& GetSelector() const { return m_selector; }
    const std::string& GetName() const { return m_name; }

private:
    platform::Responder* m_target;
    std::string m_selector;
    // A copy: a name built by the caller may not outlive the registration.
    std::string m_name;
};
