/*
 * Runs modal alerts through the installed presenter or, without one, logs them to standard error
 * and takes a queued answer. Each alert is recorded and counted before it is presented, and the
 * window that was key is made key again after it. The functions share one state object, created on
 * first use.
 */
#include "platform/alert.h"

#include <cstdio>
#include <deque>

namespace platform {

namespace {

struct AlertState {
    std::deque<int> answers;
    AlertRequest last;
    int count = 0;
    std::unique_ptr<AlertPresenter> presenter;
    KeyWindowHooks keyWindow;
};

AlertState& state()
{
    static AlertState s;
    return s;
}

class HeadlessPresenter : public AlertPresenter {
public:
    int run(const AlertRequest& r) override
    {
        std::string buttons = (r.defaultButton.empty() ? std::string("OK") : r.defaultButton.utf8());
        if (!r.alternateButton.empty())
            buttons += " / " + r.alternateButton.utf8();
        if (!r.otherButton.empty())
            buttons += " / " + r.otherButton.utf8();
        std::fprintf(stderr, "[alert] %s: %s [%s]\n", r.title.utf8().c_str(), r.message.utf8().c_str(),
                     buttons.c_str());
        auto& answers = state().answers;
        // The queue is read only here, so runAlert itself leaves it untouched while a presenter is
        // installed.
        if (answers.empty())
            return AlertDefault;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace

int runAlert(const AlertRequest& request)
{
    AlertState& s = state();
    // Asked before the presenter runs, since the alert's window may become key; null, from a
    // missing hook or no key window, skips the restoring below.
    void* keyWindow = s.keyWindow.current ? s.keyWindow.current() : nullptr;
    s.last = request;
    ++s.count;
    int answer;
    if (s.presenter) {
        answer = s.presenter->run(request);
    } else {
        HeadlessPresenter headless;
        answer = headless.run(request);
    }
    if (keyWindow && s.keyWindow.makeKey)
        s.keyWindow.makeKey(keyWindow);
    return answer;
}

void setAlertPresenter(std::unique_ptr<AlertPresenter> presenter) { state().presenter = std::move(presenter); }

void pushAlertAnswer(int answer) { state().answers.push_back(answer); }

void clearAlertAnswers() { state().answers.clear(); }

const AlertRequest& lastAlert() { return state().last; }

int alertCount() { return state().count; }

void setKeyWindowHooks(KeyWindowHooks hooks) { state().keyWindow = std::move(hooks); }

} // namespace platform
