/*
 * Puts one borderless image button in a view's corner and lets it send either of two actions. The
 * control is found again by its type among the direct subviews, so no separate record of it is
 * kept. Each press picks the action from the point hit before the inherited button tracking runs.
 */
#include "appkit/pageturn.h"

#include <memory>

#include "appkit/imagecategory.h"
#include "platform/base/bundle.h"
#include "platform/images/image.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"

namespace appkit
{

namespace
{

std::shared_ptr<platform::Image> PageCurlImage()
{
    return imageNamed("PageCurl", platform::Bundle::main());
}

} // namespace

RKPageTurnControl::RKPageTurnControl(platform::Rect frame) : Button(frame)
{
    // Without the image the button is still made, and addPageTurnRelataiveToView falls back to
    // kDefaultSize.
    if (std::shared_ptr<platform::Image> image = PageCurlImage())
        setImage(std::move(image));
    setImagePosition(platform::kImageOnly);
    setTitle(std::string());
    setButtonType(platform::kMomentaryPushInButton);
    setBordered(false);
    setBezelStyle(platform::kRegularSquareBezelStyle);
}

void RKPageTurnControl::mouseDown(const platform::Event& event)
{
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    // The dividing line rises at 45 degrees from the origin: (10, 20) pages down, (20, 10) and
    // (15, 15) page up. The action must be set before Button::mouseDown, which does the tracking.
    setAction(p.y > p.x ? m_pageDownAction : m_pageUpAction);
    Button::mouseDown(event);
}

RKPageTurnControl* pageTurnControl(const platform::View& view)
{
    for (platform::View* subview : view.subviews())
        if (auto* control = dynamic_cast<RKPageTurnControl*>(subview))
            return control;
    return nullptr;
}

bool hasPageTurnControl(const platform::View& view)
{
    return pageTurnControl(view) != nullptr;
}

RKPageTurnControl* addPageTurnRelataiveToView(platform::View& view, const platform::View& relativeTo,
                                              const std::string& pageDownAction,
                                              const std::string& pageUpAction)
{
    // An existing control comes back as it is: its place and its actions are not updated from the
    // arguments.
    if (RKPageTurnControl* existing = pageTurnControl(view))
        return existing;
    const std::shared_ptr<platform::Image> image = PageCurlImage();
    const platform::Size size = image ? image->size() : RKPageTurnControl::kDefaultSize;
    // The frame is used without conversion, so it has to be in the view's own coordinates, as that
    // of a direct subview is.
    const platform::Rect f = relativeTo.frame();
    // The top of a flipped view is its smallest y.
    const double y = view.isFlipped() ? f.y : f.maxY() - size.height;
    auto control = std::make_unique<RKPageTurnControl>(
        platform::Rect{f.maxX() - size.width, y, size.width, size.height});
    // Taken before the move, as the view receives the ownership.
    RKPageTurnControl* added = control.get();
    view.addSubview(std::move(control));
    added->setPageDownAction(pageDownAction);
    added->setPageUpAction(pageUpAction);
    added->setAutoresizingMask(platform::kViewMinXMargin |
                               (view.isFlipped() ? platform::kViewMaxYMargin : platform::kViewMinYMargin));
    return added;
}

void removePageTurnControl(platform::View& view)
{
    if (RKPageTurnControl* control = pageTurnControl(view))
        control->removeFromSuperview();
}

} // namespace appkit
