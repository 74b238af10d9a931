// A small page-curl button in the top right corner of a view: a click in its upper left half turns
// one page down, in its lower right half (the diagonal included) one page up. The kit sets no target:
// unless the caller does, the page actions travel along the responder chain.
#pragma once

#include <string>

#include "platform/views/button.h"
#include "platform/views/view.h"

namespace appkit
{

class RKPageTurnControl : public platform::Button
{
public:
    explicit RKPageTurnControl(platform::Rect frame);

    const std::string& pageDownAction() const { return m_pageDownAction; }
    void setPageDownAction(const std::string& action) { m_pageDownAction = action; }
    const std::string& pageUpAction() const { return m_pageUpAction; }
    void setPageUpAction(const std::string& action) { m_pageUpAction = action; }

    // Chooses the action by the half pressed, then tracks as a button does.
    void mouseDown(const platform::Event& event) override;

    // The control's size without its image.
    static constexpr platform::Size kDefaultSize{30, 33};

private:
    std::string m_pageDownAction;
    std::string m_pageUpAction;
};

// The first direct subview of the view that is a page-turn control; null when none.
RKPageTurnControl* pageTurnControl(const platform::View& view);
bool hasPageTurnControl(const platform::View& view);
// The view's control: the one it has, else a new one of the image's size whose top right corner sits
// on that of the other view's frame, kept in that corner as the view's size changes.
RKPageTurnControl* addPageTurnRelataiveToView(platform::View& view, const platform::View& relativeTo,
                                              const std::string& pageDownAction,
                                              const std::string& pageUpAction);
void removePageTurnControl(platform::View& view);

} // namespace appkit
