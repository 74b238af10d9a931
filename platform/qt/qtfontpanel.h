// The font panel over Qt: a floating tool window that embeds Qt's font chooser. What the user picks
// there goes to the shared font manager as a choice; the font the manager shows is set into it
// without counting as one.
#pragma once

#include <memory>

class QFontDialog;

namespace platform
{

class FontPanelPeer;

void installQtFontPanel();
// The chooser a font panel's peer embeds (tests work it as the user would); null for another peer.
QFontDialog* fontChooserOf(FontPanelPeer* peer);

} // namespace platform
