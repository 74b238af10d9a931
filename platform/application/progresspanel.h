// The panel long work shows while the user waits for it (a print that takes a while): a message, a
// progress bar and a Cancel button. While it is up it runs a modal session that the work turns a pass
// at a time, so the windows go on drawing and the panel hears its Cancel (or Escape) while the work
// goes on; other windows take no input meanwhile. The work asks isCancelled and stops.
#pragma once

#include <memory>

#include "platform/base/string.h"
#include "platform/views/responder.h"

namespace platform
{

class Button;
class Panel;
class ProgressIndicator;
class TextField;
struct ModalSession;

class ProgressPanel : public Responder
{
public:
    ProgressPanel();
    ~ProgressPanel() override;
    ProgressPanel(const ProgressPanel&) = delete;
    ProgressPanel& operator=(const ProgressPanel&) = delete;

    void setTitle(const String& title);
    void setMessage(const String& message);
    const String& message() const;
    // 0..100; a negative value: indeterminate (the bar animates on each turn).
    void setPercentDone(double percent);
    double percentDone() const;

    // Shows the panel over the window in front and begins its modal session; nothing when shown.
    void show();
    bool isShown() const { return m_pSession != nullptr; }
    // One turn of the run loop in the panel's session (what is due, without waiting); false once the
    // user cancelled.
    bool turn();
    // Ends the session and takes the panel off the screen.
    void close();

    bool isCancelled() const { return m_bCancelled; }
    // The Cancel button's action (and Escape's).
    void cancel(void* sender);
    const ActionTable* actionTable() const override;

    // The panel and its parts (tests look at them).
    Panel* window() const { return m_window.get(); }
    ProgressIndicator* indicator() const { return m_pIndicator; }
    TextField* messageField() const { return m_pMessage; }
    Button* cancelButton() const { return m_pCancel; }

private:
    std::unique_ptr<Panel> m_window;
    ProgressIndicator* m_pIndicator = nullptr;
    TextField* m_pMessage = nullptr;
    Button* m_pCancel = nullptr;
    ModalSession* m_pSession = nullptr;
    // The window that was key before the panel, by number (it may go meanwhile); 0 for none.
    int m_previousKey = 0;
    bool m_bCancelled = false;
};

// The progress panel up now, the innermost when several are; null when none is (tests find it so).
ProgressPanel* shownProgressPanel();

} // namespace platform
