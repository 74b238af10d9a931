// The note that new faces went onto a hidden layer, with its "don't show again" box: the box's state
// is kept as the preference "ShowMergeHiddenLayerMsg" of "Preferences".
#pragma once

#include <memory>

#include "platform/application/document.h"
#include "platform/views/button.h"
#include "platform/views/view.h"

namespace platform
{
class Window;
} // namespace platform

class WarnHiddenLayerMerge : public platform::WindowController, public platform::Object
{
public:
    // Registers the nib "WarnHiddenLayerMerge"; done as the program starts.
    static void registerNib();
    // Made from the nib.
    WarnHiddenLayerMerge();
    ~WarnHiddenLayerMerge() override;

    platform::Window* window() const { return m_window.get(); }
    platform::Button* checkBox() const { return m_pCheckBox; }
    // Checked when the sender's state is on (no sender: unchecked); the preference is the opposite.
    void dontShowAgain(const platform::Button* sender);
    const platform::ActionTable* actionTable() const override;

    // The nib's outlets: the window takes its views.
    void setOutlets(std::unique_ptr<platform::Window> window, platform::Button* checkBox);

private:
    std::unique_ptr<platform::Window> m_window;
    platform::Button* m_pCheckBox = nullptr;
};
