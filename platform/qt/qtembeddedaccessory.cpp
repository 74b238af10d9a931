#include "platform/qt/qtembeddedaccessory.h"

#include <QWidget>

#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

EmbeddedAccessory::EmbeddedAccessory(View* accessory, QWidget* holder) : m_pAccessory(accessory)
{
    if (accessory == nullptr || holder == nullptr || accessory->superview() != nullptr)
        return;
    const Rect frame = accessory->frame();
    m_host = std::make_unique<Window>(Rect{0, 0, frame.width, frame.height}, kBorderlessWindowMask);
    m_oldOrigin = frame.origin();
    m_host->contentView()->addSubview(accessory);
    accessory->setFrameOrigin({0, 0});
    m_host->orderFront(nullptr);
    m_content = qt::widgetOfWindowPeer(m_host->peer());
    if (m_content == nullptr)
        return;
    m_oldParent = m_content->parentWidget();
    holder->setFixedSize(static_cast<int>(frame.width), static_cast<int>(frame.height));
    m_content->setParent(holder);
    m_content->move(0, 0);
    m_content->show();
    // The window stays ordered in for the platform (its views draw and take input); only its emptied
    // frame is hidden.
    if (m_oldParent != nullptr)
        m_oldParent->hide();
}

EmbeddedAccessory::~EmbeddedAccessory()
{
    if (m_content != nullptr)
    {
        m_content->hide();
        m_content->setParent(m_oldParent);
    }
    if (m_host == nullptr)
        return;
    m_host->orderOut(nullptr);
    m_pAccessory->removeFromSuperview();
    m_pAccessory->setFrameOrigin(m_oldOrigin);
}

} // namespace platform
