// Windows-style message boxes over the platform's modal alert.
#pragma once

#include "foundation/datatypes.h"
#include "platform/base/string.h"

// Button sets: the low four bits of the type.
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_TYPEMASK 0x0000000F
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// The title of every alert without one of its own.
extern const char16_t* const kProductName; // "Korvanta"

int RunMessageBox(const NSString& text, UINT nType);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK);
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK);
// Answers the platform's raw result: 1 default, 0 alternate, -1 other.
int RunAlertPanel(const NSString& title, const NSString& text, const NSString& defaultButton,
                  const NSString& alternateButton, const NSString& otherButton);
// Texts are string resources; a button id of 0 leaves the button out. Answers 1 default, 2 alternate, 3
// other. The warnings of a merge that made faces the user cannot see: string 58091 for hidden faces, string
// 58090 for faces on a hidden layer, both in one box with an empty line between; nothing for neither.
void ShowMergeWarnings(BOOL bHidden, BOOL bOnHiddenLayer);
int AlertPanelFromIDs(UINT nMsgID, UINT nDefaultID, UINT nAlternateID = 0, UINT nOtherID = 0);
int AlertPanelWithTitleFromIDs(UINT nTitleID, UINT nMsgID, UINT nDefaultID, UINT nAlternateID = 0,
                               UINT nOtherID = 0);
