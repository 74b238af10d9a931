// Push buttons and check boxes.
#pragma once

#include <memory>
#include <string>

#include "platform/views/view.h"

namespace platform
{

class Image;

// A push button: a title or an image, a state, and an action sent to its target (null: along the
// responder chain) when a press is released inside it. A check box is a button of the switch type
// (kSwitchButton): the click toggles its state before the action, and it draws a box and its title.
class Button : public View
{
public:
    using View::View;
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    // 1 on, 0 off, -1 mixed (only while mixed is allowed; otherwise -1 reads as on).
    int state() const { return m_state; }
    void setState(int state);
    // A check box that may show the mixed state. The user never picks mixed: a click on a mixed box
    // turns it on, on turns off, off turns on.
    bool allowsMixedState() const { return m_bAllowsMixedState; }
    void setAllowsMixedState(bool allows);
    // The state a click gives.
    int nextState() const;
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }
    // Appearance words (Cocoa's values), kept for drawing.
    int buttonType() const { return m_buttonType; }
    void setButtonType(int type) { m_buttonType = type; }
    int bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(int style) { m_bezelStyle = style; }
    bool isBordered() const { return m_bBordered; }
    void setBordered(bool bordered) { m_bBordered = bordered; }
    int imagePosition() const { return m_imagePosition; }
    void setImagePosition(int position) { m_imagePosition = position; }
    bool isHighlighted() const { return m_bHighlighted; }
    // A disabled button takes no press.
    bool isEnabled() const { return m_bEnabled; }
    // Drawn again when it changes: a disabled button is greyed.
    void setEnabled(bool enabled);
    // The key that presses the button without a click: "\r" for a sheet's default button, "\x1b"
    // (Escape) for its Cancel. Empty: none.
    const String& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const String& key) { m_keyEquivalent = key; }
    // Acts as a click released inside the button: the state changes as the type says, the action goes.
    // A disabled button does nothing.
    void performClick(void* sender);
    // A key down of exactly the button's key equivalent (no Command, Control or Option; Enter counts
    // as Return) on an enabled button.
    bool matchesKeyEquivalent(const Event& event) const;
    // Clicks the button when the key matches.
    bool performKeyEquivalent(const Event& event) override;

    // Tracking: the press highlights the button, the release inside it sends the action.
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    // The image centred, unscaled.
    void drawRect(Rect dirtyRect) override;

private:
    // A push button without an image: its bezel (when bordered) and its title in the middle.
    void drawPushButton(cairo_t* cr, Rect bounds) const;

    std::string m_title;
    int m_state = 0;
    std::shared_ptr<Image> m_image;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    String m_keyEquivalent;
    int m_buttonType = 7;
    int m_bezelStyle = 1;
    bool m_bBordered = true;
    int m_imagePosition = 0;
    bool m_bAllowsMixedState = false;
    bool m_bHighlighted = false;
    bool m_bTracking = false;
    bool m_bEnabled = true;
};

} // namespace platform

using NSButton = platform::Button;
