// The in-place editor of a text or dimension label: started over a view at the label's place with
// its text and font, it posts "EndEditingNotificaiton" (data: the provider) when the user ends the
// edit and "CancelEditingNotificaiton" when the user cancels it. Headless, the user's typing arrives
// through SetText and the end or cancel through End and Cancel.
#pragma once

#include "geometry/point3d.h"
#include "foundation/CString.h"

class CKvFont;
class ISketchView;

class CTextProvider
{
public:
    virtual ~CTextProvider() = default;

    virtual void Start(ISketchView* pView, const tavrel::geometry::CPoint3d& point, int x, int y,
                       const CString& text, CKvFont* pFont, bool bTextEntity, int flag);
    virtual CString GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }
    void End();
    void Cancel();

    bool IsStarted() const { return m_bStarted; }
    bool EditsTextEntity() const { return m_bTextEntity; }
    ISketchView* GetView() const { return m_pView; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    CKvFont* GetFont() const { return m_pFont; }

private:
    ISketchView* m_pView = nullptr;
    tavrel::geometry::CPoint3d m_point;
    int m_x = 0;
    int m_y = 0;
    CString m_text;
    CKvFont* m_pFont = nullptr;
    bool m_bTextEntity = false;
    int m_flag = 0;
    bool m_bStarted = false;
};

// The editor the application shows; one at a time, owned by the shell, replaced by the next request.
CTextProvider* CreateTextProvider();
// The one made last; null before the first.
CTextProvider* GetCurrentTextProvider();
