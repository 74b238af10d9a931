/*
 * Records each about panel request in one shared state and passes it to the installed presenter,
 * if there is one.
 */
#include "platform/application/aboutpanel.h"

namespace platform
{

namespace
{

struct AboutPanelState
{
    std::optional<AboutPanelOptions> last;
    int count = 0;
    AboutPanelPresenter presenter;
};

AboutPanelState& State()
{
    static AboutPanelState state;
    return state;
}

} // namespace

void orderFrontStandardAboutPanelWithOptions(const AboutPanelOptions& options)
{
    AboutPanelState& state = State();
    // Stored before the presenter runs, which can thus read it back.
    state.last = options;
    ++state.count;
    if (state.presenter)
        state.presenter(options);
}

const AboutPanelOptions* lastAboutPanelOptions()
{
    // The pointer leads into the shared state: the next request overwrites what it shows, and
    // forgetting the requests leaves it dangling.
    return State().last ? &*State().last : nullptr;
}

int aboutPanelRequestCount()
{
    return State().count;
}

void forgetAboutPanelRequests()
{
    State().last.reset();
    State().count = 0;
}

AboutPanelPresenter setAboutPanelPresenter(AboutPanelPresenter presenter)
{
    AboutPanelPresenter previous = std::move(State().presenter);
    State().presenter = std::move(presenter);
    return previous;
}

} // namespace platform
