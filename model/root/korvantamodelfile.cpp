// The model file: the model root's members behind a short leading block, read and written through
// one archive; loading, saving by way of a temporary file beside the target, and templates.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/cptrarray.h"
#include "foundation/ctime.h"
#include "foundation/damagedinputscope.h"
#include "foundation/fileutils.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/components/sketchcs.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/smallblocks.h"
#include "model/entity/validitypass.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/options/optionsmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/root/savemodelfile.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/watermarkmanager.h"
#include "model/text/dimension.h"
#include "model/text/dimensionstyle.h"
#include "model/text/fontmanager.h"
#include "model/text/textstyle.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/atomicfile.h"
#include "platform/base/pathtext.h"
#include "platform/base/string.h"

int CKorvantaModel::s_productFamily = 0;

namespace
{

// String resources of the repair around reading and saving.
constexpr UINT kRepairOperationName = 20123;
constexpr UINT kRepairFailedTitle = 21870;
constexpr UINT kRepairFailedDetail = 21871;

// A file of faces and edges makes about this many bytes of model objects per byte; files larger than
// the cap (mostly images, as a rule) reserve no more.
constexpr std::size_t kModelBytesPerFileByte = 8;
constexpr ULONGLONG kMaxReservedFileBytes = 64ull * 1024 * 1024;
// Such a file holds about one object (vertex, edge, edge use, loop, face) for every this many bytes.
// The object table is reserved for files up to a larger cap: past its room it is copied whole into
// fresh memory each time it doubles, while room it never reaches costs no memory.
constexpr ULONGLONG kFileBytesPerObject = 16;
constexpr ULONGLONG kMaxTableFileBytes = 256ull * 1024 * 1024;

// Entry and exit of Serialize in both directions: this model active, the file's path known, both put
// back on every exit.
class CSerializeScope
{
public:
    CSerializeScope(CKorvantaModel* pModel, CArchive& ar)
        : m_pPrevious(CKorvantaModel::SetActiveModel(pModel))
    {
        pModel->m_serializeStatus = kSerializeRead;
        // Image paths are stored relative to the file's folder and resolved against it on reading.
        g_referenceFilePath = ar.GetFile() != nullptr ? ar.GetFile()->GetFilePath() : CString();
    }
    ~CSerializeScope()
    {
        g_referenceFilePath.Empty();
        CKorvantaModel::SetActiveModel(m_pPrevious);
    }
    CSerializeScope(const CSerializeScope&) = delete;
    CSerializeScope& operator=(const CSerializeScope&) = delete;

private:
    CKorvantaModel* m_pPrevious;
};

// Restores a flag on every exit.
class CFlagScope
{
public:
    CFlagScope(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~CFlagScope() { m_flag = m_saved; }
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// A count read from the file that announces items of at least minBytes each: anything the bytes left
// cannot hold is refused before a loop or an allocation trusts it.
LONG ReadBoundedCount(CArchive& ar, ULONGLONG minBytes)
{
    LONG count = 0;
    ar >> count;
    if (count < 0 || static_cast<ULONGLONG>(count) * minBytes > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    return count;
}

// A bitmap the model owns alone (a broken file may point at one another entity holds: that is copied);
// one without a decoded picture is dropped.
CDib* ReadOwnedDib(CArchive& ar)
{
    CDib* pDib = CDib::ReadOwned(ar);
    if (pDib == nullptr)
        return nullptr;
    if (!pDib->HasImage())
    {
        delete pDib;
        return nullptr;
    }
    return pDib;
}

void WriteVersionMap(CArchive& ar, int fileVersion)
{
    switch (fileVersion)
    {
    case KORVANTA3_0:
        CVersionMap::StoreV3Map(ar);
        break;
    case KORVANTA4_0:
        CVersionMap::StoreV4Map(ar);
        break;
    case KORVANTA5_0:
        CVersionMap::StoreV5Map(ar);
        break;
    case KORVANTA6_0:
        CVersionMap::StoreV6Map(ar);
        break;
    default:
        CVersionMap::StoreV7Map(ar);
        break;
    }
}

// A fatal validity result ends the read or write as a failure of the archive without a cause, so
// that the caller neither reports it twice nor keeps anything of it.
[[noreturn]] void ThrowFatalValidity()
{
    throw new CArchiveException(CArchiveException::none);
}

// A face's loops bring in its edges, which the component lists after the face: a read that failed in
// between leaves them to nobody. They join the face's component, so that the reset erases them once.
void AdoptLoopEdges(CComponent* pComponent)
{
    const std::vector<CDrawingElement*> elements = pComponent->GetElements();
    for (CDrawingElement* pElement : elements)
    {
        auto* pFace = dynamic_cast<CFace*>(pElement);
        if (pFace == nullptr)
            continue;
        const CShortArray<CLoop*>& loops = pFace->GetLoops();
        for (int i = 0; i < loops.GetSize(); ++i)
        {
            CLoop* pLoop = loops[i];
            const auto adopt = [pComponent](CEdgeUse* pUse)
            {
                CEdge* pEdge = pUse->GetEdge();
                if (pEdge != nullptr && pEdge->GetParent() == nullptr)
                    pComponent->AddElement(pEdge);
            };
            // A broken ring may run into a cycle that misses its first use: the walk stops where it meets
            // a use again (Brent's cycle finding, which needs no memory per use), having visited every
            // use in order; a use met twice is adopted once.
            CEdgeUse* pMarker = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
            if (pMarker == nullptr)
                continue;
            adopt(pMarker);
            size_t nPower = 1;
            size_t nSteps = 1;
            for (CEdgeUse* pUse = pMarker->GetNext(); pUse != nullptr && pUse != pMarker;
                 pUse = pUse->GetNext())
            {
                adopt(pUse);
                if (nSteps == nPower)
                {
                    pMarker = pUse;
                    nPower *= 2;
                    nSteps = 0;
                }
                ++nSteps;
            }
        }
    }
}

// The same for the root and every definition of a model.
void AdoptModelLoopEdges(CComponent* pRoot)
{
    if (pRoot == nullptr)
        return;
    AdoptLoopEdges(pRoot);
    for (CComponentDefinition* pDefinition : pRoot->GetDefinitions()->GetDefinitions())
        if (pDefinition != nullptr)
            AdoptLoopEdges(pDefinition);
}

// A broken file can make a material or a layer through a reference (a face's material, a component's
// layer) that no list then holds. Each joins the model's list of its kind, whole read or not: the
// model owns it, what refers to it (elements, axes, scenes) keeps it, and a failed read's reset frees
// it with the list.
void SettleListKindsMade(CKorvantaModel& model)
{
    CModelReadCounts& counts = CModelReadCounts::Current();
    if (counts.m_pListKindsMade == nullptr || counts.m_pListKindsMade->empty())
        return;
    std::vector<CEntity*> made;
    made.swap(*counts.m_pListKindsMade);
    CComponent* pRoot = model.GetRootComponent();
    if (pRoot == nullptr)
        return;
    CMaterialManager* pMaterials = pRoot->GetMaterialManager();
    CLayerManager* pLayers = pRoot->GetLayerManager();
    for (CEntity* pEntity : made)
    {
        if (pEntity->GetParent() != nullptr)
            continue;
        if (auto* pLayer = dynamic_cast<CLayer*>(pEntity))
        {
            if (pLayers != nullptr && !pLayers->Contains(pLayer))
                pLayers->Add(pLayer);
        }
        else if (auto* pMaterial = dynamic_cast<CMaterial*>(pEntity))
        {
            if (pMaterials != nullptr && !pMaterials->HasMaterial(pMaterial))
                pMaterials->AddMaterial(pMaterial);
        }
    }
}

// The sketch axes read a layer record and then let go of it. One met there for the first time and
// held by no layer list belongs to nobody and goes; one read before may have other users and stays.
void FreeUnlistedSketchLayer(CArchive& ar, UINT mappedBefore, CSketchCS* pAxes)
{
    CLayer* pLayer = pAxes->TakeLayerRead();
    if (pLayer == nullptr || pLayer->GetParent() != nullptr || ar.m_pLoadArray == nullptr)
        return;
    bool bMadeHere = false;
    for (INT_PTR i = mappedBefore; i < ar.m_pLoadArray->GetSize() && !bMadeHere; ++i)
        bMadeHere = ar.m_pLoadArray->GetAt(i) == static_cast<CObject*>(pLayer);
    if (!bMadeHere)
        return;
    ar.ForgetObject(pLayer);
    delete pLayer;
}

void ReportValidityError(bool bLoading)
{
    std::fprintf(stderr, "Validity error found during %s\n", bLoading ? "load" : "save");
}

} // namespace

// ---- validity around reading and writing

namespace
{

// Repairs inside one undo operation; the log is shown when the repair could not mend everything.
void RepairValidity(CKorvantaModel* pModel)
{
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kRepairOperationName);
    const int status = pModel->CheckValidity(1, true);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3, true);
    if (status != 0)
    {
        CString title;
        title.LoadString(kRepairFailedTitle);
        CString detail;
        detail.LoadString(kRepairFailedDetail);
        title += detail;
        ShowMessageLog(title);
    }
}

// The findings of a fatal result go to the undo log before the read or write fails.
void LogFatalValidity(bool bLoading)
{
    if (g_pActiveUndoManager != nullptr)
    {
        g_pActiveUndoManager->LogText(bLoading ? u"\nCheck Validity Errors (Load)\n"
                                               : u"\nCheck Validity Errors (Save)\n");
        g_pActiveUndoManager->LogText(GetMessageLog());
    }
    ClearMessageLog();
}

} // namespace

bool CKorvantaModel::CheckValidityBeforeSave(int& flag)
{
    flag = 0;
    if (s_bSuspendValidityChecks)
        return true;
    CFlagScope serializing(m_bSerializing, true);
    ClearMessageLog();
    int status = CheckValidity(m_bAutoSaving ? 2 : 0, true);
    if (status == 4)
        KV_ASSERT(0);
    if (status == 0)
    {
        flag = 1;
        return true;
    }
    if (status == kStatusFatal || m_bAutoSaving)
    {
        if (status != kStatusFatal)
            KV_ASSERT(status == kStatusFatal);
        ReportValidityError(false);
        LogFatalValidity(false);
        return false;
    }
    ClearMessageLog();
    if (s_bAlwaysFixValidityErrors)
        RepairValidity(this);
    else
        ReportValidityError(false);
    ClearMessageLog();
    flag = 1;
    return true;
}

bool CKorvantaModel::CheckValidityAfterLoad(bool bStructuralOnly)
{
    if (s_bSuspendValidityChecks)
        return true;
    CFlagScope serializing(m_bSerializing, true);
    ClearMessageLog();
    // A file that says it was valid when written still gets the check of what only a broken file
    // shows; its value checks are skipped.
    const int status = CheckValidity(bStructuralOnly ? 2 : 0, true);
    if (status == 0)
        return true;
    CFlagScope recording(g_bUndoRecording, true);
    if (status == kStatusFatal)
    {
        KV_ASSERT(0);
        ReportValidityError(true);
        LogFatalValidity(true);
        return false;
    }
    if (status == 4)
        KV_ASSERT(0);
    ClearMessageLog();
    if (s_bAlwaysFixValidityErrors)
        RepairValidity(this);
    else
        ReportValidityError(true);
    return true;
}

// ---- the file

void CKorvantaModel::Serialize(CArchive& ar)
{
    CSerializeScope scope(this, ar);
    if (ar.IsStoring())
        StoreFile(ar);
    else
        ReadFile(ar);
}

void CKorvantaModel::StoreFile(CArchive& ar)
{
    int validityFlag = 0;
    if (!CheckValidityBeforeSave(validityFlag))
        ThrowFatalValidity();
    const int fileVersion = CVersionInfo::GetFileVersion();
    // The next write is a 7000 file again, whichever way this one ends.
    struct CFileVersionReset
    {
        ~CFileVersionReset() { CVersionInfo::SetFileVersion(KORVANTA7_0); }
    } versionReset;

    ar << CString(kModelFileHeader);
    m_version = CVersionInfo();
    m_version.Serialize(ar);
    if (m_guid.IsNull())
        m_guid.Generate();
    m_guid.Serialize(ar);
    ar << CString();
    ar << static_cast<LONG>(CTime::GetCurrentTime().GetTime());
    WriteVersionMap(ar, fileVersion);
    ar << static_cast<LONG>(2) << static_cast<LONG>(1200);
    m_eProductFamily = s_productFamily;
    if (fileVersion >= KORVANTA6_0)
        ar << static_cast<LONG>(m_eProductFamily);
    ar.WriteObject(m_pThumbnail);
    ar << m_bRedefineThumbnailOnSave;
    if (m_pBehavior == nullptr)
        m_pBehavior = new CComponentBehavior(this);
    m_pBehavior->Serialize(ar);
    ar << GetDescription();
    if (fileVersion == KORVANTA7_0)
    {
        m_pOptionsManager->Serialize(ar);
        UpdateIsDynamic();
        ar.WriteObject(m_pAttributes);
        ar.WriteObject(m_pPreviewThumbnail);
    }
    if (fileVersion == KORVANTA3_0)
        m_camera.Serialize(ar);
    else
        ar.WriteObject(&m_camera);
    m_pRenderingOptions->SetDisplayShadowsCopy(m_pShadowInfo->AreShadowsDisplayed());
    m_pRenderingOptions->Serialize(ar);
    ar << static_cast<LONG>(0);
    if (fileVersion >= KORVANTA6_0)
        ar << static_cast<LONG>(validityFlag);
    m_root->Serialize(ar);
    m_pShadowInfo->Serialize(ar);
    if (fileVersion == KORVANTA3_0)
    {
        ar << static_cast<LONG>(m_pPages->GetCount());
        for (int i = 0; i < m_pPages->GetCount(); ++i)
            ar.WriteObject(m_pPages->GetAt(i));
    }
    else
    {
        m_pPages->Serialize(ar);
    }
    m_pActiveSketchCS->Serialize(ar);
    for (DWORD color : m_customColors)
        ar << color;
    if (fileVersion != KORVANTA7_0)
        m_pOptionsManager->Serialize(ar);
    m_pDimStyle->Serialize(ar);
    m_pTextStyle->Serialize(ar);
    m_pFontManager->Serialize(ar);
    if (fileVersion >= KORVANTA6_0)
    {
        ar.WriteObject(m_pBackground);
        m_pStyleManager->Serialize(ar);
        m_pWatermarkManager->Serialize(ar);
    }
    if (fileVersion == KORVANTA7_0)
    {
        ar << static_cast<LONG>(m_newImageReferenceState);
        ar << m_bUseMipMaps;
    }
}

bool CKorvantaModel::ReadFileHeader(CArchive& ar)
{
    CString header;
    ar >> header;
    return header == CString(kModelFileHeader) || header == CString(u"Tamblor page");
}

bool CKorvantaModel::ReadToVersionMap(CArchive& ar, int64_t version, CGuid& guid)
{
    if (version > 1045)
    {
        guid.Serialize(ar);
        CString reserved;
        ar >> reserved;
    }
    LONG savedTime = 0;
    ar >> savedTime;
    CVersionMap* pMap = nullptr;
    if (version > 1021)
    {
        pMap = static_cast<CVersionMap*>(ar.ReadObject(RUNTIME_CLASS(CVersionMap)));
        if (pMap != nullptr)
            ar.ForgetObject(pMap);
    }
    if (pMap == nullptr)
        pMap = new CVersionMap;
    if (CVersionMap::HasNewerClasses(pMap))
    {
        delete pMap;
        return false;
    }
    CVersionMap::SetCurrentMap(pMap);
    return true;
}

void CKorvantaModel::ReadFile(CArchive& ar)
{
    // Reading builds the model; none of it is a step to undo.
    const bool bSuspendUndo = !m_bLoadingComponent;
    CUndoSuspend suspend(bSuspendUndo);
    const bool bNotificationsWereSuppressed = CKorvantaPage::AreNotificationsSuppressed();
    if (m_bLoadingComponent)
        CKorvantaPage::SuppressNotifications(true);
    struct CNotificationRestore
    {
        bool m_bRestore;
        bool m_bValue;
        ~CNotificationRestore()
        {
            if (m_bRestore)
                CKorvantaPage::SuppressNotifications(m_bValue);
        }
    } notificationRestore{m_bLoadingComponent, bNotificationsWereSuppressed};
    // This read counts on its own; a read around it (if any) takes the counts over when it ends.
    struct CCountsScope
    {
        CKorvantaModel& m_model;
        std::vector<CEntity*> m_listKindsMade;
        CModelReadCounts m_outer = std::exchange(CModelReadCounts::Current(), CModelReadCounts());
        explicit CCountsScope(CKorvantaModel& model) : m_model(model)
        {
            CModelReadCounts::Current().m_pListKindsMade = &m_listKindsMade;
        }
        ~CCountsScope()
        {
            // A read that failed: the model is reset next, and its lists take along what nothing else
            // owns.
            try
            {
                SettleListKindsMade(m_model);
            }
            catch (...)
            {
                // Nothing may leave a destructor; what was not listed stays unfreed.
            }
            CModelReadCounts& counts = CModelReadCounts::Current();
            counts.m_nEdgesRead += m_outer.m_nEdgesRead;
            counts.m_nEdgesListed += m_outer.m_nEdgesListed;
            counts.m_pListKindsMade = m_outer.m_pListKindsMade;
        }
    } countsScope(*this);

    // A file too short or too broken for its header is no model, rather than a failed read.
    bool bModelHeader = false;
    try
    {
        bModelHeader = ReadFileHeader(ar);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (...)
    {
    }
    if (!bModelHeader)
    {
        m_serializeStatus = kSerializeNotAModel;
        return;
    }

    m_version.Serialize(ar);
    g_loadedFileVersion = m_version;
    const int64_t v = m_version.GetVersionNumber();
    if (!ReadToVersionMap(ar, v, m_guid))
    {
        m_serializeStatus = kSerializeNeedsNewer;
        return;
    }
    const UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CKorvantaModel));

    if (s > 6)
    {
        LONG reserved = 0;
        ar >> reserved >> reserved;
    }
    if (s > 17)
    {
        LONG family = 0;
        ar >> family;
        m_eProductFamily = family;
    }
    if (s > 3)
    {
        SetThumbnail(ReadOwnedDib(ar));
        ar >> m_bRedefineThumbnailOnSave;
    }
    if (v > 1054)
        m_pBehavior->Serialize(ar);
    CString description;
    if (v > 1058)
        ar >> description;
    if (s > 20)
    {
        m_pOptionsManager->Serialize(ar);
        auto* pAttributes =
            static_cast<CAttributeContainer*>(ar.ReadObject(RUNTIME_CLASS(CAttributeContainer)));
        // The model owns its attributes alone.
        if (pAttributes != nullptr)
            ar.ForgetObject(pAttributes);
        if (m_pAttributes != nullptr && m_pAttributes != pAttributes)
            m_pAttributes->Erase();
        m_pAttributes = pAttributes;
    }
    else if (m_pAttributes != nullptr)
    {
        m_pAttributes->Erase();
        m_pAttributes = nullptr;
    }
    if (!description.IsEmpty())
        SetDescription(description);
    SetPreviewThumbnail(s > 20 ? ReadOwnedDib(ar) : nullptr);

    m_camera.ReadCamera(ar, s <= 10);
    if (v > 1022)
        m_pRenderingOptions->Serialize(ar);
    // A vertex takes at least its tag.
    const LONG extraVertices = ReadBoundedCount(ar, 2);
    if (extraVertices != 0)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0 == num");
        for (LONG i = 0; i < extraVertices; ++i)
        {
            CObject* pVertex = ar.ReadObject(RUNTIME_CLASS(CVertex));
            if (pVertex != nullptr && static_cast<CVertex*>(pVertex)->CountEdges() == 0)
            {
                ar.ForgetObject(pVertex);
                delete pVertex;
            }
        }
    }

    bool bFlaggedValid = false;
    if (s == 0)
    {
        const LONG count = ReadBoundedCount(ar, 2);
        for (LONG i = 0; i < count; ++i)
        {
            auto* pElement = static_cast<CDrawingElement*>(ar.ReadObject(RUNTIME_CLASS(CDrawingElement)));
            // An element held elsewhere already is not taken twice.
            if (pElement != nullptr && pElement->CEntity::GetParent() == nullptr)
                m_root->AddElement(pElement);
        }
    }
    else
    {
        if (s > 16)
        {
            LONG flag = 0;
            ar >> flag;
            bFlaggedValid = flag != 0;
        }
        CEdge::ClearLoadedCurveEdges();
        m_root->Serialize(ar);
        CEdge::ResolveLoadedCurves(true);
        if (s > 1)
        {
            m_pShadowInfo->Serialize(ar);
            m_pShadowInfo->SetDisplayShadowsSilently(m_pRenderingOptions->GetDisplayShadowsCopy());
        }
    }
    if (s > 11)
    {
        m_pPages->Serialize(ar);
    }
    else if (v > 1042)
    {
        const LONG count = ReadBoundedCount(ar, 2);
        for (LONG i = 0; i < count; ++i)
        {
            auto* pPage = static_cast<CKorvantaPage*>(ar.ReadObject(RUNTIME_CLASS(CKorvantaPage)));
            if (pPage == nullptr)
                continue;
            // A page listed twice would be erased twice.
            if (pPage->GetParent() != nullptr)
            {
                KV_ASSERT(0);
                continue;
            }
            m_pPages->InsertPage(pPage, -1);
        }
        m_pPages->SetSelectedPage(nullptr);
    }
    if (v > 1046 && s <= 5)
    {
        // A string takes at least its length byte.
        const LONG count = ReadBoundedCount(ar, 1);
        for (LONG i = 0; i < count; ++i)
        {
            CString text;
            ar >> text;
        }
    }
    if (v > 1053 && s <= 2)
    {
        auto* pOldList = new CMaterialManager;
        try
        {
            pOldList->Serialize(ar);
        }
        catch (...)
        {
            pOldList->Erase();
            throw;
        }
        std::vector<CMaterial*> handed;
        IEntityIterator* pIterator = pOldList->CreateIterator();
        CEntity* pEntity = nullptr;
        while (pIterator->Next(pEntity))
            if (auto* pMaterial = dynamic_cast<CMaterial*>(pEntity))
                handed.push_back(pMaterial);
        delete pIterator;
        for (CMaterial* pMaterial : handed)
        {
            pOldList->Remove(pMaterial);
            m_root->GetMaterialManager()->AddMaterial(pMaterial);
        }
        pOldList->Erase();
    }
    if (v > 1153)
    {
        const UINT mappedBefore = ar.m_nMapCount;
        m_pActiveSketchCS->Serialize(ar);
        FreeUnlistedSketchLayer(ar, mappedBefore, m_pActiveSketchCS);
    }
    if (v > 1198)
        for (DWORD& color : m_customColors)
            ar >> color;
    if (s >= 5 && s <= 20)
        m_pOptionsManager->Serialize(ar);
    if (s > 7)
    {
        m_pDimStyle->Serialize(ar);
        // Dimensions of files without their own style record take the model's.
        if (CVersionMap::GetClassVersion(RUNTIME_CLASS(CDimension)) == 0)
            ApplyDimensionStyle();
    }
    if (s > 9)
        m_pTextStyle->Serialize(ar);
    if (s > 8)
        m_pFontManager->Serialize(ar);
    if (s == 13 || s > 14)
    {
        auto* pBackground = static_cast<CBackgroundImage*>(ar.ReadObject(RUNTIME_CLASS(CBackgroundImage)));
        SetBackgroundImage(pBackground);
        if (pBackground != nullptr)
            pBackground->ApplyToCamera(m_camera);
    }
    m_pTextStyle->EnsureFont();
    if (s > 13)
    {
        // A model read to be placed as a component tells nobody about the styles it brings.
        std::optional<CNotificationSuspender> quiet;
        if (m_bLoadingComponent)
            quiet.emplace();
        m_pStyleManager->Serialize(ar);
    }
    else if (!m_bLoadingComponent)
    {
        m_pStyleManager->CreateStylesFromSettings();
    }
    if (s > 15)
    {
        // Reading the screen images must not count as the user changing the active style.
        const bool bModified = m_pStyleManager->IsActiveStyleModified();
        m_pWatermarkManager->Serialize(ar);
        m_pStyleManager->SetActiveStyleModified(bModified);
    }

    m_newImageReferenceState = 0;
    m_bUseMipMaps = false;
    if (s > 19)
    {
        LONG state = 0;
        ar >> state;
        m_newImageReferenceState = state;
        if (s > 21)
            ar >> m_bUseMipMaps;
        else
            m_bUseMipMaps = s == 21;
    }
    else if (s == 19)
    {
        bool bReferenced = false;
        ar >> bReferenced;
        m_newImageReferenceState = bReferenced ? 0 : 2;
    }
    ReloadPageBackgroundImages();
    DropUnlistedPageStyles(*this, &ar);
    SettleListKindsMade(*this);

    ShareIdenticalDibs();
    CheckWatermarkReferenceCounts();
    CVersionMap::SetCurrentMap(nullptr);
    m_root->ApplyStoredTransform();
    CompleteGeoReference();
    // A broken file can list a face whose loop edges no component holds: the face's component takes
    // them to own and free them, before the validity check, whose repair may drop the face and with it
    // the only way to them. When every edge read was listed by a component, no face can bring in one
    // that is not.
    const CModelReadCounts& counts = CModelReadCounts::Current();
    if (counts.m_nEdgesListed != counts.m_nEdgesRead)
    {
        // An edge no component listed was proved without the parent its check looks at.
        CValidityPass::SpoilReadProofs();
        AdoptModelLoopEdges(m_root);
    }
    CValidityPass::ReadComplete();
    if (!CheckValidityAfterLoad(bFlaggedValid))
        ThrowFatalValidity();
}

// ---- loading and saving

bool CKorvantaModel::LoadFile(LPCTSTR path, CArchiveReadObserver* pObserver)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    if (!Load(file, pObserver))
        return false;
    m_loadedPathname = path;
    return true;
}

bool CKorvantaModel::Load(CFile& file, CArchiveReadObserver* pObserver)
{
    CPictureReadScope::KeepDroppedPictures(this, {});
    try
    {
        // Read in large pieces: a buffer of a page asked the system once for every 4 KB of the file
        // (5,300 reads for a 100,000-face model, against some 80).
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 256 * 1024);
        // What the records read belongs to this model, whichever model is active.
        ar.m_pDocument = this;
        ar.SetLoadParams(2048);
        ar.SetReadObserver(pObserver);
        if (file.GetLength() != 0)
        {
            // The model's objects come from blocks made room for at once, sized by the file, rather
            // than from one small region after another; other cores make its pages ready ahead of
            // the read.
            CSmallBlocks::CModelReadScope blocks(
                static_cast<std::size_t>(std::min<ULONGLONG>(file.GetLength(), kMaxReservedFileBytes)) *
                kModelBytesPerFileByte);
            // The object table too is made at the size the file gives, rather than copied each time
            // it doubles.
            ar.ReserveLoadTable(std::min<ULONGLONG>(file.GetLength(), kMaxTableFileBytes) /
                                kFileBytesPerObject);
            // A check that fails while reading found a damaged file: the load fails.
            CDamagedInputScope damage;
            // The run checking the model read takes over what the reader proved.
            CValidityPass::CReadScope proofs;
            // The model's pictures share one budget; one that does not fit or decode is left out alone.
            CPictureReadScope pictures;
            Serialize(ar);
            CPictureReadScope::KeepDroppedPictures(this, pictures.GetDropped());
            // A model's records end where its file does. Bytes left over mean records that read as
            // less than they are (zeroed bytes read as empty lists and null objects): a damaged file,
            // which must not open as a smaller model that a save would then write over it.
            BYTE next = 0;
            if (m_serializeStatus == kSerializeRead && (damage.IsDamaged() || ar.Read(&next, 1) != 0))
                AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
        }
        ar.Close();
        file.Close();
    }
    catch (CException* e)
    {
        file.Abort();
        auto* pArchiveException = dynamic_cast<CArchiveException*>(e);
        if (pArchiveException == nullptr || pArchiveException->m_cause != CArchiveException::none)
            e->ReportError();
        CUndoSuspend suspend(true);
        // Loop edges no component holds join one first, so that they let go of their curves with the
        // rest and the reset frees them.
        AdoptModelLoopEdges(m_root);
        if (m_root != nullptr)
            m_root->ReleaseCurvesAfterFailedLoad();
        else
            CEdge::ClearLoadedCurveEdges();
        DropUnlistedPageStyles(*this, nullptr);
        Reset();
        CPictureReadScope::KeepDroppedPictures(this, {});
        m_loadedPathname.Empty();
        e->Delete();
        CVersionMap::SetCurrentMap(nullptr);
        return false;
    }
    if (m_contributors != nullptr)
        m_contributors->OnModelLoaded();
    return true;
}

CString CKorvantaModel::GetTempFilePath(LPCTSTR targetPath)
{
    const ustring target(targetPath != nullptr ? targetPath : u"");
    ustring folder = tavrel::utils::GetDirectory(target);
    if (folder.empty())
        folder = u".";
    // Beside the target, so that the finished file is renamed over it on the same file system.
    ustring name = u"." + tavrel::utils::GetFileName(target, true) + u".";
    tavrel::utils::MakeTempFileName(folder, name);
    return CString(name.c_str());
}

bool CKorvantaModel::SaveFile(LPCTSTR path)
{
    return SaveModelFile(*this, path, false, nullptr);
}

std::string ModelFileLeadingBytes()
{
    // The header as the archive stores it, so that this can never differ from what a save writes.
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        ar << CString(kModelFileHeader);
        ar.Close();
    }
    std::string bytes(static_cast<size_t>(memory.GetLength()), '\0');
    memory.SeekToBegin();
    memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

bool SaveModelFile(CKorvantaModel& model, LPCTSTR path, bool bKeepBackup, int* pError, int* pBackupError,
                   const std::function<void(const std::filesystem::path&)>& beforeReplace)
{
    int ignored = 0;
    int& error = pError != nullptr ? *pError : ignored;
    error = 0;
    if (pBackupError != nullptr)
        *pBackupError = 0;
    CUndoManager* pUndo = model.GetUndoManager();
    if (model.GetGuid().IsNull() || (pUndo != nullptr && pUndo->IsChangedSinceFileSave()))
    {
        CGuid guid = model.GetGuid();
        guid.Generate();
        model.SetGuid(guid);
    }
    // A user's model reached through a link stays reached through it. What a dead save of it left is
    // told from other programs' files by the model's header.
    static const std::string s_leadingBytes = ModelFileLeadingBytes();
    platform::AtomicFileWriter writer(std::filesystem::path(tavrel::utils::ToFileSystemString(ustring(path))),
                                      true, s_leadingBytes);
    if (!writer.isOpen())
    {
        error = writer.error();
        return false;
    }
    // The archive writes the temporary by name; the writer hears of the write first (an empty one),
    // which is where the file system's faults reach this road too.
    if (!writer.write(std::string()))
    {
        error = writer.error();
        return false;
    }
    const CString tempPath(platform::pathString(writer.temporaryPath()));
    CFile file;
    if (!file.Open(tempPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive))
    {
        error = errno;
        return false;
    }
    try
    {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        ar.SetStoreParams(5003, 128);
        model.Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (CException* e)
    {
        const auto* pFileException = dynamic_cast<CFileException*>(e);
        error = pFileException != nullptr ? static_cast<int>(pFileException->m_lOsError) : 0;
        file.Abort();
        e->Delete();
        return false;
    }
    if (beforeReplace)
        beforeReplace(writer.temporaryPath());
    if (!writer.commit(bKeepBackup))
    {
        error = writer.error();
        return false;
    }
    if (pBackupError != nullptr)
        *pBackupError = writer.backupError();
    return true;
}

bool CKorvantaModel::LoadTemplate(LPCTSTR path, CArchiveReadObserver* pObserver)
{
    CUndoSuspend suspend(true);
    if (LoadFile(path, pObserver) && m_serializeStatus == kSerializeRead)
    {
        m_guid = CGuid();
        SetDescription(CString());
        SetName(CString());
        m_loadedPathname.Empty();
        ResetContributors();
        if (m_pUndoManager != nullptr)
            m_pUndoManager->Reset();
        return true;
    }
    Reset();
    Initialize();
    return false;
}
