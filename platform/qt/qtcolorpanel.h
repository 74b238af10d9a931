// The shared colour panel's built-in page over Qt: Qt's colour chooser, embedded in the page's view
// (the panel itself is a window of ours with its picker buttons and accessory view). What the user
// picks there becomes the panel's colour; the panel's colour is set into it without counting as one.
#pragma once

class QColorDialog;

namespace platform
{

class ColorPanelPeer;

void installQtColorPanel();
// The chooser a colour panel's peer embeds (tests work it as the user would); null for another peer
// or before the built-in page first showed.
QColorDialog* colorChooserOf(ColorPanelPeer* peer);

namespace qt
{
// Whether the shared colour panel is on the screen.
bool isColorPanelShown();
} // namespace qt

} // namespace platform
