// A plain colour well: shows a colour; a click activates it, which brings up the shared colour panel
// showing the well's colour. While active, a colour chosen in the panel becomes the well's and the well
// sends its action to its target (null: along the responder chain). One well is active at a time.
// Drawn with cairo like every plain view.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/colors/colors.h"
#include "platform/views/view.h"

namespace platform
{

class ColorWell : public View
{
public:
    using View::View;
    // Leaves the colour panel when active.
    ~ColorWell() override;

    const ColorRef& color() const { return m_color; }
    // No action.
    void setColor(const ColorRef& color);

    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }

    // A disabled well takes no click and is deactivated.
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);
    bool isBordered() const { return m_bBordered; }
    void setBordered(bool bordered) { m_bBordered = bordered; }

    bool isActive() const { return m_bActive; }
    // Becomes the colour panel's well (any other active well deactivates), puts its colour into the
    // panel and brings the panel up.
    virtual void activate(bool exclusive);
    virtual void deactivate();
    // The colour panel's colour arrived: take it and send the action.
    void takeColorFrom(const ColorRef& color);

    // A click toggles activation.
    void mouseDown(const Event& event) override;
    void mouseUp(const Event& event) override;
    void drawRect(Rect dirtyRect) override;

private:
    ColorRef m_color = Color::colorWithCalibratedWhite(1.0, 1.0);
    Responder* m_pTarget = nullptr;
    std::string m_action;
    bool m_bEnabled = true;
    bool m_bBordered = true;
    bool m_bActive = false;
    bool m_bTracking = false;
};

// Every colour well the program makes comes from here, so that each is the application's well class
// once the application has installed its maker at start-up (null: the plain well).
using ColorWellFactory = std::function<std::unique_ptr<ColorWell>(Rect frame)>;
void setColorWellFactory(ColorWellFactory factory);
std::unique_ptr<ColorWell> makeColorWell(Rect frame);

} // namespace platform

using NSColorWell = platform::ColorWell;
