// Modal alerts and alert sheets. Headless by default: the alert is written to standard error and
// answered by the default button. Answers queued by tests (pushAlertAnswer) are taken first whoever
// presents, so no panel shows for them. A windowing front end installs its own presenter and tells
// the platform how to find and restore the key window.
//
// A program that ends without asking anyone (a termination signal, the display gone) shows no more
// alerts: the one on screen ends as its Cancel would, and a later one answers so at once.
//
// An alert that can lose or overwrite the user's work names its Cancel: Escape and the close button
// of the alert's window answer with it, never with a button that discards or writes over something,
// and the desktop's order places it (and the button that gives work up) where its own dialogs do.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/string.h"

namespace platform
{

// Raw answers of an alert panel.
enum AlertAnswer
{
    AlertDefault = 1,
    AlertAlternate = 0,
    AlertOther = -1,
    AlertError = -2,
    // Queued by tests only: the user pressed Escape or the alert window's close button. The alert
    // answers with its Cancel (alertCancelAnswer); one without a Cancel takes no notice of it, as the
    // dialog does, and the next queued answer (or the default) answers it.
    AlertEscape = -3,
};

struct AlertRequest
{
    // The alert's statement or question, whole (the title bar of its window names the program). Empty
    // or the program's own name: the message stands alone.
    String title;
    String message;         // shown as it stands, never read as a format
    String defaultButton;   // empty: the panel's own "OK"
    String alternateButton; // empty: no button
    String otherButton;     // empty: no button
    // The answer (AlertDefault, AlertAlternate or AlertOther) of the button that keeps everything as it
    // was. AlertError: none named, and the alternate button serves (a lone default button without one).
    int cancelAnswer = AlertError;
    // The answer of the button that gives work up (Don't Save, Discard); AlertError: none.
    int destructiveAnswer = AlertError;
};

// The answer Escape and the alert window's close button give: its Cancel's; AlertError when it has none.
int alertCancelAnswer(const AlertRequest& request);

class Window;

class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert and answers when the user has chosen.
    virtual int run(const AlertRequest& request) = 0;
    // Shows the alert attached to the window (null: on its own) and returns at once; the completion
    // hears the answer later, from the run loop. By default the modal alert, answered when idle.
    virtual void beginSheet(Window* window, const AlertRequest& request, std::function<void(int)> completion);
};

// Runs the modal alert and answers AlertDefault, AlertAlternate, AlertOther (or AlertError).
// The window that was key before the alert is key again afterwards.
int runAlert(const AlertRequest& request);
// The alert as a sheet on the window: returns at once; the completion hears the answer from the run
// loop (in any mode), never from within this call.
void runAlertSheet(Window* window, const AlertRequest& request, std::function<void(int)> completion);

// Replaces the presenter (null: the headless one) and answers the previous, for tests to put back.
std::unique_ptr<AlertPresenter> setAlertPresenter(std::unique_ptr<AlertPresenter> presenter);

// The queue of answers taken before any presenter (AlertDefault, AlertAlternate, AlertOther, AlertError,
// or AlertEscape).
void pushAlertAnswer(int answer);
void clearAlertAnswers();
// Whether an answer waits in the queue (panels of their own presenters take it as an alert's first).
bool hasQueuedAlertAnswer();
// The last alert shown, and how many were shown since the start (tests read these).
const AlertRequest& lastAlert();
int alertCount();

// The key window as the windowing layer sees it; unset hooks mean there are no windows.
struct KeyWindowHooks
{
    std::function<void*()> current;
    std::function<void(void*)> makeKey;
};
void setKeyWindowHooks(KeyWindowHooks hooks);

} // namespace platform
