#include "platform/qt/qtembeddedaccessory.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

// The holder's first child: a dialog deleted before its answer (its window closed under it as the program
// ended) deletes its children in order, and this one gives the host window's content back before the
// holder's deletion reaches it, so that the host window never keeps a widget that is gone.
class ContentReturner : public QObject
{
public:
    ContentReturner(QWidget* holder, QWidget* content, QWidget* home)
        : QObject(holder), m_content(content), m_home(home)
    {
    }
    ~ContentReturner() override
    {
        if (m_content != nullptr && m_content->parent() == parent())
        {
            m_content->hide();
            m_content->setParent(m_home);
        }
    }

private:
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_home;
};

} // namespace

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
    // The dialog answers Escape as it does from its own controls: its Cancel, whatever our field does.
    // Posted, so that the dialog ends after the key's handling here has unwound.
    m_host->setCancelElsewhere(
        [holder = QPointer<QWidget>(holder)]
        {
            QWidget* dialog = holder != nullptr ? holder->window() : nullptr;
            if (dialog == nullptr || dialog == holder)
                return false;
            QCoreApplication::postEvent(dialog,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return true;
        });
    m_content = qt::widgetOfWindowPeer(m_host->peer());
    if (m_content == nullptr)
        return;
    m_oldParent = m_content->parentWidget();
    holder->setFixedSize(static_cast<int>(frame.width), static_cast<int>(frame.height));
    new ContentReturner(holder, m_content, m_oldParent);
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
    // The view's owner may have let it go while the panel still showed it (its document closed under
    // the sheet as the program ended): then nothing of it is left to give back.
    const std::vector<View*>& held = m_host->contentView()->subviews();
    if (std::find(held.begin(), held.end(), m_pAccessory) == held.end())
        return;
    m_pAccessory->removeFromSuperview();
    m_pAccessory->setFrameOrigin(m_oldOrigin);
}

} // namespace platform
