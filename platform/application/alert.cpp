/*
 * Answers modal alerts and sheets by one order of precedence: a program ending without asking gets
 * the alert's Cancel, then a queued answer is used, then the installed presenter, and last the
 * default button. Modal alerts return the answer, while sheets return at once and deliver it
 * through the main run loop or the presenter's own sheet. Both record and count the request before
 * deciding, in one shared state object.
 */
#include "platform/application/alert.h"

#include <cstdio>
#include <deque>

#include "platform/application/application.h"
#include "platform/base/pathtext.h"
#include "platform/base/runloop.h"

namespace platform
{

namespace
{

struct AlertState
{
    std::deque<int> answers;
    AlertRequest last;
    int count = 0;
    std::unique_ptr<AlertPresenter> presenter;
    KeyWindowHooks keyWindow;
};

AlertState& alertState()
{
    static AlertState s;
    return s;
}

void LogAlert(const AlertRequest& r)
{
    std::string buttons = (r.defaultButton.empty() ? std::string("OK") : r.defaultButton.utf8());
    if (!r.alternateButton.empty())
        buttons += " / " + r.alternateButton.utf8();
    if (!r.otherButton.empty())
        buttons += " / " + r.otherButton.utf8();
    std::fprintf(stderr, "[alert] %s: %s [%s]\n", shownString(r.title).utf8().c_str(),
                 shownString(r.message).utf8().c_str(), buttons.c_str());
}

// The default button is always there, because an empty label is shown as OK.
bool HasButton(const AlertRequest& request, int answer)
{
    switch (answer)
    {
    case AlertDefault:
        return true;
    case AlertAlternate:
        return !request.alternateButton.empty();
    case AlertOther:
        return !request.otherButton.empty();
    default:
        return false;
    }
}

// A queued answer, when there is one: the alert is then only logged. An Escape the alert has no
// Cancel for is passed over, as the dialog passes over the key.
bool TakeQueuedAnswer(const AlertRequest& request, int& answer)
{
    // Each pass removes an entry, so the loop ends. Take Escape then AlertOther queued for an
    // alert with a default and an other button and no named Cancel: Escape finds AlertError and is
    // dropped, and AlertOther is the answer. When false is returned, answer may hold AlertError
    // and means nothing.
    auto& answers = alertState().answers;
    while (!answers.empty())
    {
        const int queued = answers.front();
        answers.pop_front();
        if (queued == AlertEscape)
        {
            answer = alertCancelAnswer(request);
            if (answer == AlertError)
                continue;
        }
        else
            answer = queued;
        LogAlert(request);
        return true;
    }
    return false;
}

// The presenter installed now, or the headless answer. A program that ends without asking answers
// with the alert's Cancel (a lone button's own answer; AlertError, no choice, for one with choices
// but no Cancel): what the user has stays as it is.
int PresentAlert(const AlertRequest& request)
{
    int answer = AlertDefault;
    // Tested before the queue, so queued answers stay in place while the program ends.
    if (Application::shared().isEndingWithoutAsking())
    {
        LogAlert(request);
        return alertCancelAnswer(request);
    }
    if (TakeQueuedAnswer(request, answer))
        return answer;
    if (alertState().presenter)
        return alertState().presenter->run(request);
    LogAlert(request);
    return AlertDefault;
}

void AnswerWhenIdle(std::function<void(int)> completion, int answer)
{
    if (!completion)
        return;
    RunLoop::main().performWhenIdle([completion = std::move(completion), answer] { completion(answer); },
                                    kCommonRunLoopModes);
}

} // namespace

int alertCancelAnswer(const AlertRequest& request)
{
    // A named Cancel whose button is missing gives AlertError, without falling back on the
    // alternate button.
    if (request.cancelAnswer != AlertError)
        return HasButton(request, request.cancelAnswer) ? request.cancelAnswer : AlertError;
    if (!request.alternateButton.empty())
        return AlertAlternate;
    // A lone default button is its own Cancel; a default and an other button without an alternate
    // leave none.
    return request.otherButton.empty() ? AlertDefault : AlertError;
}

void AlertPresenter::beginSheet(Window* window, const AlertRequest& request,
                                std::function<void(int)> completion)
{
    // The presenter of the moment runs it: this one may have been replaced by then.
    RunLoop::main().performWhenIdle(
        [request, completion = std::move(completion)]
        {
            // PresentAlert and not runAlert, which would record and count the sheet a second time.
            // It goes through the whole order again, so an answer queued in the meantime is used.
            const int answer = PresentAlert(request);
            if (completion)
                completion(answer);
        },
        kCommonRunLoopModes);
}

int runAlert(const AlertRequest& request)
{
    AlertState& s = alertState();
    // Read before presenting, as the alert's own window may become key; null skips the restoring.
    void* keyWindow = s.keyWindow.current ? s.keyWindow.current() : nullptr;
    s.last = request;
    ++s.count;
    const int answer = PresentAlert(request);
    if (keyWindow && s.keyWindow.makeKey)
        s.keyWindow.makeKey(keyWindow);
    return answer;
}

void runAlertSheet(Window* window, const AlertRequest& request, std::function<void(int)> completion)
{
    AlertState& s = alertState();
    s.last = request;
    ++s.count;
    int answer = AlertDefault;
    // The same order as PresentAlert, but each branch hands the completion on once instead of
    // calling it here, so the caller's own work can finish first.
    if (Application::shared().isEndingWithoutAsking())
    {
        LogAlert(request);
        AnswerWhenIdle(std::move(completion), alertCancelAnswer(request));
        return;
    }
    if (TakeQueuedAnswer(request, answer))
    {
        AnswerWhenIdle(std::move(completion), answer);
        return;
    }
    if (s.presenter)
    {
        s.presenter->beginSheet(window, request, std::move(completion));
        return;
    }
    LogAlert(request);
    AnswerWhenIdle(std::move(completion), AlertDefault);
}

std::unique_ptr<AlertPresenter> setAlertPresenter(std::unique_ptr<AlertPresenter> presenter)
{
    // After the swap the parameter holds the previous presenter, which passes to the caller;
    // ignoring the result destroys it.
    std::swap(alertState().presenter, presenter);
    return presenter;
}

void pushAlertAnswer(int answer)
{
    alertState().answers.push_back(answer);
}

void clearAlertAnswers()
{
    alertState().answers.clear();
}

bool hasQueuedAlertAnswer()
{
    return !alertState().answers.empty();
}

const AlertRequest& lastAlert()
{
    return alertState().last;
}

int alertCount()
{
    return alertState().count;
}

void setKeyWindowHooks(KeyWindowHooks hooks)
{
    alertState().keyWindow = std::move(hooks);
}

} // namespace platform
