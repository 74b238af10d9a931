/*
 * Puts a button-less QFontDialog into a tool window and joins it to a FontManager in both
 * directions. A pick in the chooser comes in through currentFontChanged and goes on to chooseFont,
 * while a font from the manager goes through showFont into the chooser. Both ways meet at
 * m_bShowing, which stops a font just shown from returning as a choice. Peers are made by the
 * factory that installQtFontPanel registers.
 */
#include "platform/qt/qtfontpanel.h"

#include <QFontDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/qt/qtpeers.h"
#include "platform/text/fontpanel.h"

namespace platform
{

namespace
{

class QtFontPanelPeer : public FontPanelPeer
{
public:
    explicit QtFontPanelPeer(FontManager& manager) : m_manager(manager)
    {
        m_window = new QWidget(nullptr, Qt::Tool);
        m_window->setWindowTitle(QStringLiteral("Fonts"));
        // Showing the panel leaves the keyboard with the window the user is working in.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_chooser = new QFontDialog(m_window);
        // Embedded: a plain widget of the panel, changes applied as they are picked.
        m_chooser->setWindowFlags(Qt::Widget);
        // A native dialog would be a window of its own and could not sit in the layout.
        m_chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        layout->addWidget(m_chooser);
        // A dialog starts hidden even as a child: shown, it shows with the panel.
        m_chooser->setVisible(true);
        QObject::connect(m_chooser, &QFontDialog::currentFontChanged,
                         [this](const QFont& font)
                         {
                             if (m_bShowing)
                                 return;
                             qt::EventScope scope;
                             m_manager.chooseFont(font.family().toStdString(), font.bold(), font.italic(),
                                                  font.pointSizeF());
                         });
    }
    ~QtFontPanelPeer() override
    {
        // The chooser is the window's child and goes with it; the pointer is null if Qt has
        // already deleted the window.
        if (m_window != nullptr)
            qt::disposeWidget(m_window);
    }

    void setVisible(bool visible) override
    {
        if (m_window == nullptr)
            return;
        m_window->setVisible(visible);
        if (visible)
            qt::keepAboveMainWindow(m_window);
    }
    void showFont(const Font* font) override
    {
        if (m_chooser == nullptr || font == nullptr)
            return;
        QFont shown(QString::fromStdString(font->family));
        // Qt takes only point sizes above zero, so a size of 0 or less shows as 12.
        shown.setPointSizeF(font->size > 0.0 ? font->size : 12.0);
        shown.setBold(font->bold);
        shown.setItalic(font->italic);
        m_bShowing = true;
        // setCurrentFont emits currentFontChanged before it returns, so the flag has to be up
        // around exactly this call.
        m_chooser->setCurrentFont(shown);
        m_bShowing = false;
    }
    QFontDialog* chooser() const { return m_chooser; }

private:
    FontManager& m_manager;
    QPointer<QWidget> m_window;
    QPointer<QFontDialog> m_chooser;
    // Set while the manager's font goes in: that is no choice of the user's.
    bool m_bShowing = false;
};

} // namespace

void installQtFontPanel()
{
    FontManager::setPeerFactory([](FontManager& manager)
                                { return std::make_unique<QtFontPanelPeer>(manager); });
}

QFontDialog* fontChooserOf(FontPanelPeer* peer)
{
    auto* qtPeer = dynamic_cast<QtFontPanelPeer*>(peer);
    // A null peer fails the cast too and gives null.
    return qtPeer != nullptr ? qtPeer->chooser() : nullptr;
}

} // namespace platform
