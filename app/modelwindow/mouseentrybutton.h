// A button that tells its delegate when the pointer enters or leaves it, so a panel can react to
// hovering. The delegate may answer "button:mouseHasEntered:" and "button:mouseHasExited:"; an
// event it does not answer gets the plain button's handling.
#pragma once

#include "platform/views/button.h"
#include "platform/views/view.h"

class MouseEntryButton : public NSButton
{
public:
    using NSButton::NSButton;

    // Tracks the whole button, the pointer assumed outside.
    void awakeFromNib() override;
    void mouseEntered(const NSEvent& event) override;
    void mouseExited(const NSEvent& event) override;

    platform::Object* delegate = nullptr;
};
