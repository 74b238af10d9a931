// The link between styles and display settings: which style item carries which rendering option,
// making a style from the settings in use, applying a style, and following the model's changes.
#include <vector>

#include "foundation/cexception.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/style.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/styles/watermarkmanager.h"
#include "xml/Variant.h"

using tavrel::Variant;
using tavrel::utils::CColor;

namespace
{

// One style item that is a rendering option: its id, the change code its setter posts, how the
// option's value is read into an item and how an item's value is written back.
struct OptionItem
{
    // The style item id. It is unique in the table, because FindOptionItem returns the first row
    // that matches it.
    int id;
    // Several rows may share a change code: 36 stands on both 2002 and 2003, so one notification
    // can refresh more than one item.
    int code;
    Variant (*read)(const CRenderingOptions& ro);
    void (*apply)(CRenderingOptions& ro, const Variant& value);
};

// Colours come back opaque: a style keeps red, green and blue only.
CColor ColorOf(const Variant& value)
{
    return CColor(static_cast<uint32_t>(value.GetULong()));
}

// The Name argument is pasted onto Get and Set, so KV_INT_ITEM(1005, 18, LineExtension) yields
// lambdas that call GetLineExtension and SetLineExtension. The lambdas capture nothing, which is
// what lets them be stored as plain function pointers.
#define KV_INT_ITEM(id, code, Name)                                                                          \
    {                                                                                                        \
        id, code, [](const CRenderingOptions& ro) { return Variant(ro.Get##Name()); },                       \
            [](CRenderingOptions& ro, const Variant& v) { ro.Set##Name(v.GetInt()); }                        \
    }
#define KV_BOOL_ITEM(id, code, Name)                                                                         \
    {                                                                                                        \
        id, code, [](const CRenderingOptions& ro) { return Variant(ro.Get##Name()); },                       \
            [](CRenderingOptions& ro, const Variant& v) { ro.Set##Name(v.GetBool()); }                       \
    }
#define KV_COLOR_ITEM(id, code, Name)                                                                        \
    {                                                                                                        \
        id, code, [](const CRenderingOptions& ro) { return Variant(ro.Get##Name()); },                       \
            [](CRenderingOptions& ro, const Variant& v) { ro.Set##Name(ColorOf(v)); }                        \
    }

// In ascending id: applying walks the items in this order, so the render mode (whose low values
// force edge display mode 1) comes after the edge items.
const OptionItem kOptionItems[] = {
    KV_INT_ITEM(1000, 4, EdgeDisplayMode),
    KV_INT_ITEM(1001, 37, EdgeType),
    KV_INT_ITEM(1002, 5, EdgeColorMode),
    KV_BOOL_ITEM(1004, 17, ExtendLines),
    KV_INT_ITEM(1005, 18, LineExtension),
    KV_BOOL_ITEM(1006, 8, DrawSilhouettes),
    KV_INT_ITEM(1007, 9, SilhouetteWidth),
    KV_BOOL_ITEM(1008, 29, DrawDepthQue),
    KV_INT_ITEM(1009, 31, DepthQueWidth),
    KV_BOOL_ITEM(1010, 30, DrawLineEnds),
    KV_INT_ITEM(1011, 32, LineEndWidth),
    KV_BOOL_ITEM(1012, 6, JitterEdges),
    KV_COLOR_ITEM(1014, 13, ForegroundColor),
    KV_INT_ITEM(2001, 1, RenderMode),
    KV_COLOR_ITEM(2002, 36, FaceFrontColor),
    KV_COLOR_ITEM(2003, 36, FaceBackColor),
    KV_BOOL_ITEM(2004, 38, ModelTransparency),
    KV_BOOL_ITEM(2005, 39, MaterialTransparency),
    KV_INT_ITEM(2006, 28, TransparencySort),
    KV_BOOL_ITEM(2007, 3, Texture),
    {2008, 55, [](const CRenderingOptions& ro) { return Variant(ro.GetModelTransparencyAlpha()); },
     [](CRenderingOptions& ro, const Variant& v) { ro.SetModelTransparencyAlpha(v.GetDouble()); }},
    KV_COLOR_ITEM(4000, 12, BackgroundColor),
    KV_COLOR_ITEM(4001, 45, SkyColor),
    KV_BOOL_ITEM(4002, 47, DrawHorizon),
    KV_COLOR_ITEM(4003, 46, GroundColor),
    KV_BOOL_ITEM(4004, 48, DrawGround),
    KV_INT_ITEM(4005, 50, GroundTransparency),
    KV_BOOL_ITEM(4006, 49, DrawUnderground),
    KV_BOOL_ITEM(5000, 54, DisplayWatermarks),
    KV_COLOR_ITEM(7000, 14, HighlightColor),
    KV_COLOR_ITEM(7001, 34, LockedColor),
    KV_COLOR_ITEM(7002, 15, ConstructionColor),
    KV_COLOR_ITEM(7003, 40, SectionActiveColor),
    KV_COLOR_ITEM(7004, 41, SectionInactiveColor),
    KV_COLOR_ITEM(7005, 42, SectionDefaultCutColor),
    KV_BOOL_ITEM(7008, 35, DisplaySketchAxes),
    KV_BOOL_ITEM(7010, 26, DrawHidden),
    KV_BOOL_ITEM(7011, 16, DisplayColorByLayer),
    KV_BOOL_ITEM(7012, 44, HideConstructionGeometry),
    KV_INT_ITEM(7013, 25, SectionDisplayFlags),
    KV_INT_ITEM(7014, 43, SectionCutWidth),
};

#undef KV_INT_ITEM
#undef KV_BOOL_ITEM
#undef KV_COLOR_ITEM

// Answers null for an id without a row. ApplyStyle relies on that to pass over items that are not
// plain rendering options, such as the stroke settings in item 1013.
const OptionItem* FindOptionItem(int id)
{
    for (const OptionItem& item : kOptionItems)
        if (item.id == id)
            return &item;
    return nullptr;
}

// A style made from settings always says plain edges: strokes are chosen by applying a style.
constexpr int kEdgeTypeItem = 1001;

// A null manager gives an item with an empty list, not a missing item. ApplyStyle clears the
// screen images in both cases.
Variant WatermarkListOf(CWatermarkManager* wm)
{
    std::vector<CWatermark*> list;
    for (int i = 0; wm != nullptr && i < wm->GetCount(); ++i)
        list.push_back(wm->GetAt(i));
    return Variant(new CWatermarkList(list));
}

} // namespace

// Walks the option table and reads each row's value from ro, which must not be null. Nothing here
// keeps the new style, so it is the caller's to add or delete.
CKvrStyle* CKvrStyleManager::CreateStyleFromSettings(const CRenderingOptions* ro, CWatermarkManager* wm) const
{
    auto* pStyle = new CKvrStyle;
    tavrel::Style& style = pStyle->GetStyle();
    for (const OptionItem& item : kOptionItems)
    {
        if (item.id == tavrel::kStyleWatermarkList)
            continue;
        // Only creation forces the edge type to 0. TrackRenderingOptionsChange copies the real
        // value when code 37 arrives, so an active style can say something other than plain edges.
        style.SetItem(item.id, item.id == kEdgeTypeItem ? Variant(0) : item.read(*ro));
        if (item.id == tavrel::kStyleDisplayWatermarks)
            style.SetItem(tavrel::kStyleWatermarkList, WatermarkListOf(wm));
    }
    return pStyle;
}

// Pushes every item of the style through the option setters and hands its screen images to wm. A
// null wm means the images are left as they are. With a null style or null options nothing
// happens, and the images are not cleared either.
void CKvrStyleManager::ApplyStyle(CKvrStyle* pStyle, CRenderingOptions* ro, CWatermarkManager* wm)
{
    if (pStyle == nullptr || ro == nullptr)
        return;
    // The setters post their changes straight back into OnNotify: they are the style's, not the user's.
    const bool bWasSuspended = m_bTrackingSuspended;
    // The earlier value is put back at the end instead of false, so a style applied in the middle
    // of a page activation or animation leaves tracking suspended until that transition reports
    // its end.
    m_bTrackingSuspended = true;
    bool bListFound = false;
    // A copy: a setter's notification may reach code that changes the style.
    const tavrel::Style::ItemMap items = pStyle->GetStyle().GetItems();
    for (const auto& [id, value] : items)
    {
        if (id == tavrel::kStyleWatermarkList)
        {
            // The variant's type is checked before the object is fetched. An item that holds no
            // watermark list leaves bListFound false and is handled below like a style without the
            // item.
            auto* pList = dynamic_cast<CWatermarkList*>(
                value.GetType() == Variant::kVTypeXMLObject ? value.GetXMLObject() : nullptr);
            if (pList != nullptr)
            {
                bListFound = true;
                if (wm != nullptr)
                    wm->SetWatermarks(pList->GetWatermarks());
            }
            continue;
        }
        if (const OptionItem* pItem = FindOptionItem(id))
            pItem->apply(*ro, value);
    }
    // A style without a usable list stands for no screen images, so those of the previously
    // applied style must be taken away. An empty list has already done this through SetWatermarks.
    if (!bListFound && wm != nullptr)
        wm->SetWatermarks(std::vector<CWatermark*>());
    m_bTrackingSuspended = bWasSuspended;
}

// Applies the style to the model's own options and screen images, then posts one general change
// with code 0. Tracking may be on again by then, but no table row has code 0, so the post does not
// alter the active style or its modified flag.
void CKvrStyleManager::ApplyStyleToModel(CKvrStyle* pStyle, CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return;
    CRenderingOptions* ro = pModel->GetRenderingOptions();
    ApplyStyle(pStyle, ro, pModel->GetWatermarkManager());
    RenderingOptionsChange change{0, ro};
    CNotificationCenter::GetInstance()->PostNotification(notification::kRenderingOptionsChange, &change);
}

// Writes into the page's own options, while the screen images belong to the model: bWithWatermarks
// therefore replaces them for the whole model, and without it a null manager keeps them untouched.
// Unlike ApplyStyleToModel, no general change is posted afterwards.
void CKvrStyleManager::ApplyStyleToPage(CKvrStyle* pStyle, CViewPage* pPage, bool bRemember,
                                        bool bWithWatermarks)
{
    if (pPage == nullptr)
        return;
    CRenderingOptions* ro = pPage->GetRenderingOptions();
    if (bWithWatermarks)
    {
        CKorvantaModel* pModel = pPage->GetModel();
        CWatermarkManager* wm = pModel != nullptr ? pModel->GetWatermarkManager() : nullptr;
        if (wm != nullptr)
            ApplyStyle(pStyle, ro, wm);
    }
    else
    {
        ApplyStyle(pStyle, ro, nullptr);
    }
    if (bRemember)
        pPage->SetStyle(pStyle);
}

// ---- following the model

void CKvrStyleManager::OnNotify(const char* name, void* data)
{
    if (m_pModel == nullptr || m_pActiveStyle == nullptr || name == nullptr)
        return;
    const std::string_view posted(name);
    if (posted == notification::kPageActivation || posted == notification::kAnimation)
    {
        if (data == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "notification != NULL");
            return;
        }
        // Both notifications are read through their first int, the phase code, so a record posted
        // under these names must begin with it.
        const int code = *static_cast<const int*>(data);
        const bool bPage = posted == notification::kPageActivation;
        // Code 0 opens a transition. A page activation ends with 1 and an animation with 2, so
        // code 1 of an animation changes nothing and tracking stays suspended until its 2.
        if (code == 0)
            m_bTrackingSuspended = true;
        else if (code == (bPage ? 1 : 2))
            m_bTrackingSuspended = false;
        return;
    }
    // This test has to follow the transition branch: the end code arrives while tracking is
    // suspended, and returning earlier would leave it suspended for good.
    if (m_bTrackingSuspended)
        return;
    if (posted == notification::kRenderingOptionsChange)
    {
        const auto* pChange = static_cast<const RenderingOptionsChange*>(data);
        // Other options objects can post the same notification, for example those of a page. Only
        // the model's own options describe what the active style mirrors.
        if (pChange == nullptr || pChange->pOptions != m_pModel->GetRenderingOptions())
            return;
        TrackRenderingOptionsChange(pChange->code);
    }
    else if (posted == notification::kWatermark)
    {
        const auto* pChange = static_cast<const WatermarkNotificationData*>(data);
        if (pChange == nullptr)
            return;
        TrackWatermarkChange(pChange->code, pChange->pWatermark);
    }
}

// Copies every option that carries this change code into the active style. The loop does not stop
// at the first match: code 36 must refresh both 2002 and 2003. A code without a row, such as 0,
// leaves the style, the flag and the listeners alone.
void CKvrStyleManager::TrackRenderingOptionsChange(int code)
{
    const CRenderingOptions* ro = m_pModel->GetRenderingOptions();
    bool bHandled = false;
    for (const OptionItem& item : kOptionItems)
    {
        if (item.code != code)
            continue;
        m_pActiveStyle->GetStyle().SetItem(item.id, item.read(*ro));
        bHandled = true;
    }
    if (!bHandled)
        return;
    // The flag is worked out afresh at each change, so setting an option back to the selected
    // style's value can clear it again. Without a selected style there is nothing to compare with,
    // and any change counts as modified.
    m_bActiveStyleModified = true;
    if (m_pSelectedStyle != nullptr)
        m_bActiveStyleModified = !m_pSelectedStyle->IsSameStyle(*m_pActiveStyle);
    PostStyleNotification(m_pActiveStyle, kStyleChanged);
}

void CKvrStyleManager::TrackWatermarkChange(int code, CWatermark* pWatermark)
{
    tavrel::Style& style = m_pActiveStyle->GetStyle();
    switch (code)
    {
    case kWatermarkChanged:
    case kWatermarkOrderChanged:
        // The list is rebuilt from the manager instead of patched, so that the item also takes
        // over the new order of the images.
        if (CWatermarkManager* wm = GetActiveWatermarkManager())
            style.SetItem(tavrel::kStyleWatermarkList, WatermarkListOf(wm));
        else
            style.SetItem(tavrel::kStyleWatermarkList,
                          Variant(static_cast<tavrel::IXMLSerializableObject*>(nullptr)));
        break;
    case kWatermarkErased:
        break;
    case kWatermarkListReset:
        // Returns instead of breaking, so a list reset neither touches the modified flag nor
        // announces a change.
        return;
    default:
    {
        // The remaining codes concern a single image. One that the active style does not list
        // cannot alter the style, so it is ignored.
        CWatermarkList* pList = tavrel::GetStyleWatermarkList(&style);
        if (pList == nullptr || !pList->Contains(pWatermark))
            return;
        // New image content makes the stored thumbnail out of date. It is dropped before the
        // notification below, so listeners do not pick up the old picture.
        if (code == kWatermarkDibChanged || code == kWatermarkEditConfirmed)
            style.DiscardThumbnail();
        break;
    }
    }
    m_bActiveStyleModified = true;
    if (m_pSelectedStyle != nullptr)
        m_bActiveStyleModified = !m_pSelectedStyle->IsSameStyle(*m_pActiveStyle);
    PostStyleNotification(m_pActiveStyle, kStyleChanged);
}
