#include "platform/qt/qtcolorpanel.h"

#include <QColorDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/colors/colorpanel.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{

int ColorByte(double component)
{
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

// Keeps the chooser over the whole page as the page's widget, or one of its ancestors, moves or
// changes size. The chooser hangs from the window's content area, not from the page: the views'
// widgets let the pointer through to the content area, and would let it through the chooser too.
class PageFollower : public QObject
{
public:
    PageFollower(QWidget* host, QWidget* content, QWidget* chooser)
        : QObject(chooser), m_host(host), m_content(content), m_chooser(chooser)
    {
        for (QWidget* widget = host; widget != nullptr && widget != content; widget = widget->parentWidget())
            widget->installEventFilter(this);
        follow();
    }
    void follow()
    {
        if (m_host == nullptr || m_content == nullptr || m_chooser == nullptr)
            return;
        m_chooser->setGeometry(QRect(m_host->mapTo(m_content, QPoint(0, 0)), m_host->size()));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            follow();
        return false;
    }

private:
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_chooser;
};

// A press in the chooser makes the panel key, as a click on a text field of a panel does, so that
// what is typed next reaches the chooser's fields; the widget pressed keeps the focus it took.
class KeyOnPress : public QObject
{
public:
    KeyOnPress(ColorPanel& panel, QWidget* chooser) : QObject(chooser), m_panel(panel)
    {
        chooser->installEventFilter(this);
        for (QWidget* child : chooser->findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || m_panel.isKeyWindow())
            return false;
        qt::EventScope scope;
        m_panel.makeKeyWindow();
        for (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr;
             widget = widget->parentWidget())
        {
            if ((widget->focusPolicy() & Qt::ClickFocus) != 0)
            {
                widget->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
        return false;
    }

private:
    ColorPanel& m_panel;
};

class QtColorPanelPeer : public ColorPanelPeer
{
public:
    explicit QtColorPanelPeer(ColorPanel& panel) : m_panel(panel) {}
    ~QtColorPanelPeer() override
    {
        if (m_chooser != nullptr)
            qt::disposeWidget(m_chooser);
    }

    void showBuiltinPage(View* page, bool shown) override
    {
        QWidget* host = page != nullptr ? qt::widgetOfViewPeer(page->peer()) : nullptr;
        QWidget* content = qt::widgetOfWindowPeer(m_panel.peer());
        if (!shown || host == nullptr || content == nullptr || !content->isAncestorOf(host))
        {
            if (m_chooser != nullptr)
                m_chooser->setVisible(false);
            return;
        }
        // The page's widget goes with its peer; a new one gets a new chooser.
        if (m_chooser == nullptr || m_host != host)
        {
            if (m_chooser != nullptr)
                qt::disposeWidget(m_chooser);
            makeChooser(host, content);
        }
        m_pPage = page;
        m_chooser->setVisible(true);
        m_chooser->raise();
        fitPage();
    }
    void showColor(const ColorRef& color) override
    {
        m_color = color;
        if (m_chooser == nullptr)
            return;
        const ColorRef rgb = color != nullptr ? color->colorUsingCalibratedRGB() : nullptr;
        const QColor shown = rgb != nullptr
                                 ? QColor(ColorByte(rgb->redComponent()), ColorByte(rgb->greenComponent()),
                                          ColorByte(rgb->blueComponent()), ColorByte(rgb->alphaComponent()))
                                 : QColor(Qt::white);
        // The user's own pick comes back here: setting it again would reset the field being typed in.
        if (m_chooser->currentColor().rgba() == shown.rgba())
            return;
        m_bShowing = true;
        m_chooser->setCurrentColor(shown);
        m_bShowing = false;
    }
    void setShowsAlpha(bool shows) override
    {
        m_bShowsAlpha = shows;
        if (m_chooser == nullptr)
            return;
        m_chooser->setOption(QColorDialog::ShowAlphaChannel, shows);
        if (m_chooser->isVisible())
            fitPage();
    }
    QColorDialog* chooser() const { return m_chooser; }

private:
    void makeChooser(QWidget* host, QWidget* content)
    {
        m_host = host;
        m_chooser = new QColorDialog(content);
        configure(*m_chooser, m_bShowsAlpha);
        // Opaque: the page's own drawing does not show through between the chooser's controls.
        m_chooser->setAutoFillBackground(true);
        m_follower = new PageFollower(host, content, m_chooser);
        new KeyOnPress(m_panel, m_chooser);
        QObject::connect(m_chooser, &QColorDialog::currentColorChanged,
                         [this](const QColor& color)
                         {
                             if (m_bShowing)
                                 return;
                             qt::EventScope scope;
                             qt::noteInputDelivered();
                             ColorRef picked = Color::colorWithCalibratedRed(color.redF(), color.greenF(),
                                                                             color.blueF(), color.alphaF());
                             // The chooser may report a pick more than once: a colour the panel
                             // holds already is no new pick.
                             if (m_panel.color() == nullptr || !m_panel.color()->isEqualTo(picked))
                                 m_panel.setColor(picked);
                         });
        showColor(m_color);
    }

    // The chooser keeps the one size its layout gives it: the page takes that size.
    void fitPage()
    {
        if (m_chooser->layout() != nullptr)
            m_chooser->layout()->activate();
        const QSize size = m_chooser->size();
        if (m_pPage != nullptr && m_pPage == m_panel.builtinPage() && !size.isEmpty() &&
            (size.width() != std::lround(m_pPage->frame().width) ||
             size.height() != std::lround(m_pPage->frame().height)))
        {
            m_pPage->setFrameSize({static_cast<double>(size.width()), static_cast<double>(size.height())});
            m_panel.pageSizeChanged();
        }
        m_follower->follow();
    }

    // Embedded: a plain widget over the page, colours applied as they are picked.
    static void configure(QColorDialog& chooser, bool showsAlpha)
    {
        chooser.setWindowFlags(Qt::Widget);
        chooser.setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        chooser.setOption(QColorDialog::ShowAlphaChannel, showsAlpha);
    }

    ColorPanel& m_panel;
    QPointer<QColorDialog> m_chooser;
    QPointer<QWidget> m_host;
    View* m_pPage = nullptr;            // the built-in page shown last
    PageFollower* m_follower = nullptr; // the chooser's child
    ColorRef m_color;
    bool m_bShowsAlpha = false;
    // Set while the panel's colour goes in: that is no choice of the user's.
    bool m_bShowing = false;
};

} // namespace

void installQtColorPanel()
{
    ColorPanel::setPeerFactory([](ColorPanel& panel) { return std::make_unique<QtColorPanelPeer>(panel); });
}

QColorDialog* colorChooserOf(ColorPanelPeer* peer)
{
    auto* qtPeer = dynamic_cast<QtColorPanelPeer*>(peer);
    return qtPeer != nullptr ? qtPeer->chooser() : nullptr;
}

namespace qt
{
bool isColorPanelShown()
{
    if (!ColorPanel::sharedColorPanelExists())
        return false;
    const QWidget* widget = widgetOfWindowPeer(ColorPanel::shared().peer());
    return widget != nullptr && widget->isVisible();
}
} // namespace qt

} // namespace platform
