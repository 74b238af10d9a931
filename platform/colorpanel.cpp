#include "platform/colorpanel.h"

namespace platform
{

ColorPanel& ColorPanel::shared()
{
    static ColorPanel s_panel;
    return s_panel;
}

} // namespace platform
