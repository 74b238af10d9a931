#include "platform/text/fontpanel.h"

#include "platform/views/platformselectors.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

FontPanelPeerFactory& peerFactory()
{
    static FontPanelPeerFactory s_factory;
    return s_factory;
}

} // namespace

FontManager& FontManager::shared()
{
    static FontManager s_manager;
    return s_manager;
}

void FontManager::orderFrontFontPanel()
{
    m_bVisible = true;
    if (!m_peer && peerFactory())
        m_peer = peerFactory()(*this);
    if (m_peer)
    {
        m_peer->showFont(m_selected.get());
        m_peer->setVisible(true);
    }
}

void FontManager::orderOutFontPanel()
{
    m_bVisible = false;
    if (m_peer)
        m_peer->setVisible(false);
}

void FontManager::setSelectedFont(std::shared_ptr<const Font> font)
{
    m_selected = std::move(font);
    if (m_peer)
        m_peer->showFont(m_selected.get());
}

bool FontManager::chooseFont(const std::string& family, bool bold, bool italic, double size)
{
    FontChange change;
    const Font* shown = m_selected.get();
    if (shown == nullptr || shown->family != family)
        change.family = family;
    if (shown == nullptr || shown->bold != bold)
        change.bold = bold;
    if (shown == nullptr || shown->italic != italic)
        change.italic = italic;
    if (shown == nullptr || shown->size != size)
        change.size = size;
    if (change.isEmpty())
        return false;
    m_pending = change;
    const bool taken = sendChangeFont();
    m_pending = {};
    // The panel goes on showing what the user picked.
    m_selected = FindFont(family, bold, italic, size);
    return taken;
}

bool FontManager::sendChangeFont()
{
    if (sendAction(selector::kChangeFont, nullptr, this))
        return true;
    // The font panel may be key: the main window's chain is asked next.
    Window* main = Window::mainWindow();
    if (main == nullptr || main == Window::keyWindow())
        return false;
    Responder* start = main->firstResponder() != nullptr ? main->firstResponder() : main;
    return start->tryToPerform(selector::kChangeFont, this);
}

std::shared_ptr<const Font> FontManager::convertFont(const std::shared_ptr<const Font>& font) const
{
    if (!font || m_pending.isEmpty())
        return font;
    const std::string family = m_pending.family.value_or(font->family);
    const bool bold = m_pending.bold.value_or(font->bold);
    const bool italic = m_pending.italic.value_or(font->italic);
    const double size = m_pending.size.value_or(font->size);
    if (family == font->family && bold == font->bold && italic == font->italic && size == font->size)
        return font;
    return FindFont(family, bold, italic, size);
}

unsigned FontManager::traitsOfFont(const Font& font) const
{
    return (font.bold ? kBoldFontMask : 0u) | (font.italic ? kItalicFontMask : 0u);
}

void FontManager::setPeerFactory(FontPanelPeerFactory factory)
{
    shared().m_peer.reset();
    peerFactory() = std::move(factory);
    if (shared().m_bVisible)
        shared().orderFrontFontPanel();
}

void FontManager::reset()
{
    m_peer.reset();
    m_selected.reset();
    m_pending = {};
    m_bVisible = false;
}

} // namespace platform
