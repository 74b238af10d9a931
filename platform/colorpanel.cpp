/*
 * Keeps one panel that passes the user's colour on to the attached well, and tells the backend
 * about visibility only when it really changes.
 */
#include "platform/colorpanel.h"

#include <cmath>

#include "platform/backend.h"
#include "platform/colorwell.h"

namespace platform
{

ColorPanel& ColorPanel::shared()
{
    static ColorPanel s_panel;
    return s_panel;
}

void ColorPanel::chooseColor(const PanelColor& color)
{
    m_color = color;
    if (m_pWell != nullptr)
        m_pWell->takeColorFrom(Color::colorWithCalibratedRed(color.red / 255.0, color.green / 255.0,
                                                             color.blue / 255.0, color.alpha / 255.0));
}

void ColorPanel::orderFront()
{
    if (m_bVisible)
        return;
    m_bVisible = true;
    backend().colorPanelVisibilityChanged(true);
}

void ColorPanel::orderOut()
{
    if (!m_bVisible)
        return;
    m_bVisible = false;
    backend().colorPanelVisibilityChanged(false);
}

void ColorPanel::attachWell(ColorWell* well)
{
    if (well == m_pWell)
        return;
    // The new well is in place before the old one is deactivated, so a detachWell call made by the
    // old one no longer matches and leaves the new well attached.
    ColorWell* previous = m_pWell;
    m_pWell = well;
    if (previous != nullptr)
        previous->deactivate();
}

void ColorPanel::detachWell(ColorWell* well)
{
    if (well == m_pWell)
        m_pWell = nullptr;
}

} // namespace platform
