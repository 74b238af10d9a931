#include "platform/qt/qtcolorpanel.h"

#include <QColorDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/colors/colorpanel.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/view.h"

namespace platform
{

namespace
{

int ColorByte(double component)
{
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

// Keeps the chooser over the whole page as the page's widget changes size (a layout would make the
// page's widget as large as the chooser asks instead).
class PageFollower : public QObject
{
public:
    PageFollower(QWidget* host, QWidget* chooser) : QObject(chooser), m_chooser(chooser)
    {
        host->installEventFilter(this);
        m_chooser->setGeometry(host->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_chooser != nullptr)
            m_chooser->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QPointer<QWidget> m_chooser;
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
        if (!shown || host == nullptr)
        {
            if (m_chooser != nullptr)
                m_chooser->setVisible(false);
            return;
        }
        // The page's widget goes with its peer; a new one gets a new chooser.
        if (m_chooser == nullptr || m_chooser->parentWidget() != host)
        {
            if (m_chooser != nullptr)
                qt::disposeWidget(m_chooser);
            makeChooser(host);
        }
        m_chooser->setVisible(true);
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
        m_bShowing = true;
        m_chooser->setCurrentColor(shown);
        m_bShowing = false;
    }
    void setShowsAlpha(bool shows) override
    {
        m_bShowsAlpha = shows;
        if (m_chooser != nullptr)
            m_chooser->setOption(QColorDialog::ShowAlphaChannel, shows);
    }
    QColorDialog* chooser() const { return m_chooser; }

private:
    void makeChooser(QWidget* host)
    {
        m_chooser = new QColorDialog(host);
        // Embedded: a plain widget of the page, colours applied as they are picked.
        m_chooser->setWindowFlags(Qt::Widget);
        m_chooser->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        m_chooser->setOption(QColorDialog::ShowAlphaChannel, m_bShowsAlpha);
        new PageFollower(host, m_chooser);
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

    ColorPanel& m_panel;
    QPointer<QColorDialog> m_chooser;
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
