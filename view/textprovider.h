// How tools ask for text typed in place: an IUserText from CreateTextProvider starts the shared text
// editor over a view at a model point in a model font. A modeless edit announces its end with
// "EndEditingNotificaiton" (data: the provider, whose GetText is the typed text) or its cancellation
// with "CancelEditingNotificaiton", and the provider then deletes itself; a modal edit answers at once
// and the caller releases the provider.
#pragma once

#include "foundation/CString.h"
#include "geometry/point3d.h"
#include "view/texteditor.h"

class CKvFont;
class ISketchView;

// The justification is the anchor code 0 to 10 that places the editor around the point; the alignment
// that of the lines (0 left, 1 centre, 2 right).
class IUserText
{
public:
    // True when the text was accepted (text then holds it); true with the text unchanged when no
    // editor can be had.
    virtual bool EditModal(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int justification,
                           int alignment, CString& text, CKvFont* pFont, bool bMultiline) = 0;
    virtual void Release() = 0;
    virtual bool StartEditing(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int justification,
                              int alignment, const CString& text, CKvFont* pFont, bool bMultiline) = 0;
    virtual CString GetText() = 0;
    // Kept in the interface's order; answers false.
    virtual bool QueryFlag() = 0;

protected:
    virtual ~IUserText() = default;
};

class CTextProvider : public IUserText, public ITextEditorDelegate
{
public:
    CTextProvider() = default;
    ~CTextProvider() override = default;

    bool EditModal(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int justification,
                   int alignment, CString& text, CKvFont* pFont, bool bMultiline) override;
    void Release() override { delete this; }
    bool StartEditing(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int justification,
                      int alignment, const CString& text, CKvFont* pFont, bool bMultiline) override;
    CString GetText() override { return m_text; }
    bool QueryFlag() override { return false; }

    virtual void OnEndEditing(TextEditor* pSender);
    virtual void OnCancelEditing(TextEditor* pSender);

    void EditingEnded(TextEditor* pSender) override { OnEndEditing(pSender); }
    void EditingCancelled(TextEditor* pSender) override { OnCancelEditing(pSender); }

private:
    CString m_text;
};

// The screen point (bottom-left screen coordinates when the view shows in a window, else the view's
// own pixels) of a model point in the view, and the platform font of a model font at its displayed
// size there.
platform::Point ScreenPointForEditing(ISketchView* pView, const tavrel::geometry::CPoint3d& point);
std::shared_ptr<const platform::Font>
PlatformFontForEditing(ISketchView* pView, const tavrel::geometry::CPoint3d& point, const CKvFont* pFont);

// The application's user-text factory: a new provider with an empty text.
IUserText* CreateTextProvider();
