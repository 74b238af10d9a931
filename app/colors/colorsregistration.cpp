/*
 * Runs the registration functions of the colour well, picker and editor in turn.
 */
#include "app/colors/colorsregistration.h"

#include "app/colors/coloreditor.h"
#include "app/colors/korvantacolorpicker.h"
#include "app/colors/kvrcolorwell.h"

void RegisterColors()
{
    RegisterColorWell();
    RegisterColorPicker();
    RegisterColorEditor();
}
