// Swatch grids: a matrix of swatches showing one colour list. Declared here only as far as the
// colour picker uses it; the grid's own work defines it.
#pragma once

#include <memory>
#include <string>

#include "platform/colorlist.h"
#include "platform/colors.h"
#include "platform/matrix.h"

namespace platform
{
class Menu;
}

class BrowserMatrix;

// Told when an image file is dropped on the grid.
class BrowserMatrixDelegate
{
public:
    virtual ~BrowserMatrixDelegate() = default;
    virtual void browserReceivedFilename(BrowserMatrix* browser, const std::string& path) = 0;
};

class BrowserMatrix : public platform::Matrix
{
public:
    explicit BrowserMatrix(platform::Rect frame);

    platform::Point mouseDownPoint() const;
    platform::ButtonCell* cellAtPoint(platform::Point point) const;
    int insertionIndex() const;
    int numberOfCells() const;
    int bestNumberOfColumns() const;
    void updateInsertionPoint(platform::Point pointInWindow);
    void setNoSelectionMenu(std::shared_ptr<platform::Menu> menu);
    BrowserMatrixDelegate* delegate() const;
    void setDelegate(BrowserMatrixDelegate* delegate);
};

class ColorCell : public platform::ButtonCell
{
public:
    const platform::ColorRef& color() const;
    // The colour's key in the list.
    const std::string& representedObject() const;
};

class ColorBrowserMatrix : public BrowserMatrix
{
public:
    explicit ColorBrowserMatrix(platform::Rect frame);

    const platform::ColorListRef& colorList() const;
    void setColorList(const platform::ColorListRef& list);
    bool isModified() const;
    void setIsModified(bool modified);
    void setNeedToCreateCells(bool flag);
    void awakeFromNib() override;

    platform::ColorRef selectedColor() const;
    ColorCell* colorCellAtPoint(platform::Point point) const;
    void insertColor(const platform::ColorRef& color, const std::string& key, int index);
    void removeColorNamed(const std::string& key);
    void renameColor(const std::string& oldKey, const std::string& newKey);
    void setCellsFromColorList();
    int selectCellWithColor(const platform::ColorRef& color);
};
