/*
 * Shows the progress of an import in a window with a task name, a bar and a Cancel button. The
 * constructor loads the nib, whose builder connects the views through setOutlets, so the nib must
 * be registered before a panel is made. The importer drives the panel by selector name through
 * perform, and both ways of advancing end in updateProgressIndicator. Drawing is done directly
 * because the import does not return to the run loop, and cancelling only raises a flag for the
 * importer to ask about.
 */
#include "app/plugins/importprogresspanelcontroller.h"

#include <algorithm>
#include <cstdio>

#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "platform/views/button.h"
#include "platform/views/progressindicator.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"

namespace
{

bool BuildProgressPanelNib(platform::Object& owner)
{
    auto* controller = dynamic_cast<ImportProgressPanelController*>(&owner);
    if (controller == nullptr)
        return false;
    auto window =
        std::make_unique<platform::Panel>(platform::Rect{240, 400, 400, 110}, platform::kTitledWindowMask);
    window->setTitle(u"Importing");
    auto content = std::make_unique<platform::View>(platform::Rect{0, 0, 400, 110});
    auto taskName = std::make_unique<platform::TextField>(platform::Rect{20, 76, 360, 18});
    taskName->setEditable(false);
    auto indicator = std::make_unique<platform::ProgressIndicator>(platform::Rect{20, 50, 360, 16});
    indicator->setIndeterminate(false);
    indicator->setMinValue(0.0);
    // The bar runs from 0 to 100, the scale m_percentDone uses, so percentages go in unscaled.
    indicator->setMaxValue(100.0);
    auto cancel = std::make_unique<platform::Button>(platform::Rect{300, 12, 80, 28});
    cancel->setTitle("Cancel");
    cancel->setTarget(controller);
    cancel->setAction(selector::kOnCancel);
    // Taken before the views are moved into the content view, which leaves the unique_ptrs empty.
    platform::TextField* pTaskName = taskName.get();
    platform::ProgressIndicator* pIndicator = indicator.get();
    content->addSubview(std::move(taskName));
    content->addSubview(std::move(indicator));
    content->addSubview(std::move(cancel));
    window->setContentView(std::move(content));
    controller->setOutlets(std::move(window), pIndicator, pTaskName);
    return true;
}

// any_cast does not convert between number types, so each accepted one is tried in turn. An int 5
// gives 5.0, while a long, a string or no argument gives 0.
double DoubleArgument(const PanelArguments& arguments)
{
    if (arguments.empty())
        return 0.0;
    if (auto* value = std::any_cast<double>(&arguments[0]))
        return *value;
    if (auto* value = std::any_cast<float>(&arguments[0]))
        return *value;
    if (auto* value = std::any_cast<int>(&arguments[0]))
        return *value;
    return 0.0;
}

} // namespace

const char* const ImportProgressPanelController::kClassName = "ImportProgressPanelController";
const char* const ImportProgressPanelController::kNibName = "ImportProgressPanel";

void RegisterImportProgressPanelNib()
{
    appkit::registerNib(ImportProgressPanelController::kNibName, &BuildProgressPanelNib);
}

ImportProgressPanelController::ImportProgressPanelController()
{
    appkit::loadNibNamed(kNibName, *this);
}

ImportProgressPanelController::~ImportProgressPanelController() = default;

void ImportProgressPanelController::setOutlets(std::unique_ptr<platform::Window> window,
                                               platform::ProgressIndicator* pIndicator,
                                               platform::TextField* pTaskName)
{
    // The window owns both views, so the two pointers must not be used once m_window is gone.
    m_window = std::move(window);
    m_pProgressIndicator = pIndicator;
    m_pTaskName = pTaskName;
}

void ImportProgressPanelController::step()
{
    // Capped so that uneven steps cannot run past the end: 98 with a step of 5 gives 100, not 103.
    m_percentDone = std::min(m_percentDone + m_stepSize, 100.0);
    updateProgressIndicator();
}

void ImportProgressPanelController::setPercentDone(double percent)
{
    m_percentDone = std::min(percent, 100.0);
    updateProgressIndicator();
}

void ImportProgressPanelController::updateProgressIndicator()
{
    // The bar is redrawn only when the whole percent changes, which keeps many tiny steps cheap.
    // Going from 10.2 to 10.4 stays at 10 and draws nothing; 10.6 rounds to 11 and the bar is set
    // to the exact 10.6.
    const int rounded = static_cast<int>(m_percentDone + 0.5);
    if (rounded != m_roundedPercentDone && m_pProgressIndicator != nullptr)
    {
        m_pProgressIndicator->setDoubleValue(m_percentDone);
        if (m_pProgressIndicator->needsDisplay())
            m_pProgressIndicator->display();
    }
    // Kept even when nothing was drawn, as the next call compares against it.
    m_roundedPercentDone = rounded;
}

void ImportProgressPanelController::setMessage(const platform::String& message)
{
    if (m_pTaskName == nullptr)
        return;
    m_pTaskName->setStringValue(message);
    // The import runs on without a turn of the run loop: the field draws now.
    m_pTaskName->display();
}

void ImportProgressPanelController::onCancel(void*)
{
    std::printf("cancel import\n");
    // Flushed so that the line appears at once even when stdout is buffered.
    std::fflush(stdout);
    // Neither the import nor the window is stopped here; the importer has to ask with
    // "hasBeenCancelled" and end its own work.
    m_bCancel = true;
}

const platform::ActionTable* ImportProgressPanelController::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kOnCancel, platform::Action<&ImportProgressPanelController::onCancel>},
    };
    return &table;
}

std::any ImportProgressPanelController::perform(const std::string& selector, const PanelArguments& arguments)
{
    if (selector == "setStepSize:")
        setStepSize(DoubleArgument(arguments));
    else if (selector == "step")
        step();
    else if (selector == "setPercentDone:")
        setPercentDone(DoubleArgument(arguments));
    else if (selector == "setMessage:")
    {
        // Only a platform::String is taken; text of another type, or no argument, leaves the shown
        // message as it was.
        if (!arguments.empty())
            if (auto* text = std::any_cast<platform::String>(&arguments[0]))
                setMessage(*text);
    }
    else if (selector == "hasBeenCancelled")
        return hasBeenCancelled();
    else if (selector == selector::kShowWindow)
    {
        if (m_window)
            m_window->makeKeyAndOrderFront(nullptr);
    }
    else if (selector == "close")
    {
        // This only hides the window, so the outlets stay valid and the show selector can bring it
        // back.
        if (m_window)
            m_window->orderOut(nullptr);
    }
    // Reached by every selector except "hasBeenCancelled", including unknown ones, which are
    // ignored without an error.
    return {};
}
