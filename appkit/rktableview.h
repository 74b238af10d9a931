// Table views of the kit. RKTableView remembers where the last press was and ends a cell's edit
// without going on to another cell. DetailTableView follows links in its cells: after a click has
// selected as usual, a cell that has a link under the click follows it.
#pragma once

#include "platform/base/geometry.h"
#include "platform/views/tableview.h"

namespace appkit
{

class RKTableView : public platform::TableView
{
public:
    explicit RKTableView(platform::Rect frame);

    // The last press, in the table's coordinates.
    platform::Point mouseDownPoint() const { return m_mouseDownPoint; }
    void mouseDown(const platform::Event& event) override;
    // Return and Tab end the edit like any other key, and the table stays first responder.
    void textDidEndEditing(int movement) override;

private:
    platform::Point m_mouseDownPoint;
};

// What a data cell with links answers; the point is in the table's coordinates.
class LinkCell
{
public:
    virtual ~LinkCell() = default;
    virtual bool isLinkAtPoint(platform::Point point, platform::Rect cellFrame) = 0;
    virtual void performLinkActionAtPoint(platform::Point point, platform::Rect cellFrame) = 0;
};

class DetailTableView : public platform::TableView
{
public:
    using TableView::TableView;
    void mouseDown(const platform::Event& event) override;
};

} // namespace appkit
