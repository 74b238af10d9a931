#include "app/colors/colorsregistration.h"

#include "app/colors/coloreditor.h"
#include "app/colors/korvantacolorpicker.h"
#include "app/colors/kvrcolorwell.h"
#include "app/common/materialutils.h"

void RegisterColors()
{
    RegisterColorWell();
    RegisterColorPicker();
    RegisterColorEditor();
    RegisterMaterialUtils();
}
