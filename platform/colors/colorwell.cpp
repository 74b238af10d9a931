/*
 * Links each well with the shared colour panel in both directions: activate() attaches the well
 * and gives the panel its colour, while takeColorFrom() stores a colour coming back and then sends
 * the action. A press and release inside the well toggle between activate() and deactivate(). A
 * replaceable factory decides which class makeColorWell() builds.
 */
#include "platform/colors/colorwell.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/colors/colorpanel.h"

namespace platform
{

namespace
{
ColorWellFactory& WellFactory()
{
    // Built on first use, so a factory can be installed even during another file's static
    // initialisation.
    static ColorWellFactory s_factory;
    return s_factory;
}
} // namespace

void setColorWellFactory(ColorWellFactory factory)
{
    WellFactory() = std::move(factory);
}

std::unique_ptr<ColorWell> makeColorWell(Rect frame)
{
    // With no factory, or one that returns null, the plain well below is made, so callers get a
    // well either way.
    if (const ColorWellFactory& factory = WellFactory())
        if (std::unique_ptr<ColorWell> well = factory(frame))
            return well;
    return std::make_unique<ColorWell>(frame);
}

ColorWell::~ColorWell()
{
    // activate() gave the panel a raw pointer to this well, so it has to be detached before its
    // memory goes.
    if (ColorPanel::sharedColorPanelExists())
        ColorPanel::shared().detachWell(this);
}

void ColorWell::setColor(const ColorRef& color)
{
    m_color = color;
    setNeedsDisplay(true);
}

void ColorWell::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (!enabled)
        deactivate();
    // Still needed after deactivate(), which returns early for an inactive well although its
    // swatch must now dim.
    setNeedsDisplay(true);
}

void ColorWell::activate(bool exclusive)
{
    // One well at a time takes the panel's colours, exclusive or not.
    if (!m_bEnabled)
        return;
    m_bActive = true;
    ColorPanel& panel = ColorPanel::shared();
    panel.attachWell(this);
    // The panel shows the well's colour; the well, holding it, sends no action for it.
    panel.setColor(m_color != nullptr ? m_color : Color::whiteColor());
    panel.orderFront(nullptr);
    setNeedsDisplay(true);
}

void ColorWell::deactivate()
{
    if (!m_bActive)
        return;
    // Cleared before the panel is called, so a nested deactivate() stops at the check above.
    m_bActive = false;
    if (ColorPanel::sharedColorPanelExists())
        ColorPanel::shared().detachWell(this);
    setNeedsDisplay(true);
}

void ColorWell::takeColorFrom(const ColorRef& color)
{
    // Stored before the action goes out, so a target that asks for color() gets the new one.
    setColor(color);
    if (!m_action.empty())
        sendAction(m_action, m_pTarget, this);
}

void ColorWell::mouseDown(const Event& event)
{
    m_bTracking = m_bEnabled;
}

void ColorWell::mouseUp(const Event& event)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    // Releasing outside the well cancels the click.
    if (!bounds().contains(convertPointFromView(event.locationInWindow(), nullptr)))
        return;
    if (m_bActive)
        deactivate();
    else
        activate(true);
}

void ColorWell::drawRect(Rect)
{
    cairo_t* cr = drawingContext();
    if (cr == nullptr)
        return;
    const Rect b = bounds();
    cairo_save(cr);
    const double inset = m_bBordered ? 4.0 : 0.0;
    if (m_bBordered)
    {
        cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.width - 1.0, b.height - 1.0);
        cairo_set_source_rgb(cr, m_bActive ? 0.55 : 0.9, m_bActive ? 0.55 : 0.9, m_bActive ? 0.6 : 0.9);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    // Without a colour, or with one that has no RGB form such as a pattern, only the border is
    // drawn.
    const ColorRef rgb = m_color ? m_color->colorUsingCalibratedRGB() : nullptr;
    if (rgb)
    {
        cairo_rectangle(cr, b.x + inset, b.y + inset, std::max(b.width - 2.0 * inset, 0.0),
                        std::max(b.height - 2.0 * inset, 0.0));
        // Disabled wells halve each component but keep alpha: red 0.8 is painted as 0.4.
        const double grey = m_bEnabled ? 1.0 : 0.5;
        cairo_set_source_rgba(cr, rgb->redComponent() * grey, rgb->greenComponent() * grey,
                              rgb->blueComponent() * grey, rgb->alphaComponent());
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace platform
