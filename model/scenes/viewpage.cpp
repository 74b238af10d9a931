/*
 * Stores a scene's view state and puts it back on the model: camera, rendering options and style,
 * shadows, sketch axes, hidden elements, layer exceptions, section planes and background image.
 * The bits in m_flags say which parts count; UpdateFromModel captures the flagged parts from the
 * model and Activate plays them back in a fixed order. Options, shadows and axes are objects the
 * page creates and erases itself, the background image is reference counted, and the style and the
 * list entries are bare pointers to objects owned elsewhere. OnEntityErased and OnModelEvent
 * therefore have to prune the lists before those pointers go stale. Serialize writes the layout of
 * the chosen file version and reads older schemas, so its fields must stay in step on both sides.
 */
#include "model/scenes/viewpage.h"

#include <algorithm>
#include <cmath>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

// VERSIONABLE_SCHEMA lets objects with a schema other than 11 reach Serialize, whose loading half
// tests the schema field by field. A new stored field needs a higher number here and a matching
// test there.
IMPLEMENT_SERIAL(CViewPage, CKorvantaPage, VERSIONABLE_SCHEMA | 11)

namespace
{

// A stored count of object references, checked against what is left (each takes two bytes or more).
LONG ReadReferenceCount(CArchive& ar)
{
    // A count of 5 needs at least 10 bytes left. The widening to 64 bits comes before the
    // doubling, so a huge count cannot wrap to a small one and pass; without the check a damaged
    // count would drive the reading loops far past the data.
    LONG count = 0;
    ar >> count;
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    return count;
}

// This default is the reference for m_layers: a listed layer is shown if it is hidden by default
// and hidden if it is visible by default.
bool IsHiddenByDefault(const CLayer* pLayer)
{
    return (pLayer->GetPageFlags() & kLayerHiddenByDefault) != 0;
}

// Answers null for a null model or one without a root component, so callers test only the result.
CLayerManager* LayerManagerOf(CKorvantaModel* pModel)
{
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    return pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
}

// The vector is returned by value, so callers may change the elements while they walk it. A
// missing model or root gives an empty list, and the loops over it do nothing.
std::vector<CDrawingElement*> TopLevelElements(CKorvantaModel* pModel)
{
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    return pRoot != nullptr ? pRoot->GetElements() : std::vector<CDrawingElement*>();
}

} // namespace

// Serialization creates the object through this constructor before Serialize fills it. With flags
// 0 no part is in use until the flags are read or set.
CViewPage::CViewPage() : CViewPage(u"", u"", 0) {}

// The three part pointers start null and are created on first use. Both times start at -1, the
// mark that makes the getters answer the application's defaults.
CViewPage::CViewPage(LPCTSTR lpszName, LPCTSTR lpszDescription, UINT flags)
    : CEntityInherit(lpszName, lpszDescription), m_bIncludeInAnimation(true), m_flags(flags),
      m_pStyle(nullptr), m_pRenderingOptions(nullptr), m_pShadowInfo(nullptr), m_pSketchCS(nullptr),
      m_transitionTime(-1.0), m_delayTime(-1.0), m_pBackgroundImage(nullptr), m_bListensToModel(true)
{
}

// Options, shadows and axes are duplicated because each page erases its own; sharing a pointer
// would erase it twice. The style and the list entries are shared, as the page does not own them.
// The background image is not taken over, and the copy starts with m_bListensToModel false.
CViewPage::CViewPage(const CViewPage& other)
    : CEntityInherit(other), m_bIncludeInAnimation(other.m_bIncludeInAnimation), m_flags(other.m_flags),
      m_camera(other.m_camera), m_hiddenElements(other.m_hiddenElements), m_pStyle(other.m_pStyle),
      m_pRenderingOptions(nullptr), m_pShadowInfo(nullptr), m_pSketchCS(nullptr), m_layers(other.m_layers),
      m_sectionPlanes(other.m_sectionPlanes), m_tabLabel(other.m_tabLabel),
      m_transitionTime(other.m_transitionTime), m_delayTime(other.m_delayTime), m_pBackgroundImage(nullptr),
      m_bListensToModel(false)
{
    if (other.m_pRenderingOptions != nullptr)
    {
        m_pRenderingOptions = new CRenderingOptions;
        *m_pRenderingOptions = *other.m_pRenderingOptions;
    }
    if (other.m_pShadowInfo != nullptr)
    {
        m_pShadowInfo = new CShadowInfo;
        *m_pShadowInfo = *other.m_pShadowInfo;
    }
    if (other.m_pSketchCS != nullptr)
    {
        m_pSketchCS = new CSketchCS;
        m_pSketchCS->CopyFrom(*other.m_pSketchCS);
    }
}

// After Erase the pointers are already null, so this second disposal finds nothing to do.
CViewPage::~CViewPage()
{
    DisposeOwnedParts();
}

// Each pointer is cleared before its object is erased, so code reached from Erase that looks back
// at this page finds null instead of an object being torn down. Calling this twice is harmless.
void CViewPage::DisposeOwnedParts()
{
    if (CRenderingOptions* pOptions = m_pRenderingOptions)
    {
        m_pRenderingOptions = nullptr;
        pOptions->Erase();
    }
    if (CShadowInfo* pShadows = m_pShadowInfo)
    {
        m_pShadowInfo = nullptr;
        pShadows->Erase();
    }
    if (CSketchCS* pAxes = m_pSketchCS)
    {
        m_pSketchCS = nullptr;
        pAxes->Erase();
    }
    // Gives back the page's reference; the image itself lives on while others hold it.
    SetBackgroundImage(nullptr);
}

void CViewPage::SetBackgroundImage(CBackgroundImage* pBackground)
{
    // The new one is held first: passing the current image must not let it go.
    if (pBackground != nullptr)
        pBackground->AddReference();
    // The member already points to the new image when the old one is released, so a release that
    // destroys the old image leaves no stale pointer here. Replacing A by B adds one reference to
    // B and takes one from A.
    CBackgroundImage* pOld = m_pBackgroundImage;
    m_pBackgroundImage = pBackground;
    if (pOld != nullptr)
        pOld->Release();
}

void CViewPage::Erase()
{
    // The change is recorded while the parts are still in place; after the disposal there would be
    // nothing left to record.
    RecordChange(true);
    DisposeOwnedParts();
    // The style is only forgotten, not erased, since the style manager owns it.
    m_pStyle = nullptr;
    CKorvantaPage::Erase();
}

// Pointers change hands without being copied or counted: each owned part still has one owner
// afterwards, and the background image's reference moves along with its pointer.
void CViewPage::SwapOwn(CViewPage& other)
{
    std::swap(m_flags, other.m_flags);
    std::swap(m_camera, other.m_camera);
    std::swap(m_pStyle, other.m_pStyle);
    std::swap(m_pRenderingOptions, other.m_pRenderingOptions);
    std::swap(m_pShadowInfo, other.m_pShadowInfo);
    std::swap(m_pSketchCS, other.m_pSketchCS);
    std::swap(m_hiddenElements, other.m_hiddenElements);
    std::swap(m_layers, other.m_layers);
    std::swap(m_sectionPlanes, other.m_sectionPlanes);
    std::swap(m_tabLabel, other.m_tabLabel);
    std::swap(m_pBackgroundImage, other.m_pBackgroundImage);
}

// Only reports the mismatch; nothing is exchanged.
void CViewPage::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pPage");
}

// ---- queries

LPCTSTR CViewPage::GetTabLabel()
{
    // A scene named Front gives "Front" when it is in the animation and "(Front)" when it is not;
    // a 2D camera makes the latter "(Front) (2D)". The name is passed as an argument, so a percent
    // sign in it is not taken as a format. The returned pointer is into m_tabLabel and holds only
    // until the label is next changed.
    m_tabLabel.Format(m_bIncludeInAnimation ? u"%s" : u"(%s)", static_cast<LPCTSTR>(GetName()));
    if (m_camera.Is2d())
        m_tabLabel += u" (2D)";
    return m_tabLabel;
}

double CViewPage::GetTransitionTime() const
{
    // Zero is a time of its own, an immediate change; any negative value selects the default.
    return m_transitionTime >= 0.0 ? m_transitionTime : CPageOptions::GetDefaultTransitionTime();
}

double CViewPage::GetDelayTime() const
{
    return m_delayTime >= 0.0 ? m_delayTime : CSlideshowOptions::GetDefaultSlideTime();
}

double CViewPage::GetDelayTime(const CViewPage* pPage)
{
    // A null page gets the default, so a caller without a scene needs no test of its own.
    return pPage != nullptr ? pPage->GetDelayTime() : CSlideshowOptions::GetDefaultSlideTime();
}

bool CViewPage::HasTransition() const
{
    if (!CPageOptions::GetDefaultShowTransition())
        return false;
    // Axes, hidden geometry and layers alone do not animate.
    if ((m_flags & (kPageCamera | kPageRenderingOptions | kPageShadows | kPageSectionPlanes)) == 0)
        return false;
    // The raw member is tested, not GetTransitionTime: the default mark -1 has magnitude 1 and so
    // counts as a transition, while a stored 0 means none.
    return std::fabs(m_transitionTime) >= tavrel::geometry::g_lengthTolerance;
}

void CViewPage::ApplyStyle()
{
    // Two managers take part: the active one applies the style, while the model's own one tells
    // which style is selected. The style is written into the page's captured options, hence the
    // guard on both the options object and its flag.
    CKvrStyleManager* pActive = GetActiveStyleManager();
    if (pActive == nullptr || m_pStyle == nullptr || m_pRenderingOptions == nullptr ||
        (m_flags & kPageRenderingOptions) == 0)
        return;
    CKorvantaModel* pModel = GetModel();
    const CKvrStyleManager* pOwn = pModel != nullptr ? pModel->GetStyleManager() : nullptr;
    // A scene saved with the selected style keeps the settings it saved: the style's working copy is
    // what the view shows now, and taking it would leave every such scene showing the view as it is
    // instead of as the scene saved it.
    if (pOwn != nullptr && m_pStyle == pOwn->GetSelectedStyle())
        return;
    // Lives to the end of the function, so it covers the whole of the call below.
    CNotificationSuspender quiet;
    pActive->ApplyStyleToPage(m_pStyle, this, false, false);
}

void CViewPage::GetPageWatermarks(std::vector<CWatermark*>& watermarks) const
{
    // The watermarks come from the page's style, and no style reaches a scene yet.
    watermarks.clear();
}

// The list is handed over even when it is empty, which replaces whatever watermarks the manager
// held before.
void CViewPage::ApplyWatermarks()
{
    std::vector<CWatermark*> watermarks;
    GetPageWatermarks(watermarks);
    CKorvantaModel* pModel = GetModel();
    if (pModel != nullptr && pModel->GetWatermarkManager() != nullptr)
        pModel->GetWatermarkManager()->SetWatermarks(watermarks);
}

// ---- changes of the stored parts

void CViewPage::SetFlags(UINT mask, bool bOn)
{
    // A page with a background image has to keep its camera and axes. The refusal covers the whole
    // call: switching off kPageCamera | kPageShadows leaves the shadows on as well.
    if (m_pBackgroundImage != nullptr && !bOn && (mask & (kPageCamera | kPageAxes)) != 0)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    RecordChange(true);
    // Only the bits change: no part is created or cleared as in the SetUses methods. A flag can
    // thus be on while its part is still null, which Activate and DropMissingPartFlags allow for.
    m_flags = bOn ? (m_flags | mask) : (m_flags & ~mask);
}

void CViewPage::SetUsesCamera(bool bOn)
{
    if (m_pBackgroundImage != nullptr && !bOn)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    // Calls that change nothing leave before RecordChange. Past this point the bit is known to
    // differ, so the toggle below sets it to bOn.
    if (((m_flags & kPageCamera) != 0) == bOn)
        return;
    RecordChange(true);
    m_flags ^= kPageCamera;
}

void CViewPage::SetUsesRenderingOptions(bool bOn)
{
    // A flag that is already on with no options behind it, as SetFlags can leave it, does not
    // return here but goes on to create them.
    if (((m_flags & kPageRenderingOptions) != 0) == bOn && (!bOn || m_pRenderingOptions != nullptr))
        return;
    RecordChange(true);
    if (!bOn)
    {
        // The captured options are kept; switching the part on again brings them back instead of
        // the model's current ones.
        m_flags &= ~kPageRenderingOptions;
        return;
    }
    m_flags |= kPageRenderingOptions;
    CKorvantaModel* pModel = GetModel();
    if (m_pRenderingOptions == nullptr)
    {
        // Only a newly created object is filled from the model. Without a model it keeps the
        // values its constructor gave it.
        m_pRenderingOptions = new CRenderingOptions;
        if (pModel != nullptr && pModel->GetRenderingOptions() != nullptr)
            *m_pRenderingOptions = *pModel->GetRenderingOptions();
    }
}

void CViewPage::SetUsesShadows(bool bOn)
{
    if (((m_flags & kPageShadows) != 0) == bOn && (!bOn || m_pShadowInfo != nullptr))
        return;
    RecordChange(true);
    if (!bOn)
    {
        m_flags &= ~kPageShadows;
        return;
    }
    m_flags |= kPageShadows;
    if (m_pShadowInfo == nullptr)
        m_pShadowInfo = new CShadowInfo;
    // Unlike the options and the axes, the shadows are taken from the model each time the part is
    // switched on, so settings kept from earlier use are overwritten.
    CKorvantaModel* pModel = GetModel();
    if (pModel != nullptr && pModel->GetShadowInfo() != nullptr)
        *m_pShadowInfo = *pModel->GetShadowInfo();
}

void CViewPage::SetUsesAxes(bool bOn)
{
    if (m_pBackgroundImage != nullptr && !bOn)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    if (((m_flags & kPageAxes) != 0) == bOn && (!bOn || m_pSketchCS != nullptr))
        return;
    RecordChange(true);
    if (!bOn)
    {
        m_flags &= ~kPageAxes;
        return;
    }
    m_flags |= kPageAxes;
    CKorvantaModel* pModel = GetModel();
    // Axes kept from earlier use win over the model's: the active ones are copied only into a new
    // object.
    if (m_pSketchCS == nullptr)
    {
        m_pSketchCS = new CSketchCS;
        if (pModel != nullptr && pModel->GetActiveSketchCS() != nullptr)
            m_pSketchCS->CopyFrom(*pModel->GetActiveSketchCS());
    }
}

void CViewPage::SetUsesHiddenGeometry(bool bOn)
{
    // Switching off goes ahead while entries remain, even with the flag already off, so that flag
    // and list end up cleared together.
    if (((m_flags & kPageHiddenGeometry) != 0) == bOn && (bOn || m_hiddenElements.empty()))
        return;
    RecordChange(true);
    if (bOn)
    {
        // The list starts out empty, which on activation means that no element is hidden;
        // UpdateFromModel fills it.
        m_flags |= kPageHiddenGeometry;
        return;
    }
    m_flags &= ~kPageHiddenGeometry;
    m_hiddenElements.clear();
}

void CViewPage::SetUsesLayers(bool bOn)
{
    if (((m_flags & kPageLayers) != 0) == bOn && (bOn || m_layers.empty()))
        return;
    RecordChange(true);
    if (bOn)
    {
        // With the flag on and no entries, the page stands for all layers in their default state.
        m_flags |= kPageLayers;
        return;
    }
    m_flags &= ~kPageLayers;
    m_layers.clear();
}

void CViewPage::SetUsesSectionPlanes(bool bOn)
{
    if (((m_flags & kPageSectionPlanes) != 0) == bOn && (bOn || m_sectionPlanes.empty()))
        return;
    RecordChange(true);
    if (bOn)
    {
        // An empty list with the flag on still has effect: Activate then hands the model an empty
        // set of active planes.
        m_flags |= kPageSectionPlanes;
        return;
    }
    m_flags &= ~kPageSectionPlanes;
    m_sectionPlanes.clear();
}

bool CViewPage::SetLayerVisibleInPage(CLayer* pLayer, bool bVisible)
{
    // False means that the page does not keep layers or got none; true is answered even if the
    // list needed no change.
    if ((m_flags & kPageLayers) == 0 || pLayer == nullptr)
        return false;
    // Only departures from the default are listed. For a layer hidden by default, showing it is an
    // exception (true == true) and hiding it is not; for one visible by default, hiding it is the
    // exception (false == false). The search below keeps a layer from being added twice.
    const bool bException = bVisible == IsHiddenByDefault(pLayer);
    auto found = std::find(m_layers.begin(), m_layers.end(), pLayer);
    if (bException && found == m_layers.end())
        m_layers.push_back(pLayer);
    else if (!bException && found != m_layers.end())
        m_layers.erase(found);
    return true;
}

void CViewPage::CopyStateFrom(const CViewPage& other)
{
    // A part is copied only if both pages use it: with camera and shadows here and camera and
    // layers there, only the camera is taken. The flags themselves, the times and the background
    // image are left alone.
    const UINT both = m_flags & other.m_flags;
    if (both & kPageCamera)
        m_camera = other.m_camera;
    if (both & kPageRenderingOptions)
    {
        // The style travels with the options, as it names the style they were captured under.
        m_pStyle = other.m_pStyle;
        if (other.m_pRenderingOptions != nullptr)
        {
            if (m_pRenderingOptions == nullptr)
                m_pRenderingOptions = new CRenderingOptions;
            *m_pRenderingOptions = *other.m_pRenderingOptions;
        }
    }
    if ((both & kPageShadows) != 0 && other.m_pShadowInfo != nullptr)
    {
        if (m_pShadowInfo == nullptr)
            m_pShadowInfo = new CShadowInfo;
        m_pShadowInfo->CopyShadowSettings(*other.m_pShadowInfo);
    }
    if ((both & kPageAxes) != 0 && other.m_pSketchCS != nullptr)
    {
        if (m_pSketchCS == nullptr)
            m_pSketchCS = new CSketchCS;
        m_pSketchCS->CopyFrom(*other.m_pSketchCS);
    }
    if (both & kPageSectionPlanes)
        m_sectionPlanes = other.m_sectionPlanes;
    if (both & kPageHiddenGeometry)
        m_hiddenElements = other.m_hiddenElements;
    if (both & kPageLayers)
        m_layers = other.m_layers;
}

void CViewPage::UpdateFromModel(CKorvantaModel* pModel, const CCamera* pCamera,
                                const CRenderingOptions* pOptions, UINT mask, bool bApplyLayerOverrides)
{
    if (pModel == nullptr)
        return;
    // Asking for a part does not switch it on: bits of mask that the page does not use are
    // dropped.
    const UINT parts = mask & m_flags;
    if (parts & kPageCamera)
    {
        m_camera = pCamera != nullptr ? *pCamera : pModel->GetCamera();
        // The image belongs to the camera part. A model without one passes null, which releases
        // the image held so far.
        SetBackgroundImage(pModel->GetBackgroundImage());
    }
    if (parts & kPageRenderingOptions)
    {
        if (m_pRenderingOptions == nullptr)
            m_pRenderingOptions = new CRenderingOptions;
        // The caller's options win over the model's; with neither, the page keeps what it has.
        const CRenderingOptions* pSource = pOptions != nullptr ? pOptions : pModel->GetRenderingOptions();
        if (pSource != nullptr)
            *m_pRenderingOptions = *pSource;
        const CKvrStyleManager* pStyles = pModel->GetStyleManager();
        // Remembered so that ApplyStyle can tell a scene that was saved with the selected style.
        m_pStyle = pStyles != nullptr ? pStyles->GetSelectedStyle() : nullptr;
    }
    if ((parts & kPageShadows) != 0 && pModel->GetShadowInfo() != nullptr)
    {
        if (m_pShadowInfo == nullptr)
            m_pShadowInfo = new CShadowInfo;
        *m_pShadowInfo = *pModel->GetShadowInfo();
    }
    if ((parts & kPageAxes) != 0 && pModel->GetActiveSketchCS() != nullptr)
    {
        if (m_pSketchCS == nullptr)
            m_pSketchCS = new CSketchCS;
        m_pSketchCS->CopyFrom(*pModel->GetActiveSketchCS());
    }
    if (parts & kPageSectionPlanes)
        m_sectionPlanes = pModel->GetActiveSectionPlanes();
    if (parts & kPageHiddenGeometry)
    {
        // The list is rebuilt from nothing, so elements shown since the last capture drop out.
        // Only the root component's own elements are looked at, the same set that Activate shows
        // again.
        m_hiddenElements.clear();
        for (CDrawingElement* pElement : TopLevelElements(pModel))
            if (pElement != nullptr && pElement->IsHiddenFlag())
                m_hiddenElements.Add(pElement);
    }
    if (parts & kPageLayers)
    {
        m_layers.clear();
        // A layer away from its default is recorded as a bare exception; ApplyLayers works out its
        // visibility again from the default flag.
        if (CLayerManager* pLayers = LayerManagerOf(pModel))
            for (int i = 0; i < pLayers->GetCount(); ++i)
                if (CLayer* pLayer = pLayers->GetLayer(i);
                    pLayer != nullptr && !pLayer->IsInDefaultState(bApplyLayerOverrides))
                    m_layers.push_back(pLayer);
    }
}

// ---- showing the scene

void CViewPage::Activate()
{
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr)
        return;
    // The camera is set before the other parts and through GetCameraForView, not from the member
    // directly.
    if (m_flags & kPageCamera)
        pModel->SetCamera(GetCameraForView(nullptr));
    // A part switched on but not yet captured leaves the model's settings as they are.
    if ((m_flags & kPageRenderingOptions) != 0 && m_pRenderingOptions != nullptr)
    {
        // Observers get the address of this local, 0 before the options change and 1 after, so
        // they must read it during the call and not keep it.
        int stage = 0;
        CNotificationCenter::GetInstance()->PostNotification(notification::kPageActivation, &stage);
        pModel->SetRenderingOptions(*m_pRenderingOptions);
        stage = 1;
        CNotificationCenter::GetInstance()->PostNotification(notification::kPageActivation, &stage);
        ApplyWatermarks();
    }
    if ((m_flags & kPageShadows) != 0 && m_pShadowInfo != nullptr)
        pModel->SetShadowInfo(*m_pShadowInfo);
    if ((m_flags & kPageAxes) != 0 && m_pSketchCS != nullptr)
        pModel->CopySketchCS(*m_pSketchCS);
    if (m_flags & kPageSectionPlanes)
        pModel->SetActiveSectionPlanes(m_sectionPlanes);
    if (m_flags & kPageHiddenGeometry)
    {
        // Everything hidden is shown first, then the listed elements are hidden. Without the first
        // pass, elements hidden by the previously shown scene would stay hidden in this one.
        for (CDrawingElement* pElement : TopLevelElements(pModel))
            if (pElement != nullptr && pElement->IsHiddenFlag())
                pElement->SetHidden(false);
        for (CEntity* pEntity : m_hiddenElements)
            if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity))
                pElement->SetHidden(true);
    }
    ApplyLayers();
    // The base class runs last, when the model already shows the scene.
    CKorvantaPage::Activate();
}

bool CViewPage::ApplyLayers()
{
    CLayerManager* pLayers = LayerManagerOf(GetModel());
    if ((m_flags & kPageLayers) == 0 || pLayers == nullptr)
        return false;
    bool bChanged = false;
    // The first pass puts strayed layers back to their default, the second turns the listed ones
    // the other way. A layer hidden by default and listed gets SetLayerHidden(false). In reverse
    // order the reset would undo the exceptions.
    for (int i = 0; i < pLayers->GetCount(); ++i)
    {
        CLayer* pLayer = pLayers->GetLayer(i);
        if (pLayer != nullptr && !pLayer->IsInDefaultState(false))
        {
            pLayers->SetLayerHidden(pLayer, IsHiddenByDefault(pLayer));
            bChanged = true;
        }
    }
    for (CLayer* pLayer : m_layers)
        if (pLayer != nullptr)
            pLayers->SetLayerHidden(pLayer, !IsHiddenByDefault(pLayer));
    // True tells that layers were set, not that the picture differs: a listed layer may already
    // have been in the wanted state.
    return bChanged || !m_layers.empty();
}

void CViewPage::PostFrameNotification(CViewPage* pLeaving, CViewPage* pShown, double weight)
{
    // The data sits on the stack, so observers may use it only while the notification is being
    // delivered.
    PageFrameData data{pLeaving, pShown, weight};
    CNotificationCenter::GetInstance()->PostNotification(notification::kPageFrame, &data);
}

// ---- database events

void CViewPage::OnEntityErased(CEntity* pEntity)
{
    // Spares pages without references the casts below, as this can run for any erased entity.
    if (m_hiddenElements.empty() && m_layers.empty() && m_sectionPlanes.empty())
        return;
    if (dynamic_cast<CDrawingElement*>(pEntity) != nullptr)
        m_hiddenElements.Remove(pEntity);
    if (auto* pLayer = dynamic_cast<CLayer*>(pEntity))
    {
        auto found = std::find(m_layers.begin(), m_layers.end(), pLayer);
        if (found != m_layers.end())
            m_layers.erase(found);
    }
    if (auto* pPlane = dynamic_cast<CSectionPlane*>(pEntity))
    {
        auto found = std::find(m_sectionPlanes.begin(), m_sectionPlanes.end(), pPlane);
        if (found != m_sectionPlanes.end())
            m_sectionPlanes.erase(found);
    }
}

void CViewPage::OnModelEvent(CKorvantaModel*)
{
    // The flags stay on, so such a part now reads as nothing hidden, layers at their defaults and
    // no active planes.
    m_hiddenElements.clear();
    m_layers.clear();
    m_sectionPlanes.clear();
}

// ---- persistence

void CViewPage::DropMissingPartFlags()
{
    // Needed before storing: Serialize uses these three pointers without a null test wherever the
    // flag is set. The lists need no such step, because an empty one is stored as a count of 0.
    if (m_pRenderingOptions == nullptr)
        m_flags &= ~kPageRenderingOptions;
    if (m_pShadowInfo == nullptr)
        m_flags &= ~kPageShadows;
    if (m_pSketchCS == nullptr)
        m_flags &= ~kPageAxes;
}

void CViewPage::Serialize(CArchive& ar)
{
    // The base class data comes first in the file, both ways.
    CKorvantaPage::Serialize(ar);
    if (ar.IsStoring())
    {
        const int version = CVersionInfo::GetFileVersion();
        // A version inside the range that is not a whole multiple of 1000 counts as unknown, and
        // the version-dependent fields are then left out.
        const bool bKnown = version >= KORVANTA3_0 && version <= KORVANTA7_0 && version % 1000 == 0;
        DropMissingPartFlags();
        // Written ahead of the parts because the reader learns from these bits which parts follow.
        ar << static_cast<DWORD>(m_flags);
        if (m_flags & kPageCamera)
        {
            // The oldest format holds the camera's bare data; WriteObject puts class information
            // in front of it. The reading side tells ReadCamera by the schema which form to
            // expect.
            if (version == KORVANTA3_0)
                m_camera.Serialize(ar);
            else if (bKnown)
                ar.WriteObject(&m_camera);
            else
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
        }
        if (m_flags & kPageRenderingOptions)
        {
            m_pRenderingOptions->Serialize(ar);
            if (version >= KORVANTA6_0 && bKnown)
                ar.WriteObject(StoredStyle());
        }
        if (m_flags & kPageShadows)
        {
            m_pShadowInfo->Serialize(ar);
            ar << m_pShadowInfo->AreShadowsDisplayed();
        }
        if (m_flags & kPageAxes)
        {
            m_pSketchCS->Serialize(ar);
            // The display of the axes is a rendering option but is stored with the axes. The
            // page's own options decide, then the active model's; with neither, false is written.
            const CRenderingOptions* pOptions = m_pRenderingOptions;
            if (pOptions == nullptr && CKorvantaModel::GetActiveModel() != nullptr)
                pOptions = CKorvantaModel::GetActiveModel()->GetRenderingOptions();
            ar << (pOptions != nullptr && pOptions->GetDisplaySketchAxes());
        }
        if (m_flags & kPageHiddenGeometry)
        {
            ar << static_cast<LONG>(m_hiddenElements.size());
            for (CEntity* pElement : m_hiddenElements)
                ar.WriteObject(pElement);
        }
        if (m_flags & kPageLayers)
        {
            // Files of version 3 know no force flags: only the layers hidden by default are listed.
            std::vector<CLayer*> layers;
            // The filtered list is built before anything is written, since its size goes out ahead
            // of the entries. A layer visible by default that the scene hides is left out for
            // version 3, so that exception is lost in such a file.
            for (CLayer* pLayer : m_layers)
                if (version != KORVANTA3_0 || (pLayer != nullptr && IsHiddenByDefault(pLayer)))
                    layers.push_back(pLayer);
            if (bKnown)
            {
                ar << static_cast<LONG>(layers.size());
                for (CLayer* pLayer : layers)
                    ar.WriteObject(pLayer);
            }
        }
        if (!bKnown)
            AfxAssertFailedLine(__FILE__, __LINE__, "0");
        if (m_flags & kPageSectionPlanes)
        {
            ar << static_cast<LONG>(m_sectionPlanes.size());
            for (CSectionPlane* pPlane : m_sectionPlanes)
                ar.WriteObject(pPlane);
        }
        ar << m_bIncludeInAnimation;
        if (!bKnown)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "0");
            return;
        }
        if (version <= KORVANTA5_0)
            ar << true; // watermarks displayed, which these versions keep with the scene
        // The times go out as held, so a -1 is stored and still means the default when read back.
        if (version >= KORVANTA4_0)
            ar << m_transitionTime << m_delayTime;
        // A page without an image writes a null reference, so the reader finds an entry either
        // way.
        if (version >= KORVANTA6_0)
            ar.WriteObject(m_pBackgroundImage);
        return;
    }

    // The schema of the file being read, not the current one; the tests below decide by it which
    // fields are present.
    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CViewPage));
    DWORD flags = 0;
    ar >> flags;
    m_flags = flags;
    if (m_flags & kPageCamera)
        m_camera.ReadCamera(ar, schema <= 6);
    if (m_flags & kPageRenderingOptions)
    {
        // A part that already exists is read into, so it is not leaked when a page is read over.
        if (m_pRenderingOptions == nullptr)
            m_pRenderingOptions = new CRenderingOptions;
        m_pRenderingOptions->Serialize(ar);
        // The style belongs to the model's style manager, read after the scenes; the model drops a
        // style the manager does not list.
        if (schema >= 10)
            m_pStyle = static_cast<CKvrStyle*>(ar.ReadObject(RUNTIME_CLASS(CKvrStyle)));
    }
    if (m_flags & kPageShadows)
    {
        if (m_pShadowInfo == nullptr)
            m_pShadowInfo = new CShadowInfo;
        m_pShadowInfo->Serialize(ar);
        if (schema >= 2)
        {
            bool bDisplayed = false;
            // Read separately from the shadow data, and set through the silent setter.
            ar >> bDisplayed;
            m_pShadowInfo->SetDisplayShadowsSilently(bDisplayed);
        }
    }
    if (m_flags & kPageAxes)
    {
        if (m_pSketchCS == nullptr)
            m_pSketchCS = new CSketchCS;
        m_pSketchCS->Serialize(ar);
        bool bDisplayAxes = false;
        // The value must be taken from the stream even if the page has no options to put it in;
        // otherwise the next field would start in the wrong place.
        ar >> bDisplayAxes;
        if (m_pRenderingOptions != nullptr)
            m_pRenderingOptions->SetDisplaySketchAxes(bDisplayAxes);
    }
    // Cleared whatever the flags say, so reading over a filled page does not append to old
    // entries.
    m_hiddenElements.clear();
    m_layers.clear();
    m_sectionPlanes.clear();
    if (m_flags & kPageHiddenGeometry)
    {
        const LONG count = ReadReferenceCount(ar);
        for (LONG i = 0; i < count; ++i)
        {
            CDrawingElement* pElement = nullptr;
            ar >> pElement;
            // A null reference has used up its entry in the stream but is not listed, so the list
            // can end up shorter than the count.
            if (pElement != nullptr)
                m_hiddenElements.Add(pElement);
        }
    }
    if ((m_flags & kPageLayers) != 0 && schema >= 1)
    {
        const LONG count = ReadReferenceCount(ar);
        for (LONG i = 0; i < count; ++i)
        {
            CLayer* pLayer = nullptr;
            ar >> pLayer;
            if (pLayer != nullptr)
                m_layers.push_back(pLayer);
        }
    }
    if (m_flags & kPageSectionPlanes)
    {
        // A plane that fails to read fails the file: skipping it would leave the stream out of step.
        const auto readPlane = [&]()
        {
            CSectionPlane* pPlane = nullptr;
            ar >> pPlane;
            // A plane without a parent is read, to keep the stream in step, but not listed.
            if (pPlane != nullptr && pPlane->GetParent() != nullptr)
                m_sectionPlanes.push_back(pPlane);
        };
        // Schema 4 holds a single plane with no count before it, schema 5 and later a count and
        // then the planes. Earlier schemas have nothing here even with the flag set.
        if (schema == 4)
            readPlane();
        else if (schema >= 5)
            for (LONG i = 0, count = ReadReferenceCount(ar); i < count; ++i)
                readPlane();
    }
    // Older files leave the value as it was, which for a newly created page is true.
    if (schema >= 3)
        ar >> m_bIncludeInAnimation;
    if (schema >= 6 && schema <= 10)
    {
        // Only schemas 6 to 10 carry this value. It is read even if there are no options to
        // receive it.
        bool bDisplayWatermarks = true;
        ar >> bDisplayWatermarks;
        if (m_pRenderingOptions != nullptr)
            m_pRenderingOptions->SetDisplayWatermarks(bDisplayWatermarks);
    }
    // Set back first because older files lack one or both: schema 7 leaves both at the default,
    // schema 8 brings only the transition time.
    m_transitionTime = -1.0;
    m_delayTime = -1.0;
    if (schema >= 8)
        ar >> m_transitionTime;
    if (schema >= 9)
        ar >> m_delayTime;
    if (schema >= 10)
    {
        // ReadObject throws on an object of another class, which is what makes the static_cast
        // valid.
        auto* pBackground = static_cast<CBackgroundImage*>(ar.ReadObject(RUNTIME_CLASS(CBackgroundImage)));
        if (pBackground != nullptr)
        {
            // A failed read deletes the page first, whose release lets a new image go with it.
            SetBackgroundImage(pBackground);
            // Works on m_camera, so the camera must have been read before this point.
            pBackground->ApplyToCamera(m_camera);
        }
    }
}

CKvrStyle* CViewPage::StoredStyle() const
{
    // Only a style of the model's manager is stored: the manager writes and owns its styles.
    const CKorvantaModel* pModel = GetModel();
    const CKvrStyleManager* pStyles = pModel != nullptr ? pModel->GetStyleManager() : nullptr;
    // A style unknown to the manager, or a page without a model, gives null, and the scene is
    // stored without a style.
    return pStyles != nullptr && pStyles->HasStyle(m_pStyle) ? m_pStyle : nullptr;
}

// ---- validity

int CViewPage::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    const CLazyEntityDescription description(this);
    // Collects every status 1 along the way; such problems do not stop the check but make the
    // final result 1.
    bool bProblem = false;
    // 2 and 3 end the check; 1 marks a problem.
    const auto checkPart = [&](CEntity* pPart, const CRuntimeClass* pClass, UINT nMessage) -> int
    {
        // A missing part is valid, as parts are created only when needed.
        if (pPart == nullptr)
            return 0;
        // The class is tested before the part's own check is called. Without a status map, this
        // test is all that is done for a part.
        if (!pPart->IsKindOf(pClass))
        {
            AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description));
            StoreStatus(pPart, 3, pStatuses);
            return 3;
        }
        if (pStatuses == nullptr)
            return 0;
        const int status = pPart->CheckValidity(mode, pStatuses);
        if (status == 1)
            bProblem = true;
        return status >= 2 ? status : 0;
    };
    // The lambda turns a 1 into bProblem and returns 0, so a status that gets in here is 2 or 3
    // and ends the check.
    if (const int status = checkPart(m_pRenderingOptions, RUNTIME_CLASS(CRenderingOptions), 21848u))
        return SetValidityStatus(this, status, pStatuses);
    if (const int status = checkPart(m_pShadowInfo, RUNTIME_CLASS(CShadowInfo), 21849u))
        return SetValidityStatus(this, status, pStatuses);
    if (const int status = checkPart(m_pSketchCS, RUNTIME_CLASS(CSketchCS), 21850u))
        return SetValidityStatus(this, status, pStatuses);

    // Counted by hand for the log message only, as the loop runs over entities and not positions.
    int index = 0;
    for (CEntity* pEntity : m_hiddenElements)
    {
        if (pEntity == nullptr || !pEntity->IsKindOf(RUNTIME_CLASS(CDrawingElement)))
        {
            AppendToMessageLog(21851u, static_cast<LPCTSTR>(description), index);
            StoreStatus(pEntity, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr)
        {
            // Elements are checked with a null map, unlike the layers and planes below, so this
            // call has no map in which to store their results.
            const int status = pEntity->CheckValidity(mode, nullptr);
            if (status == 3)
                return SetValidityStatus(this, 3, pStatuses);
            // A 2 ends the check only in mode 1; in other modes it counts as a problem, and the
            // remaining elements are still checked.
            if (status == 2 && mode == 1)
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
                return SetValidityStatus(this, 2, pStatuses);
            }
            if (status == 1 || status == 2)
                bProblem = true;
        }
        ++index;
    }
    // Listed entries from the last to the first: a wrong class is fatal; 2 and 3 end the check.
    const auto checkList = [&](const auto& list, const CRuntimeClass* pClass, UINT nMessage) -> int
    {
        // The index is signed on purpose: an empty list starts at -1 and skips the loop, and the
        // test i >= 0 can fail, which it never would for size_t.
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
        {
            CEntity* pEntity = list[static_cast<size_t>(i)];
            if (pEntity == nullptr || !pEntity->IsKindOf(pClass))
            {
                AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description), i);
                StoreStatus(pEntity, 3, pStatuses);
                return 3;
            }
            if (pStatuses != nullptr)
            {
                const int status = pEntity->CheckValidity(mode, pStatuses);
                if (status >= 2)
                    return status;
                if (status == 1)
                    bProblem = true;
            }
        }
        return 0;
    };
    if (const int status = checkList(m_layers, RUNTIME_CLASS(CLayer), 21852u))
        return SetValidityStatus(this, status, pStatuses);
    if (const int status = checkList(m_sectionPlanes, RUNTIME_CLASS(CSectionPlane), 21853u))
        return SetValidityStatus(this, status, pStatuses);

    // Mode 2 leaves out the camera and the times.
    if (mode != 2)
    {
        if (!m_camera.IsValid())
        {
            AppendToMessageLog(21847u, static_cast<LPCTSTR>(description));
            return SetValidityStatus(this, 2, pStatuses);
        }
        // A time is its own (0 or more) or the default's mark, -1.
        const auto checkTime = [&](double& time, UINT nMessage)
        {
            // 0, 2.5 and -1 pass; -0.5 fails both tests, and infinities and NaN are caught by
            // isfinite. The tolerance lets through values a rounding error away from 0 or -1.
            const double tolerance = tavrel::geometry::g_lengthTolerance;
            if (std::isfinite(time) && (time >= -tolerance || std::fabs(time + 1.0) <= tolerance))
                return;
            AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode))
            {
                // Recorded before the value is overwritten. If the repair is not made, the time
                // stays as it is and the page is reported with status 1.
                RecordChange(true);
                time = -1.0;
            }
            else
            {
                bProblem = true;
            }
        };
        checkTime(m_transitionTime, 21854u);
        checkTime(m_delayTime, 21855u);
    }
    return bProblem ? SetValidityStatus(this, 1, pStatuses) : 0;
}

CCamera CViewPage::GetCameraForView(IModelView*) const
{
    // A photograph would be framed in the view's aspect ratio here; no scene holds one yet.
    return m_camera;
}
