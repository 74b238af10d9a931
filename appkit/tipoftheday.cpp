/*
 * Shows one web page per tip in a floating window and steps through the tips a delegate supplies.
 * Showing loads the nib once, asks the delegate for the current address, loads it and sets the
 * buttons from the delegate's answers; the step buttons move the delegate first and then repeat
 * that. The controller keeps no tip position or availability of its own, so the controls are right
 * only as of the last refresh. The start-up choice lives in the user defaults and is read from
 * there each time.
 */
#include "appkit/tipoftheday.h"

#include <algorithm>
#include <cctype>

#include "appkit/appkitselectors.h"
#include "appkit/kitbundle.h"
#include "appkit/nib.h"
#include "platform/application/workspace.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/window.h"

namespace appkit
{

namespace
{

constexpr const char* kNibName = "TipOfTheDay";
constexpr const char* kShowTipAtStartup = "ShowTipAtStartup";

// Returned by reference, so that one caller can fill the pointer while another can look at it
// without making a controller.
RKTipOfTheDay*& SharedController()
{
    static RKTipOfTheDay* controller = nullptr;
    return controller;
}

std::string KitText(const char16_t* key)
{
    return kitBundle().localizedString(key, platform::String()).utf8();
}

std::unique_ptr<platform::Button> MakeButton(platform::Rect frame, const char16_t* title,
                                             const std::string& action, platform::Responder* target)
{
    auto button = std::make_unique<platform::Button>(frame);
    button->setTitle(KitText(title));
    button->setAction(action);
    button->setTarget(target);
    return button;
}

} // namespace

void registerTipOfTheDayNib()
{
    registerNib(
        kNibName,
        [](platform::Object& owner)
        {
            // The builder needs this exact kind of owner for its outlets and button targets; for
            // another it returns false before it has built anything.
            auto* controller = dynamic_cast<RKTipOfTheDay*>(&owner);
            if (controller == nullptr)
                return false;
            const platform::Rect frame{0, 0, 480, 360};
            auto window = std::make_unique<platform::Window>(frame, platform::kTitledWindowMask |
                                                                        platform::kClosableWindowMask);
            window->setTitle(kitBundle().localizedString(u"Tip of the Day", platform::String()));
            auto content = std::make_unique<platform::View>(frame);
            auto web = std::make_unique<platform::WebView>(platform::Rect{0, 50, 480, 310});
            web->setAutoresizingMask(platform::kViewWidthSizable | platform::kViewHeightSizable);
            auto startup = MakeButton({12, 14, 200, 18}, u"Show Tips at Startup",
                                      selector::kTakeShowTipAtStartup, controller);
            // A switch button carries a state, which its action reads as the choice.
            startup->setButtonType(platform::kSwitchButton);
            auto previous = MakeButton({220, 10, 80, 28}, u"Previous", selector::kPreviousTip, controller);
            auto next = MakeButton({305, 10, 80, 28}, u"Next", selector::kNextTip, controller);
            auto close = MakeButton({390, 10, 80, 28}, u"Close", selector::kClose, controller);
            // These pointers are read before the moves below empty the unique pointers. The views
            // then belong to the content view and through it to the window, so the pointers hold
            // as long as the window does.
            platform::WebView* webView = web.get();
            platform::Button* startupBox = startup.get();
            platform::Button* nextButton = next.get();
            platform::Button* previousButton = previous.get();
            content->addSubview(std::move(web));
            content->addSubview(std::move(startup));
            content->addSubview(std::move(previous));
            content->addSubview(std::move(next));
            content->addSubview(std::move(close));
            window->setContentView(std::move(content));
            window->center();
            // The outlets must be set before awakeFromNib, which writes to the check box and the
            // two step buttons and skips those that are null.
            controller->setOutlets(std::move(window), webView, startupBox, nextButton, previousButton);
            controller->awakeFromNib();
            return true;
        });
}

// The body runs before m_window is destroyed, so the web view still exists here and can be told to
// forget this object before the window takes it down.
RKTipOfTheDay::~RKTipOfTheDay()
{
    if (m_pWebView != nullptr)
        m_pWebView->setPolicyDelegate(nullptr);
}

RKTipOfTheDay& RKTipOfTheDay::sharedInstance()
{
    // Never freed, as the window it holds must not go after the display backend.
    RKTipOfTheDay*& shared = SharedController();
    if (shared == nullptr)
        shared = new RKTipOfTheDay;
    return *shared;
}

void RKTipOfTheDay::showWithDelegate(std::shared_ptr<RKTipOfTheDayDelegate> delegate, bool atStartup)
{
    // Tested before sharedInstance is called, so tips that are turned off cost no controller and
    // leave any earlier delegate in place. A request outside start-up skips the test and shows the
    // window whatever the preference says.
    if (atStartup)
    {
        const platform::UserDefaults& defaults = platform::UserDefaults::standard();
        if (defaults.hasKey(kShowTipAtStartup) && !defaults.boolForKey(kShowTipAtStartup))
            return;
    }
    RKTipOfTheDay& shared = sharedInstance();
    shared.setDelegate(std::move(delegate));
    shared.show();
}

bool RKTipOfTheDay::isSharedShown()
{
    return SharedController() != nullptr && SharedController()->isShown();
}

bool RKTipOfTheDay::showTipAtStartup() const
{
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    return !defaults.hasKey(kShowTipAtStartup) || defaults.boolForKey(kShowTipAtStartup);
}

// The box is set from the stored preference rather than from the argument. While the nib wakes
// nothing is stored, so with no preference yet the box is on and the key stays absent.
void RKTipOfTheDay::setShowTipAtStartup(bool show)
{
    if (!m_bInitializing)
        platform::UserDefaults::standard().setBool(kShowTipAtStartup, show);
    if (m_pStartupCheckBox != nullptr)
        m_pStartupCheckBox->setState(showTipAtStartup() ? 1 : 0);
}

// An answer that is not a string counts as no. The whole text must match: "Yes" becomes "YES" and
// passes, while "YES " with a trailing space does not.
bool RKTipOfTheDay::answersYes(const TipAnswer& answer)
{
    if (!answer.answers || !answer.string)
        return false;
    std::string text = *answer.string;
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
    // plain char may hold for non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text == "YES";
}

bool RKTipOfTheDay::nextTipsExist() const
{
    return m_delegate && answersYes(m_delegate->nextTipsExist());
}

bool RKTipOfTheDay::previousTipsExist() const
{
    return m_delegate && answersYes(m_delegate->previousTipsExist());
}

void RKTipOfTheDay::setNextTipsExist(bool)
{
    refreshControls();
}

void RKTipOfTheDay::setPreviousTipsExist(bool)
{
    refreshControls();
}

void RKTipOfTheDay::setTipAvailability()
{
    // The false values turn nothing off. Each setter refreshes the controls, which ask the
    // delegate again, so a button stays enabled when the delegate answers yes.
    setNextTipsExist(false);
    setPreviousTipsExist(false);
}

void RKTipOfTheDay::refreshControls()
{
    if (m_pNextButton != nullptr)
        m_pNextButton->setEnabled(nextTipsExist());
    if (m_pPreviousButton != nullptr)
        m_pPreviousButton->setEnabled(previousTipsExist());
    if (m_pStartupCheckBox != nullptr)
        m_pStartupCheckBox->setState(showTipAtStartup() ? 1 : 0);
}

// Gives no value in three cases: no delegate, a delegate that does not answer, and an answer that
// is not a string.
std::optional<std::string> RKTipOfTheDay::getTipOfTheDay() const
{
    if (!m_delegate)
        return std::nullopt;
    const TipAnswer answer = m_delegate->getTipOfTheDay();
    return answer.answers ? answer.string : std::nullopt;
}

void RKTipOfTheDay::setOutlets(std::unique_ptr<platform::Window> window, platform::WebView* webView,
                               platform::Button* startupCheckBox, platform::Button* nextButton,
                               platform::Button* previousButton)
{
    m_window = std::move(window);
    m_pWebView = webView;
    m_pStartupCheckBox = startupCheckBox;
    m_pNextButton = nextButton;
    m_pPreviousButton = previousButton;
}

void RKTipOfTheDay::awakeFromNib()
{
    // The flag brackets the call below, which would otherwise store a preference the user never
    // chose and turn an absent key into a saved yes.
    m_bInitializing = true;
    setShowTipAtStartup(showTipAtStartup());
    setTipAvailability();
    m_bInitializing = false;
    if (m_pWebView != nullptr)
        m_pWebView->setPolicyDelegate(this);
}

void RKTipOfTheDay::loadTip()
{
    if (m_pWebView == nullptr)
        return;
    // With no address, or an empty one, the page already in the view stays. The test of url comes
    // first because an empty optional must not be dereferenced.
    if (const std::optional<std::string> url = getTipOfTheDay(); url && !url->empty())
        m_pWebView->loadURL(*url);
}

void RKTipOfTheDay::show()
{
    // The web view doubles as the sign that the nib is loaded: later showings skip the load and
    // reuse the same window.
    if (m_pWebView == nullptr)
    {
        if (!loadNibNamed(kNibName, *this))
        {
            platform::logLine("Could not load NIB file TipOfTheDay.nib\n");
            return;
        }
        // A load can succeed and still leave the outlet null, and the code below uses it without
        // another test.
        if (m_pWebView == nullptr)
        {
            platform::logLine("webView not found in NIB\n");
            return;
        }
    }
    loadTip();
    refreshControls();
    if (platform::Window* window = m_pWebView->window())
    {
        window->makeKeyAndOrderFront(nullptr);
        window->setLevel(platform::kFloatingWindowLevel);
    }
}

bool RKTipOfTheDay::isShown() const
{
    const platform::Window* window = m_pWebView != nullptr ? m_pWebView->window() : nullptr;
    return window != nullptr && window->isVisible();
}

void RKTipOfTheDay::nextTip(void*)
{
    if (!m_delegate)
        return;
    // The move must come before loadTip, which asks for the current tip. Its result is not used: a
    // delegate that does not move has its current address loaded again.
    m_delegate->nextTipOfTheDay();
    loadTip();
    refreshControls();
}

void RKTipOfTheDay::previousTip(void*)
{
    if (!m_delegate)
        return;
    m_delegate->previousTipOfTheDay();
    loadTip();
    refreshControls();
}

void RKTipOfTheDay::close(void*)
{
    if (platform::Window* window = m_pWebView != nullptr ? m_pWebView->window() : nullptr)
        window->performClose(nullptr);
    // The next showing brings a new tip.
    if (nextTipsExist())
        m_delegate->nextTipOfTheDay();
}

namespace
{

// The check box's state is the choice.
void TakeShowTipAtStartup(RKTipOfTheDay& controller, platform::Button* box)
{
    // A missing sender counts as an unchecked box and so stores no.
    controller.setShowTipAtStartup(box != nullptr && box->state() != 0);
}

} // namespace

const platform::ActionTable* RKTipOfTheDay::actionTable() const
{
    static const platform::ActionTable table = {
        {selector::kNextTip, platform::Action<&RKTipOfTheDay::nextTip>},
        {selector::kPreviousTip, platform::Action<&RKTipOfTheDay::previousTip>},
        {selector::kClose, platform::Action<&RKTipOfTheDay::close>},
        {selector::kTakeShowTipAtStartup, platform::Action<&TakeShowTipAtStartup>},
    };
    return &table;
}

void RKTipOfTheDay::decidePolicyForNewWindowAction(platform::WebView&, const std::string& url,
                                                   platform::PolicyDecisionListener& listener)
{
    const size_t colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Web pages go to the user's browser; the secure form of the same pages too.
    if (scheme == "http" || scheme == "https")
    {
        platform::Workspace::openURL(url);
        // Without this return the same link would also be passed to the listener for use.
        return;
    }
    listener.use();
}

} // namespace appkit
