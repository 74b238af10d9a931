// The one shared window that shows a title and a long text (the message log and other reports). The
// shared controller is made on first use and lives until its window closes; the next use makes a
// fresh one, whose window comes back at the frame saved under "TextViewerPanel".
#pragma once

#include <memory>

#include "platform/application/document.h"
#include "platform/base/string.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{
class TextView;
}

namespace appkit
{

class TextViewer : public platform::Object, public platform::WindowController, public platform::WindowDelegate
{
public:
    // The shared controller; made (its window not yet loaded) when there is none.
    static TextViewer& sharedInstance();
    // The shared controller, or null while there is none.
    static TextViewer* currentInstance();

    // Loads the window from the nib "TextViewerPanel" the first time it is asked for; null when the
    // nib cannot be loaded.
    platform::Window* window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    const std::string& windowFrameAutosaveName() const { return m_autosaveName; }
    bool shouldCascadeWindows() const { return m_bCascades; }

    void awakeFromNib();
    // The window's title (loading the window); nothing without a window.
    void setTitle(const platform::String& title);
    // The whole text of the text view; nothing before the window is loaded.
    void setString(const platform::String& text);
    void showWindow(void* sender);

    // The window closing lets go of the shared controller: it goes once the current event is done.
    void windowWillClose(platform::Window& window) override;
    platform::Responder* delegateResponder() override { return this; }

    // ---- the nib's outlets
    platform::TextView* textView() const { return m_pTextView; }
    void setOutlets(std::unique_ptr<platform::Window> window, platform::TextView* textView);

private:
    TextViewer() = default;

    std::unique_ptr<platform::Window> m_window;
    platform::TextView* m_pTextView = nullptr;
    std::string m_autosaveName;
    bool m_bCascades = true;
};

// Shows the text in the shared viewer: the controller, its title, its text, then the window. With a
// display the application's host shows the message log and other reports this way.
void ShowTextInViewer(const platform::String& title, const platform::String& text);

// Registers the builder of the nib "TextViewerPanel" (the kit's registration does, RegisterAppKitClasses).
void registerTextViewerNib();

} // namespace appkit
