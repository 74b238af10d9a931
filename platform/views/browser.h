// A browser of one column: rows of leaf cells whose texts its delegate gives, one selected row, and
// an action sent to its target (null: along the responder chain) when the user picks a row with the
// mouse or the arrow keys. It draws itself with cairo, the same headless and on screen; rows that do
// not fit scroll by the wheel, and the arrow keys keep the selected row in sight.
#pragma once

#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/view.h"

namespace platform
{

class Browser;

// One row's cell: the text shown and whether it is a leaf (no column beyond it).
class BrowserCell
{
public:
    const String& stringValue() const { return m_value; }
    void setStringValue(const String& value) { m_value = value; }
    bool isLeaf() const { return m_bLeaf; }
    void setLeaf(bool leaf) { m_bLeaf = leaf; }

private:
    String m_value;
    bool m_bLeaf = false;
};

class BrowserDelegate
{
public:
    virtual ~BrowserDelegate() = default;
    virtual int browserNumberOfRowsInColumn(Browser& browser, int column) = 0;
    // Fills the cell of a row about to be shown.
    virtual void browserWillDisplayCell(Browser& browser, BrowserCell& cell, int row, int column) = 0;
};

class Browser : public View
{
public:
    static constexpr double kRowHeight = 18.0;

    using View::View;

    BrowserDelegate* delegate() const { return m_pDelegate; }
    // Not owned.
    void setDelegate(BrowserDelegate* delegate) { m_pDelegate = delegate; }
    Responder* target() const { return m_pTarget; }
    void setTarget(Responder* target) { m_pTarget = target; }
    const std::string& action() const { return m_action; }
    void setAction(const std::string& action) { m_action = action; }

    // Asks the delegate for the rows of column 0 and their cells; the selection is cleared.
    void loadColumnZero();
    // The same for a column (only 0 exists); a selection still in range stays.
    void reloadColumn(int column);
    bool isLoaded() const { return m_bLoaded; }
    // The rows of the column as last loaded (0 before loading, and for other columns).
    int numberOfRowsInColumn(int column) const;
    // The cell of a loaded row; null outside the column's rows.
    const BrowserCell* loadedCellAtRow(int row, int column) const;
    // Selects the row (loading the column first when needed); a row out of range clears the
    // selection. Sends no action.
    void selectRow(int row, int column);
    // -1 when no row is selected.
    int selectedRowInColumn(int column) const;

    // A click on a row selects it and sends the action; a click below the rows clears nothing.
    void mouseDown(const Event& event) override;
    // Up and down arrows move the selection and send the action.
    void keyDown(const Event& event) override;
    void scrollWheel(const Event& event) override;
    // How far the rows are scrolled up, in points: from 0 to what they reach past the bounds.
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset);
    void scrollRowToVisible(int row);
    bool acceptsFirstResponder() const override { return true; }
    bool isFlipped() const override { return true; }
    void drawRect(Rect dirtyRect) override;

    // The row shown at a point of the view's coordinates; -1 outside the rows.
    int rowAtPoint(Point point) const;

private:
    void sendActionNow();

    BrowserDelegate* m_pDelegate = nullptr;
    Responder* m_pTarget = nullptr;
    std::string m_action;
    std::vector<BrowserCell> m_cells;
    int m_selectedRow = -1;
    bool m_bLoaded = false;
    double m_scrollOffset = 0.0;
};

} // namespace platform
