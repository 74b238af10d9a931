/*
 * Builds a small floating window once, in the constructor, and lets long work drive it by hand.
 * show places it, begins a modal session and lists the panel as shown; the work then alternates
 * its own steps with turn, which runs one pass of the session and reports a cancel; close undoes
 * what show did. The session pointer tells whether the panel is up, and the progress itself is
 * kept in the bar.
 */
#include "platform/application/progresspanel.h"

#include <algorithm>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/modalsession.h"
#include "platform/views/platformselectors.h"
#include "platform/views/progressindicator.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// In order of show, the latest last. close removes a panel by its address, so nested panels may
// close in any order.
std::vector<ProgressPanel*>& shownPanels()
{
    static std::vector<ProgressPanel*> panels;
    return panels;
}

constexpr double kWidth = 420.0;
constexpr double kHeight = 112.0;

} // namespace

ProgressPanel::ProgressPanel()
{
    m_window =
        std::make_unique<Panel>(Rect{0.0, 0.0, kWidth, kHeight}, kTitledWindowMask | kUtilityWindowMask);
    m_window->setTitle(u"Progress");
    auto content = std::make_unique<View>(Rect{0.0, 0.0, kWidth, kHeight});
    auto message = std::make_unique<TextField>(Rect{20.0, 76.0, kWidth - 40.0, 20.0});
    message->setEditable(false);
    message->setSelectable(false);
    message->setDrawsBackground(false);
    auto indicator = std::make_unique<ProgressIndicator>(Rect{20.0, 52.0, kWidth - 40.0, 16.0});
    // percentDone answers -1 until setPercentDone gets a value of 0 or more.
    indicator->setIndeterminate(true);
    indicator->setMinValue(0.0);
    indicator->setMaxValue(100.0);
    auto cancel = std::make_unique<Button>(Rect{kWidth - 110.0, 12.0, 90.0, 28.0});
    cancel->setTitle("Cancel");
    cancel->setTarget(this);
    cancel->setAction(selector::kCancel);
    cancel->setKeyEquivalent(String(u"\x1b"));
    // Taken before the moves below, which leave the unique_ptrs null.
    m_pMessage = message.get();
    m_pIndicator = indicator.get();
    m_pCancel = cancel.get();
    content->addSubview(std::move(message));
    content->addSubview(std::move(indicator));
    content->addSubview(std::move(cancel));
    m_window->setContentView(std::move(content));
    m_window->setFloatingPanel(true);
}

ProgressPanel::~ProgressPanel()
{
    // Without this, a panel destroyed while shown would leave its address in shownPanels and its
    // session running. m_window still exists at this point.
    close();
}

void ProgressPanel::setTitle(const String& title)
{
    m_window->setTitle(title);
}

void ProgressPanel::setMessage(const String& message)
{
    m_pMessage->setStringValue(message);
}

const String& ProgressPanel::message() const
{
    return m_pMessage->stringValue();
}

void ProgressPanel::setPercentDone(double percent)
{
    if (percent < 0.0)
    {
        // Asked first, so that a run of negative values starts the animation once.
        if (!m_pIndicator->isIndeterminate())
        {
            m_pIndicator->setIndeterminate(true);
            m_pIndicator->startAnimation(nullptr);
        }
        return;
    }
    if (m_pIndicator->isIndeterminate())
        m_pIndicator->setIndeterminate(false);
    // 40 shows as 40 and 150 as 100; negative values have returned above.
    m_pIndicator->setDoubleValue(std::min(percent, 100.0));
}

double ProgressPanel::percentDone() const
{
    return m_pIndicator->isIndeterminate() ? -1.0 : m_pIndicator->doubleValue();
}

void ProgressPanel::show()
{
    // A second session would overwrite the pointer to the first, which close could then no longer
    // end.
    if (m_pSession != nullptr)
        return;
    // Over the window the user was looking at.
    if (const Window* parent = Window::mainWindow() != nullptr ? Window::mainWindow() : Window::keyWindow())
    {
        // Centred across, with its top a quarter of the parent's height below the parent's top.
        // For a parent at 100, 100 of 1000 by 800, x is 100 + 580 / 2 = 390 and y is 900 - 112 -
        // 200 = 588, which puts the panel's top at 700.
        const Rect over = parent->frame();
        m_window->setFrameOrigin(
            Point{over.x + (over.width - kWidth) / 2.0, over.y + over.height - kHeight - over.height / 4.0});
    }
    else
    {
        m_window->center();
    }
    if (m_pIndicator->isIndeterminate())
        m_pIndicator->startAnimation(nullptr);
    // Noted before the session begins, since the panel may become the key window then.
    const Window* key = Window::keyWindow();
    m_previousKey = key != nullptr ? key->windowNumber() : 0;
    m_pSession = beginModalSession(*m_window);
    shownPanels().push_back(this);
}

bool ProgressPanel::turn()
{
    // Without a session no pass is run, so work may call this whether or not its panel is up.
    if (m_pSession == nullptr)
        return !m_bCancelled;
    // An indeterminate bar moves on as the work does.
    if (m_pIndicator->isAnimating())
        m_pIndicator->setNeedsDisplay(true);
    // A Cancel handled in this pass sets m_bCancelled through cancel, so this same turn already
    // returns false.
    const int code = runModalSession(m_pSession);
    // Closed from the window system: as good as Cancel.
    if (code != kModalResponseContinue)
        m_bCancelled = true;
    return !m_bCancelled;
}

void ProgressPanel::close()
{
    if (m_pSession == nullptr)
        return;
    std::erase(shownPanels(), this);
    endModalSession(m_pSession);
    // From here isShown is false and a second close, such as the destructor's, returns at once.
    m_pSession = nullptr;
    m_pIndicator->stopAnimation(nullptr);
    m_window->orderOut(nullptr);
    // The user goes on where the work began.
    if (Window* previous = m_previousKey != 0 ? Window::windowWithNumber(m_previousKey) : nullptr;
        previous != nullptr && previous->isVisible())
        previous->makeKeyWindow();
    m_previousKey = 0;
}

void ProgressPanel::cancel(void*)
{
    // Notes the wish and leaves the session running: the panel stays up until the work sees the
    // flag and calls close.
    m_bCancelled = true;
    m_pCancel->setEnabled(false);
    setMessage(String(u"Cancelling\u2026"));
}

const ActionTable* ProgressPanel::actionTable() const
{
    // The Cancel button names this panel as target and kCancel as action; this entry ties that
    // selector to the method.
    static const ActionTable table = {
        {selector::kCancel, Action<&ProgressPanel::cancel>},
    };
    return &table;
}

ProgressPanel* shownProgressPanel()
{
    const std::vector<ProgressPanel*>& panels = shownPanels();
    return panels.empty() ? nullptr : panels.back();
}

} // namespace platform
