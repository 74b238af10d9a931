/*
 * Turns a flags word into a row of button titles, runs the modal alert and translates the button
 * pressed into a result code. The ustring overloads convert their texts and end in the
 * platform::String one, which picks the row, localizes its titles and calls RunAlertPanel. Codes
 * go by button position, so a translated title does not change the answer.
 */
#include "appkit/messagebox.h"

#include "appkit/kitbundle.h"
#include "foundation/ustring.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"
#include "platform/views/window.h"

namespace tavrel::ui
{

namespace
{

enum Result
{
    kOK = 1,
    kCancel = 2,
    kAbort = 3,
    kRetry = 4,
    kIgnore = 5,
    kYes = 6,
    kNo = 7,
};

// results[i] answers for the button titled titles[i], so the two columns must stay aligned; a
// position without a button holds kOK.
struct ButtonSet
{
    const char16_t* titles[3]; // default, alternate, other; null: the panel's OK, or no button
    int results[3];
};

// By flags & 15; sets 6 to 15 are the first.
const ButtonSet kButtonSets[] = {
    {{nullptr, nullptr, nullptr}, {kOK, kOK, kOK}},
    {{nullptr, u"Cancel", nullptr}, {kOK, kCancel, kOK}},
    {{u"Abort", u"Retry", u"Ignore"}, {kAbort, kRetry, kIgnore}},
    {{u"Yes", u"Cancel", u"No"}, {kYes, kCancel, kNo}},
    {{u"Yes", u"No", nullptr}, {kYes, kNo, kOK}},
    {{u"Retry", u"Cancel", nullptr}, {kRetry, kCancel, kOK}},
};

platform::String ButtonTitle(const char16_t* key)
{
    if (key == nullptr)
        return platform::String();
    return appkit::kitBundle().localizedString(key, platform::String());
}

} // namespace

int RunAlertPanel(const platform::String& title, const platform::String& message,
                  const platform::String& defaultButton, const platform::String& alternateButton,
                  const platform::String& otherButton)
{
    // Kept across the alert as an identity to look for: it is compared with the windows that still
    // exist before it is used again.
    platform::Window* key = platform::Window::keyWindow();
    if (key != nullptr && key->level() > platform::kModalPanelWindowLevel)
        key->setLevel(platform::kFloatingWindowLevel);
    const int answer = platform::runAlert({title, message, defaultButton, alternateButton, otherButton});
    // The alert may have closed the window; make it key again only while it is still there.
    for (platform::Window* window : platform::Window::windows())
    {
        if (window == key)
        {
            key->makeKeyWindow();
            break;
        }
    }
    return answer;
}

int MessageBox(const platform::String& title, const platform::String& message, unsigned flags)
{
    const unsigned index = flags & 15u;
    // Bits above the low four are ignored: 0x23 gives index 3, Yes, Cancel and No. Index 7 is past
    // the six rows and falls back to row 0.
    const ButtonSet& set = kButtonSets[index < std::size(kButtonSets) ? index : 0];
    const int answer = RunAlertPanel(title, message, ButtonTitle(set.titles[0]), ButtonTitle(set.titles[1]),
                                     ButtonTitle(set.titles[2]));
    switch (answer)
    {
    case platform::AlertDefault:
        return set.results[0];
    case platform::AlertAlternate:
        // With index 3 the alternate button is Cancel, so the raw answer 0 becomes 2. An answer
        // for a button the set lacks counts as OK.
        return set.titles[1] != nullptr ? set.results[1] : kOK;
    case platform::AlertOther:
        return set.titles[2] != nullptr ? set.results[2] : kOK;
    default:
        return kOK;
    }
}

int MessageBox(const ustring& title, const ustring& message, unsigned flags)
{
    return MessageBox(stl_extensions::stringWithUString(&title), stl_extensions::stringWithUString(&message),
                      flags);
}

int ModalMessageBox(const ustring& title, const ustring& message, unsigned flags)
{
    return MessageBox(title, message, flags);
}

} // namespace tavrel::ui
