// The application services that reach the open documents: opening a file by path, the current
// document's core side and its modified mark. They act on the current document of the shared
// document controller and do nothing (or answer null) without one.
#pragma once

#include "foundation/datatypes.h"

class CKorvantaMenuMac;
class CMacKorvantaDoc;

// Opens and shows the model file; TRUE when a document came back.
BOOL OpenDocumentAtPath(LPCTSTR path);
// The core document of the current document; null without one.
CMacKorvantaDoc* GetActiveDocument();
// Marks the current document changed.
void SetCurrentDocumentModified();
// TRUE marks the current document changed; FALSE does nothing.
void SetActiveDocumentModified(BOOL bModified);
// The hook that fills a menu as it is rebuilt before it shows: the application adds nothing.
void FillDynamicMenu(CKorvantaMenuMac* pMenu);
