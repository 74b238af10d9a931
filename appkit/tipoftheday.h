// The tip-of-the-day window: a web page per tip. The kit gives the window (its nib "TipOfTheDay"),
// the web view and the start-up preference "ShowTipAtStartup" (absent counts as yes); which tips
// there are, their order and addresses come from a delegate the program gives. Web links ("http")
// open in the user's browser.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"
#include "platform/views/webview.h"

namespace platform
{
class Button;
class Window;
} // namespace platform

namespace appkit
{

// What a delegate says to a question: nothing (it does not answer it), a string, or something else.
struct TipAnswer
{
    bool answers = false;
    std::optional<std::string> string;
    static TipAnswer none() { return {}; }
    static TipAnswer text(std::string s) { return {true, std::move(s)}; }
    static TipAnswer other() { return {true, std::nullopt}; }
};

// Every method is optional: the defaults do not answer.
class RKTipOfTheDayDelegate
{
public:
    virtual ~RKTipOfTheDayDelegate() = default;
    // The current tip's address.
    virtual TipAnswer getTipOfTheDay() { return TipAnswer::none(); }
    // Advance or go back; false: the delegate does not do it.
    virtual bool nextTipOfTheDay() { return false; }
    virtual bool previousTipOfTheDay() { return false; }
    // "YES" in any case when there is one.
    virtual TipAnswer nextTipsExist() { return TipAnswer::none(); }
    virtual TipAnswer previousTipsExist() { return TipAnswer::none(); }
};

class RKTipOfTheDay : public platform::Object, public platform::Responder, public platform::WebPolicyDelegate
{
public:
    RKTipOfTheDay() = default;
    ~RKTipOfTheDay() override;

    // The shared controller, made on first use.
    static RKTipOfTheDay& sharedInstance();
    // At start-up nothing happens when the user turned the tips off; otherwise the shared controller
    // takes the delegate and shows.
    static void showWithDelegate(std::shared_ptr<RKTipOfTheDayDelegate> delegate, bool atStartup);
    // No without a shared controller (none is made to answer).
    static bool isSharedShown();

    const std::shared_ptr<RKTipOfTheDayDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<RKTipOfTheDayDelegate> delegate) { m_delegate = std::move(delegate); }

    bool showTipAtStartup() const;
    // Stored, except while the nib wakes.
    void setShowTipAtStartup(bool show);
    bool nextTipsExist() const;
    bool previousTipsExist() const;
    // Store nothing: the controls bound to the values read them again.
    void setNextTipsExist(bool);
    void setPreviousTipsExist(bool);
    void setTipAvailability();
    std::optional<std::string> getTipOfTheDay() const;

    void awakeFromNib();
    void loadTip();
    void show();
    bool isShown() const;
    void nextTip(void* sender);
    void previousTip(void* sender);
    void close(void* sender);

    // The controls' actions: "nextTip:", "previousTip:", "close:", "takeShowTipAtStartup:".
    const platform::ActionTable* actionTable() const override;

    void decidePolicyForNewWindowAction(platform::WebView& view, const std::string& url,
                                        platform::PolicyDecisionListener& listener) override;

    // ---- the nib's outlets
    platform::WebView* webView() const { return m_pWebView; }
    platform::Window* window() const { return m_window.get(); }
    platform::Button* startupCheckBox() const { return m_pStartupCheckBox; }
    platform::Button* nextButton() const { return m_pNextButton; }
    platform::Button* previousButton() const { return m_pPreviousButton; }
    void setOutlets(std::unique_ptr<platform::Window> window, platform::WebView* webView,
                    platform::Button* startupCheckBox, platform::Button* nextButton,
                    platform::Button* previousButton);

private:
    static bool answersYes(const TipAnswer& answer);
    // The bound controls read the values again.
    void refreshControls();

    std::unique_ptr<platform::Window> m_window;
    platform::WebView* m_pWebView = nullptr;
    platform::Button* m_pStartupCheckBox = nullptr;
    platform::Button* m_pNextButton = nullptr;
    platform::Button* m_pPreviousButton = nullptr;
    std::shared_ptr<RKTipOfTheDayDelegate> m_delegate;
    bool m_bInitializing = false;
};

// Registers the builder of the nib "TipOfTheDay" (the kit's registration does, RegisterAppKitClasses).
void registerTipOfTheDayNib();

} // namespace appkit
