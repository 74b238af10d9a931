// Modal alerts. Headless by default: the alert is written to standard error and answered from
// a queue that tests fill, else by the default button. A windowing front end installs its own
// presenter and tells the platform how to find and restore the key window.
#pragma once

#include <functional>
#include <memory>

#include "platform/string.h"

namespace platform {

// Raw answers of an alert panel.
enum AlertAnswer { AlertDefault = 1, AlertAlternate = 0, AlertOther = -1, AlertError = -2 };

struct AlertRequest {
    String title;
    String message; // shown as it stands, never read as a format
    String defaultButton; // empty: the panel's own "OK"
    String alternateButton; // empty: no button
    String otherButton; // empty: no button
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual int run(const AlertRequest& request) = 0;
};

// Runs the modal alert and answers AlertDefault, AlertAlternate, AlertOther (or AlertError).
// The window that was key before the alert is key again afterwards.
int runAlert(const AlertRequest& request);

// Replaces the presenter; null restores the headless one.
void setAlertPresenter(std::unique_ptr<AlertPresenter> presenter);

// The headless presenter's queue of answers (AlertDefault, AlertAlternate, AlertOther, or AlertError).
void pushAlertAnswer(int answer);
void clearAlertAnswers();
// The last alert shown, and how many were shown since the start (tests read these).
const AlertRequest& lastAlert();
int alertCount();

// The key window as the windowing layer sees it; unset hooks mean there are no windows.
struct KeyWindowHooks {
    std::function<void*()> current;
    std::function<void(void*)> makeKey;
};
void setKeyWindowHooks(KeyWindowHooks hooks);

} // namespace platform
