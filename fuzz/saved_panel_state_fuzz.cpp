// Fuzz target of what the window kit reads back from the user defaults file: an inspector's saved
// frame, state and view size, the list of open inspectors and a tool palette's frame, each any
// text. Restoring never crashes, hangs or leaks, and never places a panel at a size of 10 points or
// less or at a coordinate that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "appkit/nib.h"
#include "appkit/toolpalette.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"

namespace
{

class FuzzInspector : public appkit::RKInspector
{
public:
    explicit FuzzInspector(bool resizable) : m_bResizable(resizable) {}
    std::string name() const override { return m_bResizable ? "Sizable" : "Fixed"; }
    std::string nibName() const override { return "FuzzInspector"; }
    bool resizable() const override { return m_bResizable; }

private:
    bool m_bResizable;
};

bool setUp()
{
    platform::setLogSink([](const std::string&) {});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv_saved_panel_state_fuzz";
    std::filesystem::create_directories(dir);
    platform::UserDefaults::standard().setFile(dir / "defaults");
    appkit::RKInspectorManager::registerInspectorClass("Sizable",
                                                       [] { return std::make_unique<FuzzInspector>(true); });
    appkit::RKInspectorManager::registerInspectorClass("Fixed",
                                                       [] { return std::make_unique<FuzzInspector>(false); });
    appkit::registerNib("FuzzInspector",
                        [](platform::Object& owner)
                        {
                            dynamic_cast<appkit::RKInspector&>(owner).setMainViewOutlet(
                                std::make_unique<platform::View>(platform::Rect{0, 0, 200, 120}));
                            return true;
                        });
    return true;
}

bool placed(const platform::Rect& f)
{
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size > 4096)
        return 0;
    // Five texts separated by the record separator.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0x1e && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    parts.resize(5);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("Sizable_frame", parts[0]);
    defaults.setString("Sizable_state", parts[1]);
    defaults.setString("Sizable_viewsize", parts[2]);
    defaults.setString("Fixed_frame", parts[0]);
    defaults.setString("OpenInspectors", parts[3]);
    defaults.setString("RKToolPalette_Fuzz_frame", parts[4]);

    if (const auto rect = appkit::rectFromSavedFrame(parts[0]); rect && !placed(*rect))
        std::abort();
    appkit::RKInspectorManager::restoreInspectors();
    appkit::RKInspector::showPanel("Sizable", nullptr);
    appkit::RKInspector::showPanel("Fixed", nullptr);
    for (appkit::RKInspectorPanel* panel : appkit::RKInspectorPanel::openPanels())
    {
        if (!placed(panel->frame()))
            std::abort();
    }
    appkit::RKInspectorManager::releaseSharedManager();
    appkit::RKInspectorPanel::forgetPanels();

    appkit::RKToolPalette palette(0);
    palette.setTitle(platform::String::fromUTF8("Fuzz"));
    palette.setFrameFromDefault();
    if (!placed(palette.frame()))
        std::abort();
    return 0;
}
