// The application's standard about panel: its name, version and credits. The panel shows through a
// presenter: the Qt backend's dialog, or headless none. Every request is kept, so that tests read
// what the panel was asked to show.
#pragma once

#include <functional>
#include <optional>

#include "platform/base/string.h"
#include "platform/text/attributedstring.h"

namespace platform
{

struct AboutPanelOptions
{
    String applicationName;
    String version;
    // Absent: the panel shows only the name and the version.
    std::optional<AttributedString> credits;
};

void orderFrontStandardAboutPanelWithOptions(const AboutPanelOptions& options);
// The options of the last request; null before the first (or after forgetting).
const AboutPanelOptions* lastAboutPanelOptions();
int aboutPanelRequestCount();
void forgetAboutPanelRequests();

using AboutPanelPresenter = std::function<void(const AboutPanelOptions&)>;
// Replaces the presenter (empty: none) and answers the previous.
AboutPanelPresenter setAboutPanelPresenter(AboutPanelPresenter presenter);

} // namespace platform
