/*
 * Translates between Windows-style message boxes and the platform's alert with up to three
 * buttons. RunMessageBox picks titles and answers from a table by button set, while the AlertPanel
 * functions take their texts from string resources and answer by button position. Both ways end in
 * RunAlertPanel, which runs the modal alert and returns its raw result.
 */
#include "foundation/msgbox.h"

#include "foundation/CString.h"
#include "foundation/strres.h"
#include "foundation/tchar.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"

const char16_t* const kProductName = u"Korvanta";

namespace
{

// Keeps each button title beside the answer it stands for, so the raw result of the alert can be
// turned back into an ID.
struct ButtonSet
{
    const char16_t* defaultTitle; // null: the panel's own OK
    const char16_t* alternateTitle;
    const char16_t* otherTitle;
    int defaultAnswer;
    int alternateAnswer;
    int otherAnswer;
};

// The rows are indexed by the MB_ value, so their order must follow the constants. The mask
// removes the icon bits: MB_YESNO | MB_ICONWARNING is 0x34, which leaves 4, the Yes/No row. Values
// from 6 to 15 have no row and get the plain OK box.
const ButtonSet& ButtonsFor(UINT nType)
{
    static const ButtonSet sets[] = {
        {nullptr, nullptr, nullptr, IDOK, IDCANCEL, IDCANCEL},       // MB_OK
        {nullptr, u"Cancel", nullptr, IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
        {u"Abort", u"Retry", u"Ignore", IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {u"Yes", u"Cancel", u"No", IDYES, IDCANCEL, IDNO},           // MB_YESNOCANCEL
        {u"Yes", u"No", nullptr, IDYES, IDNO, IDCANCEL},             // MB_YESNO
        {u"Retry", u"Cancel", nullptr, IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
    };
    UINT set = nType & MB_TYPEMASK;
    return set < sizeof sets / sizeof sets[0] ? sets[set] : sets[0];
}

// Button titles follow the user's language: the English word is the key.
NSString LocalizedButton(const char16_t* word)
{
    // A null word becomes an empty title, which in the default place stands for the panel's own
    // OK.
    return word ? platform::Bundle::main().localizedString(NSString(word)) : NSString();
}

NSString ResourceOrEmpty(UINT nID)
{
    return nID ? LoadNSString(nID) : NSString();
}

} // namespace

int RunAlertPanel(const NSString& title, const NSString& text, const NSString& defaultButton,
                  const NSString& alternateButton, const NSString& otherButton)
{
    platform::AlertRequest request{title, text, defaultButton, alternateButton, otherButton};
    return platform::runAlert(request);
}

int RunMessageBox(const NSString& text, UINT nType)
{
    const ButtonSet& set = ButtonsFor(nType);
    int answer = RunAlertPanel(NSString(kProductName), text, LocalizedButton(set.defaultTitle),
                               LocalizedButton(set.alternateTitle), LocalizedButton(set.otherTitle));
    switch (answer)
    {
    case platform::AlertAlternate:
        return set.alternateAnswer;
    case platform::AlertOther:
        return set.otherAnswer;
    case platform::AlertDefault:
        return set.defaultAnswer;
    // A result that is none of the three buttons counts as OK, whatever the button set.
    default:
        return IDOK;
    }
}

int AfxMessageBox(UINT nIDPrompt, UINT nType)
{
    return RunMessageBox(LoadNSString(nIDPrompt), nType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType)
{
    return RunMessageBox(T2NSString(lpszText), nType);
}

// A title ID of 0 takes the product name. The answers are button positions, not the ID constants:
// 3 means the other button here, although IDABORT has the same value.
int AlertPanelWithTitleFromIDs(UINT nTitleID, UINT nMsgID, UINT nDefaultID, UINT nAlternateID, UINT nOtherID)
{
    NSString title = nTitleID ? LoadNSString(nTitleID) : NSString(kProductName);
    int answer = RunAlertPanel(title, LoadNSString(nMsgID), ResourceOrEmpty(nDefaultID),
                               ResourceOrEmpty(nAlternateID), ResourceOrEmpty(nOtherID));
    switch (answer)
    {
    case platform::AlertAlternate:
        return 2;
    case platform::AlertOther:
        return 3;
    default:
        return 1;
    }
}

int AlertPanelFromIDs(UINT nMsgID, UINT nDefaultID, UINT nAlternateID, UINT nOtherID)
{
    return AlertPanelWithTitleFromIDs(0, nMsgID, nDefaultID, nAlternateID, nOtherID);
}

void ShowMergeWarnings(BOOL bHidden, BOOL bOnHiddenLayer)
{
    constexpr UINT kNewFacesOnHiddenLayer = 58090;
    constexpr UINT kNewFacesHidden = 58091;
    CString text;
    if (bHidden)
        text.LoadString(kNewFacesHidden);
    if (bOnHiddenLayer)
    {
        CString layerText;
        layerText.LoadString(kNewFacesOnHiddenLayer);
        // The empty line goes in only when the hidden-faces text stands before it, so a single
        // warning has no blank lines above it.
        if (!text.IsEmpty())
            text += u"\n\n";
        text += layerText;
    }
    if (!text.IsEmpty())
        AfxMessageBox(static_cast<LPCTSTR>(text));
}
