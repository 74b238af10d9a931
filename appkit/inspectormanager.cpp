/*
 * Maps class names to factories and builds an inspector when it is first asked for, then hands out
 * that same one until the dictionary is cleared. The shared manager is likewise made on first use.
 * At termination the class names of the listed panels go to the user defaults; restoring reads
 * them back and shows each inspector, so classes must be registered before that. Apart from this,
 * adjustFrame trims a window's frame by the panels docked on its screen.
 */
#include "appkit/inspectormanager.h"

#include <cmath>
#include <cstdio>

#include "appkit/inspector.h"
#include "appkit/inspectorpanel.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace appkit
{

using platform::Rect;

namespace
{

constexpr const char* kOpenInspectorsKey = "OpenInspectors";
// Names in the list are kept one a line: class names hold no line break.
constexpr char kListSeparator = '\n';

// A function-local static is built by the first call, so a class may register during another
// source file's static initialisation.
std::map<std::string, RKInspectorManager::Factory>& factories()
{
    static std::map<std::string, RKInspectorManager::Factory> map;
    return map;
}

std::unique_ptr<RKInspectorManager>& sharedSlot()
{
    static std::unique_ptr<RKInspectorManager> theSharedInspectorManager;
    return theSharedInspectorManager;
}

// Empty pieces are dropped, so a doubled or trailing separator yields no name. With "A", a line
// break and "BC", names start at 0 and 2; the last end is 4, start becomes 5 and the loop stops.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(kListSeparator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

} // namespace

void RKInspectorManager::registerInspectorClass(const std::string& className, Factory factory)
{
    factories()[className] = std::move(factory);
}

bool RKInspectorManager::isInspectorClass(const std::string& className)
{
    return factories().count(className) != 0;
}

RKInspectorManager& RKInspectorManager::sharedInspectorManager()
{
    if (!sharedSlot())
        sharedSlot() = std::make_unique<RKInspectorManager>();
    return *sharedSlot();
}

RKInspectorManager* RKInspectorManager::existingManager()
{
    return sharedSlot().get();
}

RKInspector* RKInspectorManager::inspectorForClass(const std::string& className, bool createIfNeeded)
{
    return sharedInspectorManager().inspectorForClassName(className, createIfNeeded);
}

void RKInspectorManager::restoreInspectors()
{
    sharedInspectorManager().restoreOpenInspectors();
}

void RKInspectorManager::resetInspectors()
{
    // What comes back is the list last stored in the defaults; releasing the manager does not
    // store the panels open now.
    releaseSharedManager();
    restoreInspectors();
}

void RKInspectorManager::closeAndResetInspectors()
{
    sharedInspectorManager().closeAndResetAll();
}

void RKInspectorManager::releaseSharedManager()
{
    // The slot is emptied before the manager is destroyed, so a panel going with its inspector
    // gets null from existingManager(), not a manager half torn down.
    std::unique_ptr<RKInspectorManager> manager = std::move(sharedSlot());
    manager.reset();
}

RKInspectorManager::RKInspectorManager()
{
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(
        this, [this](const platform::Notification&) { applicationWillTerminate(); },
        platform::notification::kApplicationWillTerminate);
    centre.addObserver(
        this, [this](const platform::Notification&) { screenParameterChanged(); },
        platform::notification::kApplicationDidChangeScreenParameters);
}

RKInspectorManager::~RKInspectorManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The inspectors' panels leave the open-panel list as they go.
    inspectorDictionary.clear();
}

RKInspector* RKInspectorManager::inspectorForClassName(const std::string& className, bool createIfNeeded)
{
    auto it = inspectorDictionary.find(className);
    if (it != inspectorDictionary.end())
        return it->second.get();
    if (!createIfNeeded)
        return nullptr;
    auto factory = factories().find(className);
    if (factory == factories().end() || !factory->second)
        return nullptr;
    std::unique_ptr<RKInspector> inspector = factory->second();
    if (!inspector)
        return nullptr;
    // This name is what termination stores and restoring looks up, so it must equal the registry
    // key.
    inspector->setClassName(className);
    // The dictionary owns the inspector; the plain pointer is good only until the dictionary is
    // cleared.
    RKInspector* raw = inspector.get();
    inspectorDictionary[className] = std::move(inspector);
    return raw;
}

void RKInspectorManager::restoreOpenInspectors()
{
    const std::optional<std::string> list =
        platform::UserDefaults::standard().stringForKey(kOpenInspectorsKey);
    if (!list)
        return;
    for (const std::string& name : splitList(*list))
    {
        // An unknown name, or a factory that gives nothing, is logged and the remaining names are
        // still tried.
        if (RKInspector* inspector = isInspectorClass(name) ? inspectorForClassName(name, true) : nullptr)
            inspector->showPanel(nullptr);
        else
            platform::logLine("Could not find inspector class " + name + "\n");
    }
}

void RKInspectorManager::applicationWillTerminate()
{
    std::string list;
    for (RKInspectorPanel* panel : RKInspectorPanel::openPanels())
    {
        if (!list.empty())
            list += kListSeparator;
        list += panel->inspector().className();
    }
    // None open is the same as no list: the defaults are not written for it (a quit that opened no
    // inspector leaves the store as it found it, even one that cannot be written).
    if (list.empty())
        platform::UserDefaults::standard().removeKey(kOpenInspectorsKey);
    else
        platform::UserDefaults::standard().setString(kOpenInspectorsKey, list);
    // The names must be collected before the list is emptied. Releasing the shared manager below
    // destroys this object, so no member may be used after it.
    RKInspectorPanel::forgetPanels();
    // The observer is removed as the manager goes; the centre tolerates removal during delivery.
    if (sharedSlot().get() == this)
        releaseSharedManager();
}

void RKInspectorManager::screenParameterChanged()
{
    RKInspectorPanel::constrainOpenPanelsToScreen();
}

void RKInspectorManager::closeAndResetAll()
{
    // Only the inspectors go, each reset first; the manager and its observers stay.
    for (auto& [name, inspector] : inspectorDictionary)
        inspector->resetState();
    inspectorDictionary.clear();
}

// The edges l, r, b and t start at the window's own and only move inwards, past docked panels.
// With a visible frame from 0 to 1000, a window from 50 to 800 and a panel 200 wide at the left
// edge, l becomes 200 and the window is left 600 wide.
Rect RKInspectorManager::adjustFrame(Rect f, const platform::Window& window) const
{
    const platform::Screen* screen = window.screen();
    if (RKInspectorPanel::openPanels().empty() || screen == nullptr)
        return f;
    const Rect v = screen->visibleFrame();
    const double vr = v.maxX();
    const double vt = v.maxY();
    const double hw = v.width / 2;
    const double hh = v.height / 2;
    double l = f.x;
    double r = f.maxX();
    double b = f.y;
    double t = f.maxY();
    for (RKInspectorPanel* panel : RKInspectorPanel::openPanels())
    {
        if (panel->screen() != screen)
            continue;
        const Rect p = panel->frame();
        const double pr = p.maxX();
        if (std::fabs(p.x - v.x) < 1.0)
        {
            if (p.width < hw)
            {
                if (pr > l)
                    l = pr;
            }
            else if (pr >= vr - 1.0)
            {
                // A panel spanning the full width trims the height instead: at the bottom it
                // raises b to its top edge, at the top it lowers t to its bottom edge.
                if (p.y < v.y + 1.0 && p.height < hh)
                {
                    if (p.maxY() > b)
                        b = p.maxY();
                }
                else if (p.maxY() > vt - 1.0 && p.height < hh)
                {
                    if (p.y < t)
                        t = p.y;
                }
            }
        }
        else if (std::fabs(pr - vr) < 1.0 && p.width < hw)
        {
            if (p.x < r)
                r = p.x;
        }
    }
    Rect result = f;
    const platform::Size min = window.minSize();
    // Each axis is judged alone: if the room left is under the window's minimum, that axis keeps
    // its old position and size. With 600 left and a minimum of 700, x and width stay.
    if ((l > f.x || f.maxX() > r) && min.width <= std::fabs(r - l))
    {
        result.x = l;
        result.width = std::fabs(r - l);
    }
    if ((b > f.y || f.maxY() > t) && min.height <= std::fabs(t - b))
    {
        result.y = b;
        result.height = std::fabs(t - b);
    }
    return result;
}

} // namespace appkit
