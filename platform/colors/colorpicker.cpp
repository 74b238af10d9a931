/*
 * Supplies picker defaults: join whatever the mask, keep an unowned panel pointer, pass the image
 * straight to the cell.
 */
#include "platform/colors/colorpicker.h"

#include "platform/views/matrix.h"

namespace platform
{

bool ColorPicker::initWithPickerMask(unsigned, ColorPanel* panel)
{
    m_pColorPanel = panel;
    return true;
}

void ColorPicker::insertNewButtonImage(const std::shared_ptr<Image>& image, ButtonCell& cell, View*)
{
    cell.setImage(image);
}

} // namespace platform
