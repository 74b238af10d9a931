// Simple questions for portable code: a modal alert with a title, a message and one of six button
// sets chosen by the low four bits of a flags word, answered as a small code (1 OK, 2 Cancel,
// 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
#pragma once

#include "platform/base/string.h"

class ustring;

namespace tavrel::ui
{

// The alert panel's raw answer: 1 default, 0 alternate, -1 other. Empty texts are absent: no
// alternate or other button, the panel's own OK as default. A key window above the modal-panel level
// is lowered to the floating level first, so that it does not hide the alert.
int RunAlertPanel(const platform::String& title, const platform::String& message,
                  const platform::String& defaultButton, const platform::String& alternateButton,
                  const platform::String& otherButton);
int MessageBox(const platform::String& title, const platform::String& message, unsigned flags);
int MessageBox(const ustring& title, const ustring& message, unsigned flags);
int ModalMessageBox(const ustring& title, const ustring& message, unsigned flags);

} // namespace tavrel::ui
