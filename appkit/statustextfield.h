// A text field that says on the standard output whenever it is asked about, takes or gives up the
// keyboard focus, for finding out where the focus goes in a window.
#pragma once

#include "platform/views/textfield.h"

namespace appkit
{

class StatusTextField : public platform::TextField
{
public:
    using TextField::TextField;
    bool acceptsFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
};

// The user default "AutoActivatePaintTool"; absent counts as yes.
bool GetAutoActivatePaintTool();
void SetAutoActivatePaintTool(bool activate);

} // namespace appkit
