// Keeps the one inspector of each inspector class, remembers which inspectors were open across runs
// ("OpenInspectors"), reopens them at launch, and fits document windows into the room docked panels
// leave on their screen.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/base/geometry.h"

namespace platform
{
class Window;
}

namespace appkit
{

class RKInspector;

class RKInspectorManager
{
public:
    using Factory = std::function<std::unique_ptr<RKInspector>()>;

    // Inspector classes are known by name, as the defaults keep them.
    static void registerInspectorClass(const std::string& className, Factory factory);
    template <class T> static void registerInspectorClass(const std::string& className)
    {
        registerInspectorClass(className, [] { return std::unique_ptr<RKInspector>(new T()); });
    }
    static bool isInspectorClass(const std::string& className);

    static RKInspectorManager& sharedInspectorManager();
    // Null when no manager was made yet (or it ended).
    static RKInspectorManager* existingManager();
    static RKInspector* inspectorForClass(const std::string& className, bool createIfNeeded);
    static void restoreInspectors();
    static void resetInspectors();
    static void closeAndResetInspectors();
    // Ends the shared manager (tests; the program's end does it through the notification).
    static void releaseSharedManager();

    RKInspectorManager();
    ~RKInspectorManager();
    RKInspectorManager(const RKInspectorManager&) = delete;
    RKInspectorManager& operator=(const RKInspectorManager&) = delete;

    RKInspector* inspectorForClassName(const std::string& className, bool createIfNeeded);
    void restoreOpenInspectors();
    void applicationWillTerminate();
    void screenParameterChanged();
    void closeAndResetAll();
    void registerInspectorPanel(void*) {}
    void forgetInspectorPanel(void*) {}
    platform::Rect adjustFrame(platform::Rect frame, const platform::Window& window) const;

private:
    std::map<std::string, std::unique_ptr<RKInspector>> inspectorDictionary;
};

} // namespace appkit
