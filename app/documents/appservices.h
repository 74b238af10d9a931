// The application services that reach the open documents: opening a file by path, the current
// document's core side, its model view and its modified mark, the document and view of a model. They act on
// the current document of the shared document controller and do nothing (or answer null) without one.
#pragma once

#include "foundation/datatypes.h"

class CKorvantaMenuMac;
class CKorvantaModel;
class CMacKorvantaDoc;
class CMacKorvantaView;
class ISketchView;
class KorvantaDocument;

// Opens and shows the model file; TRUE when a document came back.
BOOL OpenDocumentAtPath(LPCTSTR path);
// The core document of the current document; null without one.
CMacKorvantaDoc* GetActiveDocument();
// Marks the current document changed.
void SetCurrentDocumentModified();
// TRUE marks the current document changed; FALSE does nothing.
void SetActiveDocumentModified(BOOL bModified);
// The open KorvantaDocument whose model it is; null asks for the active model's.
KorvantaDocument* FindKorvantaDocumentForModel(CKorvantaModel* pModel);
// The view of the open document whose model it is; null when no window shows it.
ISketchView* FindViewForModel(CKorvantaModel* pModel);
// The model view of the current document's model window; null without one.
CMacKorvantaView* GetActiveMacView();
// The hook that fills a menu as it is rebuilt before it shows: the application adds nothing.
void FillDynamicMenu(CKorvantaMenuMac* pMenu);
