// Identical images of the model shared by one bitmap, and the reference counts of bitmaps and
// watermarks verified after a model file is read.
#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/style.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/styles/watermarkmanager.h"

namespace
{

// One holder of an image and what it is to hold instead.
struct CImageHolder
{
    // The pointers are only borrowed. The owner is a material, a background image or a watermark.
    // A null replacement means no earlier holder matched, one equal to m_pDib means the holder
    // already has the shared bitmap, and another one is still to be set.
    CDib* m_pDib;
    CEntity* m_pOwner;
    CDib* m_pReplacement;
};

CDib* TextureDibOf(const CMaterial* pMaterial)
{
    CTexture* pTexture = pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
    return pTexture != nullptr ? pTexture->GetDib() : nullptr;
}

// The holders in search order: root materials, layer materials, background images, then watermarks.
std::vector<CImageHolder> GatherImageHolders(const CKorvantaModel& model)
{
    std::vector<CImageHolder> holders;
    const auto addMaterial = [&holders](CMaterial* pMaterial)
    {
        // Only materials whose texture has a bitmap become holders; ShareIdenticalDibs relies on
        // this when it uses GetTexture() without a test.
        if (CDib* pDib = TextureDibOf(pMaterial))
            holders.push_back({pDib, pMaterial, nullptr});
    };
    if (CComponent* pRoot = model.GetRootComponent())
    {
        if (CMaterialManager* pMaterials = pRoot->GetMaterialManager())
            for (int i = 0; i < pMaterials->GetCount(); ++i)
                addMaterial(dynamic_cast<CMaterial*>(pMaterials->GetAt(i)));
        if (CLayerManager* pLayers = pRoot->GetLayerManager())
            for (int i = 0; i < pLayers->GetCount(); ++i)
                if (auto* pLayer = dynamic_cast<CLayer*>(pLayers->GetAt(i)))
                    addMaterial(pLayer->GetMaterial());
    }
    // Background images of the model and of the scenes, each object once.
    std::vector<CBackgroundImage*> backgrounds;
    // The model's own background comes first, so a scene that uses the same object adds nothing.
    // Three scenes sharing one background object give one holder, since that object holds its
    // bitmap once.
    if (model.GetBackgroundImage() != nullptr)
        backgrounds.push_back(model.GetBackgroundImage());
    if (CPageList* pPages = model.m_pPages)
        for (int i = 0; i < pPages->GetCount(); ++i)
        {
            auto* pPage = dynamic_cast<CViewPage*>(pPages->GetAt(i));
            CBackgroundImage* pBackground = pPage != nullptr ? pPage->GetBackgroundImage() : nullptr;
            if (pBackground != nullptr &&
                std::find(backgrounds.begin(), backgrounds.end(), pBackground) == backgrounds.end())
                backgrounds.push_back(pBackground);
        }
    for (CBackgroundImage* pBackground : backgrounds)
        if (pBackground->GetDib() != nullptr)
            holders.push_back({pBackground->GetDib(), pBackground, nullptr});
    if (CWatermarkManager* pWatermarks = model.GetWatermarkManager())
    {
        std::vector<CWatermark*> seen;
        for (int i = 0; i < pWatermarks->GetCount(); ++i)
        {
            CWatermark* pWatermark = pWatermarks->GetAt(i);
            // A watermark listed twice in the manager is one object with one hold on its bitmap,
            // so it is taken once. CheckWatermarkReferenceCounts counts such repeats, because
            // there the holds on the watermark itself matter.
            if (pWatermark == nullptr || pWatermark->GetDib() == nullptr ||
                std::find(seen.begin(), seen.end(), pWatermark) != seen.end())
                continue;
            seen.push_back(pWatermark);
            holders.push_back({pWatermark->GetDib(), pWatermark, nullptr});
        }
    }
    return holders;
}

} // namespace

// Returns the bitmap of the first holder with the same image, which may be pDib itself if the
// model already holds it, or null if none matches. No reference is added here.
CDib* CKorvantaModel::FindSharedDib(CDib* pDib) const
{
    if (pDib == nullptr)
    {
        KV_ASSERT(0);
        return nullptr;
    }
    for (const CImageHolder& holder : GatherImageHolders(*this))
        if (pDib->IsSameImage(holder.m_pDib))
            return holder.m_pDib;
    return nullptr;
}

void CKorvantaModel::ShareIdenticalDibs()
{
    // Replacements are first decided for the whole list and only then carried out. A swap may
    // release a bitmap that a later comparison would still have to read.
    std::vector<CImageHolder> holders = GatherImageHolders(*this);
    for (size_t a = 0; a < holders.size(); ++a)
    {
        for (size_t b = a + 1; b < holders.size(); ++b)
        {
            // Already settled against an earlier holder, which has precedence, so the first holder
            // of an image in search order provides the shared bitmap.
            if (holders[b].m_pReplacement != nullptr)
                continue;
            // The same pointer needs no comparison of images; the holder is marked as settled with
            // its own bitmap. Take holders with D1, D2 and D1 where D2 has the same image: the
            // second is to get D1, the third keeps D1, and D1 ends up with three holders.
            if (holders[a].m_pDib == holders[b].m_pDib)
                holders[b].m_pReplacement = holders[b].m_pDib;
            else if (holders[a].m_pDib->IsSameImage(holders[b].m_pDib))
                holders[b].m_pReplacement = holders[a].m_pDib;
        }
    }
    for (CImageHolder& holder : holders)
    {
        // Null is the first holder of its image, and a replacement equal to the bitmap needs no
        // change; setting either would be wrong or pointless.
        if (holder.m_pReplacement == nullptr || holder.m_pReplacement == holder.m_pDib)
            continue;
        if (auto* pMaterial = dynamic_cast<CMaterial*>(holder.m_pOwner))
            pMaterial->GetTexture()->SetDib(holder.m_pReplacement);
        else if (auto* pBackground = dynamic_cast<CBackgroundImage*>(holder.m_pOwner))
            pBackground->SetDib(holder.m_pReplacement);
        else if (auto* pWatermark = dynamic_cast<CWatermark*>(holder.m_pOwner))
            pWatermark->SetDib(holder.m_pReplacement);
        else
            KV_ASSERT(0);
        // The list has to follow the swap, because the counting below goes by m_pDib.
        holder.m_pDib = holder.m_pReplacement;
    }
    // Each distinct image is held exactly as often as it is counted.
    std::vector<std::pair<CDib*, int>> counts;
    for (const CImageHolder& holder : holders)
    {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&holder](const auto& c) { return c.first == holder.m_pDib; });
        if (it == counts.end())
            counts.emplace_back(holder.m_pDib, 1);
        else
            ++it->second;
    }
    for (const auto& [pDib, count] : counts)
        if (count != pDib->GetReferenceCount())
            AfxAssertFailedLine(__FILE__, __LINE__,
                                "info[i].m_refCount == info[i].m_pDib->GetReferenceCount()");
}

void CKorvantaModel::CheckWatermarkReferenceCounts()
{
    if (m_pWatermarkManager == nullptr)
        return;
    // Every holder counts: the manager, each style's list and the active style's own copy of one.
    // Counting the manager alone found a style's screen image held once too often, and the check,
    // failing while a file is read, made every model with a screen image in a style unreadable.
    std::vector<std::pair<CWatermark*, int>> counts;
    const auto count = [&counts](CWatermark* pWatermark)
    {
        // Empty slots are ignored, so callers may pass whatever a list contains.
        if (pWatermark == nullptr)
            return;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [pWatermark](const auto& c) { return c.first == pWatermark; });
        if (it == counts.end())
            counts.emplace_back(pWatermark, 1);
        else
            ++it->second;
    };
    // Repeats are counted on purpose: a watermark in two slots of the manager counts twice.
    for (int i = 0; i < m_pWatermarkManager->GetCount(); ++i)
        count(m_pWatermarkManager->GetAt(i));
    if (m_pStyleManager != nullptr)
    {
        // The styles go into a local list, so the active style can be appended without changing
        // the manager. It is added without looking for it among the others, because its watermark
        // list counts as a further holder.
        std::vector<CKvrStyle*> styles = m_pStyleManager->GetStyles();
        if (CKvrStyle* pActive = m_pStyleManager->GetActiveStyle())
            styles.push_back(pActive);
        for (CKvrStyle* pStyle : styles)
            if (const CWatermarkList* pList =
                    pStyle != nullptr ? tavrel::GetStyleWatermarkList(&pStyle->GetStyle()) : nullptr)
                for (CWatermark* pWatermark : pList->GetWatermarks())
                    count(pWatermark);
    }
    for (const auto& [pWatermark, count] : counts)
        if (count != static_cast<int>(pWatermark->GetRefCount()))
            AfxAssertFailedLine(__FILE__, __LINE__,
                                "info[i].m_refCount == (int) info[i].m_pH2O->GetReferenceCount()");
}

bool CKorvantaModel::ReloadPageBackgroundImages()
{
    if (m_pPages == nullptr)
    {
        KV_ASSERT(m_pPages);
        return false;
    }
    // The result tells whether a recorded file time changed, not whether an image was loaded. Only
    // the backgrounds of scenes are visited, not the model's own.
    bool bChanged = false;
    for (int i = 0; i < m_pPages->GetCount(); ++i)
    {
        auto* pPage = dynamic_cast<CViewPage*>(m_pPages->GetAt(i));
        CBackgroundImage* pBackground = pPage != nullptr ? pPage->GetBackgroundImage() : nullptr;
        if (pBackground == nullptr)
            continue;
        const CString path = pBackground->GetFilePath();
        CFileStatus status;
        const bool bExists = !path.IsEmpty() && CFile::GetStatus(path, status);
        // A file that is gone, or an empty path, counts as time 0. Its disappearance is thus
        // reported once as a change; on the next call 0 is compared with 0 and nothing is
        // reported.
        const CTime fileTime = bExists ? status.m_mtime : CTime(0);
        // Any difference counts, so a file replaced by an older one is noticed too.
        if (fileTime != pBackground->GetCurrentFileTime())
        {
            // This must come before the test below, which compares the time of the image that was
            // read with the current time set here.
            pBackground->SetCurrentFileTime(fileTime);
            bChanged = true;
        }
        // Only a proxy was stored: the full image comes from the file when it is newer than what was read.
        if (pBackground->GetStorage() == CBackgroundImageSource::kStoreProxy && bExists &&
            (pBackground->GetDib() == nullptr ||
             pBackground->GetFileTime() < pBackground->GetCurrentFileTime()))
        {
            // If the file cannot be loaded, the background keeps the bitmap it has, and the result
            // of the method is not affected.
            if (CDib* pDib = LoadDib(path, true))
                pBackground->SetDib(pDib);
        }
    }
    return bChanged;
}
