// The shared font panel and its font manager. The panel shows the font of the selection; when the user
// picks a family, a style or a size there, what changed from the font shown becomes the pending change
// and "changeFont:" goes along the responder chain (the key window's, then the main window's) with
// the manager as its sender. The receiver converts each of its fonts with convertFont, which applies
// only the parts the user changed, and reads their traits with traitsOfFont. With a display the
// panel's peer is a window that embeds Qt's font chooser; headless, tests choose through chooseFont.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/text/fonts.h"

namespace platform
{

// Traits of the font manager's trait mask.
enum : unsigned
{
    kItalicFontMask = 1,
    kBoldFontMask = 2,
};

// The parts of a font the user changed and that are still to be applied; those not set stay.
struct FontChange
{
    std::optional<std::string> family;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<double> size;
    bool isEmpty() const { return !family && !bold && !italic && !size; }
};

class FontManager;

// What shows the panel on the display.
class FontPanelPeer
{
public:
    virtual ~FontPanelPeer() = default;
    virtual void setVisible(bool visible) = 0;
    // The font the panel shows now (null: none).
    virtual void showFont(const Font* font) = 0;
};
using FontPanelPeerFactory = std::function<std::unique_ptr<FontPanelPeer>(FontManager& manager)>;

class FontManager
{
public:
    static FontManager& shared();

    // ---- the panel
    bool isPanelVisible() const { return m_bVisible; }
    void orderFrontFontPanel();
    void orderOutFontPanel();
    // The font of the selection, shown in the panel; null when the selection has none.
    const std::shared_ptr<const Font>& selectedFont() const { return m_selected; }
    void setSelectedFont(std::shared_ptr<const Font> font);

    // ---- a change
    const FontChange& pendingChange() const { return m_pending; }
    // The change the next "changeFont:" carries, as the panel sets it (an empty one: none).
    void setPendingChange(const FontChange& change) { m_pending = change; }
    // The user picked a font in the panel: the parts that differ from the font shown (all of them
    // when none is shown) become the pending change, "changeFont:" is sent, and the change is
    // forgotten. Nothing is sent when nothing changed. Answers whether a receiver took it.
    bool chooseFont(const std::string& family, bool bold, bool italic, double size);
    // The font with the pending change; the same font when the change leaves it as it is.
    std::shared_ptr<const Font> convertFont(const std::shared_ptr<const Font>& font) const;
    unsigned traitsOfFont(const Font& font) const;

    // ---- the display's panel: a factory installed by the display backend (null: none); the peer is
    // made as the panel first shows and dropped when the factory changes.
    static void setPeerFactory(FontPanelPeerFactory factory);
    FontPanelPeer* peer() const { return m_peer.get(); }

    // Back to a new process's panel (tests).
    void reset();

private:
    FontManager() = default;
    bool sendChangeFont();

    std::shared_ptr<const Font> m_selected;
    FontChange m_pending;
    bool m_bVisible = false;
    std::unique_ptr<FontPanelPeer> m_peer;
};

} // namespace platform

using NSFontManager = platform::FontManager;
