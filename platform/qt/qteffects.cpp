/*
 * Draws a short puff animation at a screen point and pops up a menu at the mouse pointer. A
 * run-loop timer drives each puff: it advances a frame counter, has the widget repaint, and at the
 * end disposes of the widget and calls the completion. Weak pointers in one static list let the
 * puffs still showing be deleted early, and their timers cope with that.
 */
#include "platform/qt/qteffects.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/screen.h"

namespace platform::qt
{

namespace
{

constexpr int kPoofFrames = 12;
constexpr double kPoofFrameSeconds = 1.0 / 30.0;
constexpr double kPoofNaturalSide = 48.0;

// A frameless, click-through window that draws one frame of the puff with cairo.
class PoofWidget : public QWidget
{
public:
    PoofWidget()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setFrame(int frame)
    {
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const int w = std::max(width(), 1);
        const int h = std::max(height(), 1);
        // Premultiplied ARGB is the pixel layout cairo's ARGB32 uses, so cairo draws straight into
        // the image's memory; the image must outlive the surface.
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            image.bits(), CAIRO_FORMAT_ARGB32, w, h, static_cast<int>(image.bytesPerLine()));
        cairo_t* cr = cairo_create(surface);
        // Five grey puffs drift out from the centre, growing and fading.
        const double t = static_cast<double>(m_frame) / kPoofFrames;
        const double side = std::min(w, h);
        for (int i = 0; i < 5; ++i)
        {
            // Halfway, at frame 6 of 12, t is 0.5: with a side of 48, reach and radius are both
            // 9.12 and the opacity is 0.425.
            const double angle = i * 2.0 * M_PI / 5.0 + 0.3;
            const double reach = side * (0.08 + 0.22 * t);
            const double radius = side * (0.12 + 0.14 * t);
            cairo_arc(cr, w / 2.0 + std::cos(angle) * reach, h / 2.0 + std::sin(angle) * reach, radius, 0.0,
                      2.0 * M_PI);
            cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 0.85 * (1.0 - t));
            cairo_fill(cr);
        }
        // Cairo must be finished with the pixels before Qt reads them below.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    int m_frame = 0;
};

// The puffs shown and not yet faded.
std::vector<QPointer<PoofWidget>>& LivePoofs()
{
    static std::vector<QPointer<PoofWidget>> poofs;
    return poofs;
}

} // namespace

// Deletes the puffs still showing. Their timers are not cancelled here: each finds its pointer
// null at its next tick, stops, and still calls its completion.
void releaseEffectWidgets()
{
    std::vector<QPointer<PoofWidget>> poofs;
    poofs.swap(LivePoofs());
    for (const QPointer<PoofWidget>& poof : poofs)
        delete poof.data();
}

// Centres the puff on the point; a width or height that is not positive becomes 48. Without an
// application object nothing is drawn and the completion runs before this returns.
void showPoof(Point screenPoint, Size size, std::function<void()> completion)
{
    if (qApp == nullptr)
    {
        if (completion)
            completion();
        return;
    }
    const double w = size.width > 0.0 ? size.width : kPoofNaturalSide;
    const double h = size.height > 0.0 ? size.height : kPoofNaturalSide;
    const Rect topLeft = Screen::toTopLeft(Rect{screenPoint.x - w / 2.0, screenPoint.y - h / 2.0, w, h});
    QPointer<PoofWidget> widget = new PoofWidget;
    // Entries of puffs already deleted are dropped here, so the list does not grow with every
    // puff.
    std::erase_if(LivePoofs(), [](const QPointer<PoofWidget>& poof) { return poof == nullptr; });
    LivePoofs().push_back(widget);
    widget->setGeometry(static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)),
                        static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    widget->show();
    auto frame = std::make_shared<int>(0);
    // The id is known only after addTimer returns, so the callback reads it through this shared
    // slot to cancel itself.
    auto timer = std::make_shared<RunLoop::Id>(0);
    *timer = RunLoop::main().addTimer(
        kPoofFrameSeconds, kPoofFrameSeconds,
        [widget, frame, timer, completion]
        {
            ++*frame;
            // Frame 0 shows at once, ticks 1 to 11 repaint, and the twelfth, about 0.4 seconds in,
            // ends the puff.
            if (*frame < kPoofFrames && widget != nullptr)
            {
                widget->setFrame(*frame);
                return;
            }
            RunLoop::main().cancelTimer(*timer);
            if (widget != nullptr)
                disposeWidget(widget);
            if (completion)
                completion();
        },
        kCommonRunLoopModes);
}

bool popUpMenuAtPointer(const std::shared_ptr<Menu>& menu)
{
    if (qApp == nullptr || !menu)
        return false;
    // Comes before fillMenu, so that changes the menu makes to its items on opening are shown.
    menu->menuWillOpen();
    auto* qmenu = new QMenu;
    fillMenu(qmenu, menu, MenuChoice::AfterClosing);
    // The Qt menu keeps what it shows alive until it is freed.
    QObject::connect(qmenu, &QMenu::destroyed, [keep = menu] {});
    popUpTransientMenu(qmenu, QCursor::pos());
    // True means a menu was put up, not that an item was chosen.
    return true;
}

} // namespace platform::qt
