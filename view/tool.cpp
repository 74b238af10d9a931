/*
 * Resolves a tool's view, manager and model, falling back to the active ones, and builds feedback,
 * tips, the measurements box and label editing on them. Feedback takes one of two paths: where
 * CheckViewSpeed found the view slow and the tool supports it, the tool is drawn over the
 * presented frame; otherwise the view is invalidated and redraws itself. m_bFeedbackDrawn ties
 * that front-buffer drawing to its later erasing. A label edit starts in EditText or
 * EditDimensionText and ends in OnNotify, which stores the result as an undoable operation.
 * CEditString is independent of the rest: a text with a caret.
 */
#include "view/tool.h"

#include <GL/gl.h>

#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/entity/layermanager.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/dimensionstyle.h"
#include "model/text/text.h"
#include "model/undo/undomanager.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "view/sketchview.h"
#include "view/textprovider.h"
#include "view/toolmanager.h"
#include "view/viewhost.h"
#include "view/viewnotifications.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;

namespace
{

constexpr const char* kToolSource = "baseapp/tool";
// Names of the two undoable label edits.
constexpr UINT kEditTextOperation = 20095;
constexpr UINT kEditDimensionOperation = 21439;

// Tip kinds of the view.
constexpr int kErrorTip = 0;
// The overloads of ShowToolTip and ShowToolTipAt with bFlag choose between this kind (false) and
// kLateTip (true). HideToolTip() and HideHint() do not touch either of them; showing an empty text
// with the same flag hides one.
constexpr int kTip = 1;
constexpr int kLateTip = 2;
constexpr int kHintTip = 3;

} // namespace

// ---- screen extents

void CScreenExtents::AddRect(int left, int top, int right, int bottom)
{
    // Two opposite corners are enough, since the box grows to hold both points.
    m_box.Add(CPoint2d(left, top));
    m_box.Add(CPoint2d(right, bottom));
}

// An end that ModelToScreen cannot project is left out, so the box may grow by one end only or not
// at all. Depth is dropped; only screen x and y count.
void CScreenExtents::AddSegment(ISketchView* pView, const CPoint3d& p1, const CPoint3d& p2)
{
    if (pView == nullptr)
        return;
    CPoint3d s;
    if (pView->ModelToScreen(p1, &s))
        m_box.Add(CPoint2d(s.m_x, s.m_y));
    if (pView->ModelToScreen(p2, &s))
        m_box.Add(CPoint2d(s.m_x, s.m_y));
}

// ---- CTool

double CTool::s_inferenceDistance = 0.0;

CTool::CTool()
    : m_cursorId(0), m_shownCursorId(0), m_hCursor(nullptr), m_id(0), m_bVCBWasEditable(false),
      m_pToolManager(nullptr), m_pView(nullptr), m_flags(0), m_bFeedbackDrawn(false), m_pEditText(nullptr),
      m_pEditDimension(nullptr), m_bEditingText(false), m_bSlowView(false)
{
    // The matching removal is in the destructor; without it the centre could still notify a tool
    // that no longer exists. Each tool hears every end or cancel of an edit, so OnNotify must
    // first check that the edit is its own.
    CNotificationCenter::GetInstance()->AddObserver(notification::kEndEditing, this);
    CNotificationCenter::GetInstance()->AddObserver(notification::kCancelEditing, this);
}

CTool::~CTool()
{
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(this));
}

ISketchView* CTool::GetView()
{
    // The tool's own view wins. Without one the active view is used, which can change between two
    // calls, so the result should not be kept.
    return m_pView != nullptr ? m_pView : GetActiveView();
}

CToolManager* CTool::GetToolManager()
{
    return m_pToolManager != nullptr ? m_pToolManager : CToolManager::GetCurrent();
}

// The view's model is returned even when it is null; the manager and then the active model are
// asked only when there is no view at all.
CKorvantaModel* CTool::GetModel()
{
    if (ISketchView* pView = GetView())
        return pView->GetModel();
    if (CToolManager* pManager = GetToolManager(); pManager != nullptr && pManager->GetModel() != nullptr)
        return pManager->GetModel();
    return CKorvantaModel::GetActiveModel();
}

CUndoManager* CTool::GetUndoManager()
{
    CKorvantaModel* pModel = GetModel();
    return pModel != nullptr ? pModel->GetUndoManager() : nullptr;
}

CComponent* CTool::GetActiveRoot()
{
    // Asks the active model directly instead of GetModel(), so for a tool whose view belongs to
    // another document the root is not that of the tool's own model.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetRootComponent() : nullptr;
}

// ---- protocol defaults

void CTool::OnMouseLeave(ISketchView* pView)
{
    UpdateFeedback(m_pView);
}

// The cursor is loaded only when the id differs from the one loaded last, but it is applied to the
// view on every call. Id 0 gives a null handle and so false. A load that yields null is not
// repeated until the id changes, because the shown id is recorded first.
bool CTool::UpdateCursor()
{
    if (m_cursorId != m_shownCursorId)
    {
        m_shownCursorId = m_cursorId;
        m_hCursor = m_cursorId != 0 ? LoadCursor(m_cursorId) : nullptr;
    }
    if (m_hCursor == nullptr)
        return false;
    SetViewCursor(m_hCursor);
    return true;
}

bool CTool::SetCursor(UINT cursorId)
{
    m_cursorId = cursorId;
    return UpdateCursor();
}

void CTool::SetInferenceDistance(double distance)
{
    s_inferenceDistance = distance;
    PassInferenceDistanceToFinder();
}

// Without a view or finder nothing is passed on, but the shared value stays in s_inferenceDistance
// and OnActivate hands it over again later.
void CTool::PassInferenceDistanceToFinder()
{
    ISketchView* pView = GetView();
    CInputPointFinder* pFinder = pView != nullptr ? pView->GetInputPointFinder() : nullptr;
    if (pFinder == nullptr)
        return;
    GetViewHost().SetFinderDistance(pFinder, s_inferenceDistance);
}

double CTool::GetInferenceDistance()
{
    return s_inferenceDistance;
}

void CTool::OnCancel(int reason)
{
    EraseFeedback();
}

void CTool::OnActivate()
{
    CheckViewSpeed();
    // GetInferenceDistance is virtual: a tool that overrides it makes its own distance the shared
    // one on activation. The base version returns the shared value, so the assignment then changes
    // nothing.
    s_inferenceDistance = GetInferenceDistance();
    PassInferenceDistanceToFinder();
}

void CTool::OnDeactivate()
{
    EraseFeedback();
    SetVCBEnabled(false);
}

void CTool::OnSuspend()
{
    // Must be read before the box is switched off, or OnResume would always restore a disabled
    // box.
    m_bVCBWasEditable = IsVCBEditable();
    SetVCBEnabled(false);
    EraseFeedback();
}

void CTool::OnResume()
{
    SetVCBEnabled(m_bVCBWasEditable);
    // Tests support, not UseFastFeedback: UpdateFeedback itself then chooses between drawing at
    // once and invalidating the view.
    if (SupportsFastFeedback())
    {
        if (ISketchView* pView = GetView())
            UpdateFeedback(pView);
    }
}

int CTool::GetRequiredLOD()
{
    return Preferences::GetRequiredToolLOD();
}

CBoundingBox3d CTool::GetExtents()
{
    return CBoundingBox3d();
}

CString CTool::GetIdText()
{
    CString text;
    text.Format(u"%d", static_cast<int>(m_id));
    return text;
}

// ---- feedback

void CTool::DrawFeedback(ISketchView* pView)
{
    if (pView == nullptr)
        return;
    // The OpenGL calls below act on whichever context is current, so the view's context has to be
    // made current first.
    pView->MakeCurrent();
    const auto drawIntoFrontBuffer = [this, pView]
    {
        // Feedback is tested against the depth of the scene but does not write its own, so later
        // feedback is still hidden by the model alone. GL_LEQUAL lets through lines at exactly the
        // depth of a face already drawn, which GL_LESS would reject.
        glDepthMask(GL_FALSE);
        glDrawBuffer(GL_FRONT);
        glDepthFunc(GL_LEQUAL);
        pView->SetupProjection();
        CLayer* pLayer = nullptr;
        if (CKorvantaModel* pModel = GetModel())
        {
            CComponent* pRoot = pModel->GetRootComponent();
            CLayerManager* pLayers = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
            pLayer = pLayers != nullptr ? pLayers->GetDefaultLayer() : nullptr;
            if (pLayer != nullptr)
                pView->PushLayer(pLayer);
        }
        // Draw runs with the root's default layer pushed when there is one. pLayer stays null
        // otherwise, which keeps the push and the pop below paired.
        Draw(pView);
        if (pLayer != nullptr)
            pView->PopLayer();
        // Waits until the feedback has really been drawn before the depth state and the draw
        // buffer are set back for ordinary frames.
        glFinish();
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glReadBuffer(GL_FRONT);
        glDrawBuffer(GL_BACK);
    };
    if (auto* pSketchView = dynamic_cast<CSketchView*>(pView))
    {
        // The view draws no frame while its front buffer holds the feedback, also when presenting the
        // frame below it asks for one.
        const CViewFrame::FeedbackGuard guard = pSketchView->HoldFramesForFeedback();
        // Presenting the frame first replaces what the front buffer held, including feedback from
        // an earlier call, so successive positions of the tool do not pile up.
        pSketchView->SwapBuffers();
        pSketchView->BeginFeedbackOverFrame();
        drawIntoFrontBuffer();
        pSketchView->EndFeedbackOverFrame();
    }
    else
        drawIntoFrontBuffer();
    m_bFeedbackDrawn = true;
}

// Does nothing unless DrawFeedback has run since the last erase. In fast mode presenting the frame
// again covers the feedback; if fast mode has been switched off meanwhile, a normal redraw removes
// it.
void CTool::EraseFeedback()
{
    if (!m_bFeedbackDrawn)
        return;
    ISketchView* pView = GetView();
    if (UseFastFeedback())
    {
        if (pView != nullptr)
        {
            pView->MakeCurrent();
            glFinish();
            if (auto* pSketchView = dynamic_cast<CSketchView*>(pView))
                pSketchView->SwapBuffers();
        }
    }
    else if (pView != nullptr)
        UpdateFeedback(pView);
    m_bFeedbackDrawn = false;
}

bool CTool::UseFastFeedback()
{
    return m_bSlowView && SupportsFastFeedback();
}

// A null view falls back to m_pView only, not to the active view, so a tool without its own view
// does nothing here. The overload without arguments goes through GetView() and does reach the
// active view.
void CTool::UpdateFeedback(ISketchView* pView)
{
    if (pView == nullptr)
        pView = m_pView;
    if (pView == nullptr)
        return;
    if (UseFastFeedback())
        DrawFeedback(pView);
    else
        pView->Invalidate(false);
}

void CTool::UpdateFeedback()
{
    if (ISketchView* pView = GetView())
        UpdateFeedback(pView);
}

// The answer is cached in m_bSlowView and UseFastFeedback relies on it, so a view that becomes
// slow or quick later has no effect until this is called again, as OnActivate does.
void CTool::CheckViewSpeed()
{
    m_bSlowView = false;
    if (ISketchView* pView = GetView())
        m_bSlowView = pView->NeedsFastFeedback();
}

// ---- measurements box and status panes

void CTool::SetVCBEnabled(bool bEnabled)
{
    // A tool of a document that is not the current one (one closing behind another's window) changes
    // its own document's box, not the current one's.
    if (m_pToolManager != nullptr && m_pToolManager != CToolManager::GetCurrent())
    {
        m_pToolManager->SetVCBEditableState(bEnabled);
        return;
    }
    // When the state already matches, the box is left alone, value included. Only a real change
    // from enabled to disabled clears the value.
    if (::IsVCBEditable() == bEnabled)
        return;
    SetVCBEditable(bEnabled);
    if (!bEnabled)
        ClearVCBValue();
}

void CTool::SetVCBValue(const CString& text)
{
    // Characters typed so far are dropped from the view first, so they cannot be mixed with the
    // value now shown in pane 2.
    ISketchView* pView = GetView();
    if (pView != nullptr)
        pView->SetEditText(CString());
    ::SetStatusPaneText(2, text, true, pView);
}

void CTool::ClearVCBValue()
{
    SetVCBValue(CString());
}

// Picks the document by the same test as SetVCBEnabled, so the state OnSuspend saves and the one
// OnResume restores concern the same box.
bool CTool::IsVCBEditable()
{
    if (m_pToolManager != nullptr && m_pToolManager != CToolManager::GetCurrent())
        return m_pToolManager->GetVCBEditable();
    return ::IsVCBEditable();
}

void CTool::SetStatusPaneId(int pane, UINT nID, bool bUpdate)
{
    ::SetStatusPaneId(pane, nID, bUpdate, GetView());
}

void CTool::SetStatusPaneText(int pane, const CString& text, bool bUpdate)
{
    ::SetStatusPaneText(pane, text, bUpdate, GetView());
}

// ---- hints and tool tips

void CTool::ShowTip(const CString& text, int kind, const POINT* pAt)
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    if (text.IsEmpty())
        pView->HideToolTip(kind);
    else if (pAt != nullptr)
        pView->ShowToolTipAt(*pAt, text, kind);
    else
        pView->ShowToolTip(text, kind);
}

// Id 0 leaves the text empty, which hides the tip of that kind: ShowHint(0) has the same effect as
// HideHint().
void CTool::ShowTip(UINT nID, int kind, const POINT* pAt)
{
    CString text;
    if (nID != 0)
        text.LoadString(nID);
    ShowTip(text, kind, pAt);
}

void CTool::ShowHint(UINT nID)
{
    ShowTip(nID, kHintTip, nullptr);
}

void CTool::ShowHint(const CString& text)
{
    ShowTip(text, kHintTip, nullptr);
}

void CTool::ShowHintAt(int x, int y, UINT nID)
{
    const POINT at{x, y};
    ShowTip(nID, kHintTip, &at);
}

void CTool::HideHint()
{
    if (ISketchView* pView = GetView())
        pView->HideToolTip(kHintTip);
}

void CTool::ShowToolTip(const CString& text)
{
    ShowTip(text, kErrorTip, nullptr);
}

void CTool::ShowToolTip(UINT nID)
{
    ShowTip(nID, kErrorTip, nullptr);
}

void CTool::ShowToolTip(const CString& text, bool bFlag)
{
    ShowTip(text, bFlag ? kLateTip : kTip, nullptr);
}

void CTool::ShowToolTip(UINT nID, bool bFlag)
{
    ShowTip(nID, bFlag ? kLateTip : kTip, nullptr);
}

void CTool::ShowToolTipAt(int x, int y, const CString& text)
{
    const POINT at{x, y};
    ShowTip(text, kErrorTip, &at);
}

void CTool::ShowToolTipAt(int x, int y, UINT nID)
{
    const POINT at{x, y};
    ShowTip(nID, kErrorTip, &at);
}

void CTool::ShowToolTipAt(int x, int y, const CString& text, bool bFlag)
{
    const POINT at{x, y};
    ShowTip(text, bFlag ? kLateTip : kTip, &at);
}

void CTool::ShowToolTipAt(int x, int y, UINT nID, bool bFlag)
{
    const POINT at{x, y};
    ShowTip(nID, bFlag ? kLateTip : kTip, &at);
}

void CTool::HideToolTip()
{
    if (ISketchView* pView = GetView())
        pView->HideToolTip(kErrorTip);
}

// ---- in-place label editing

void CTool::EditText(CText* pText, ISketchView* pView, int flag)
{
    if (pText == nullptr || pView == nullptr)
        return;
    m_pEditText = pText;
    // The model's anchor code places the editor; its justification aligns the lines.
    CPoint3d points[4];
    int anchorCode = 0;
    int lines = 0;
    pText->ComputeLeaderPoints(pView, points, anchorCode, lines);
    CString text = pText->GetText();
    if (text.IsEmpty())
        text = u"Text";
    IUserText* pUserText = CreateTextProvider();
    pUserText->StartEditing(pView, points[3], anchorCode, lines, text, pText->GetFont(), true);
    // Set last: until then OnNotify ignores every editing notification, so one sent while the
    // editor starts is not taken as the end of this edit.
    m_bEditingText = true;
}

void CTool::EditDimensionText(CDimension* pDimension, ISketchView* pView, int flag)
{
    if (pDimension == nullptr || pView == nullptr)
        return;
    CPoint3d point;
    int anchorCode = 0;
    int lines = 0;
    pDimension->GetTextPlacement(pView, point, anchorCode, lines);
    int noPlaceholder = 0;
    const CString text = pDimension->GetDisplayText(pView, &noPlaceholder);
    CDimensionStyle* pStyle = pDimension->GetDimensionStyle();
    // The style's font is used whenever the dimension has a style; its own font counts only
    // without one.
    CKvFont* pFont = pStyle != nullptr ? pStyle->GetFont() : pDimension->GetFont();
    IUserText* pUserText = CreateTextProvider();
    pUserText->StartEditing(pView, point, anchorCode, lines, text, pFont, false);
    m_pEditDimension = pDimension;
    m_bEditingText = true;
}

void CTool::OnNotify(const char* name, void* data)
{
    // Notifications carry no tool, so this flag is what keeps an idle tool from reacting to
    // another tool's edit.
    if (!m_bEditingText || name == nullptr)
        return;
    const std::string_view which(name);
    if (which == notification::kEndEditing)
    {
        ISketchView* pView = GetView();
        if (data == nullptr || pView == nullptr)
        {
            AfxAssertFailedLine(kToolSource, 1219, "0");
            return;
        }
        const CString text = static_cast<IUserText*>(data)->GetText();
        CUndoManager* pUndo = GetUndoManager();
        if (m_pEditText != nullptr)
        {
            // An empty result leaves the label as it was and opens no operation, so clearing the
            // editor does not erase the text.
            if (!text.IsEmpty())
            {
                if (pUndo != nullptr)
                    pUndo->StartOperation(kEditTextOperation);
                m_pEditText->SetText(text);
                if (pUndo != nullptr)
                    pUndo->CommitOperation(3);
            }
        }
        else if (m_pEditDimension != nullptr)
        {
            int noPlaceholder = 0;
            // The result is compared with what the dimension displays. If it shows 2.5 and the
            // editor closes with 2.5, SetText is not called: the dimension is not given a fixed
            // text and no undo step appears.
            if (text.Compare(m_pEditDimension->GetDisplayText(pView, &noPlaceholder)) != 0)
            {
                if (pUndo != nullptr)
                    pUndo->StartOperation(kEditDimensionOperation);
                m_pEditDimension->SetText(text);
                if (pUndo != nullptr)
                    pUndo->CommitOperation(3);
            }
        }
        m_pEditText = nullptr;
        m_pEditDimension = nullptr;
        m_bEditingText = false;
    }
    else if (which == notification::kCancelEditing)
    {
        m_pEditText = nullptr;
        m_pEditDimension = nullptr;
        m_bEditingText = false;
    }
}

// ---- CEditString

CEditString::CEditString() : m_position(0), m_bInsert(true) {}

// The caret is an index between characters, from 0 to the text's length, and each method keeps it
// in that range.
CEditString::CEditString(const CString& text) : m_text(text), m_position(text.GetLength()), m_bInsert(true) {}

CEditString& CEditString::operator=(const CString& text)
{
    m_text = text;
    m_position = text.GetLength();
    return *this;
}

void CEditString::Clear()
{
    m_text.Empty();
    m_position = 0;
    m_bInsert = true;
}

bool CEditString::InsertChar(TCHAR ch, int repeatCount, int flags)
{
    // Only codes below 32 are refused, so keys such as kKeyBackspace (127) have to be sent to
    // HandleKey instead.
    if (ch < 32)
        return false;
    if (m_position >= m_text.GetLength())
    {
        m_text += CString(ch);
        m_position = m_text.GetLength();
    }
    else
    {
        m_text.Insert(m_position, ch);
        ++m_position;
    }
    return true;
}

// Moves at either end of the text are ignored. With "abc" and the caret at 1, forward delete gives
// "ac" with the caret still at 1, while backspace gives "bc" with the caret at 0.
bool CEditString::HandleKey(UINT key, int repeatCount, int flags)
{
    const int length = m_text.GetLength();
    switch (key)
    {
    case kKeyRightArrow:
        if (m_position < length)
            ++m_position;
        return false;
    case kKeyLeftArrow:
        if (m_position > 0)
            --m_position;
        return false;
    case kKeyHome:
        m_position = 0;
        return false;
    case kKeyEnd:
        m_position = length;
        return false;
    case kKeyForwardDelete:
        if (m_position >= length)
            return false;
        m_text.Delete(m_position, 1);
        return true;
    case kKeyBackspace:
        if (m_position <= 0)
            return false;
        // The caret steps back first, so that it then indexes the character to remove.
        --m_position;
        m_text.Delete(m_position, 1);
        return true;
    default:
        return false;
    }
}
