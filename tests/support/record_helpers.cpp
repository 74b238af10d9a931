#include "tests/support/record_helpers.h"

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/cptrarray.h"
#include "foundation/damagedinputscope.h"
#include "foundation/messagelog.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/components/thumbnail.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/pointref.h"
#include "model/entity/relationship.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/camera.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/polyline3d.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/defaults.h"

namespace kvtest
{

namespace
{

constexpr LONG kMaxEntities = 256;

const int kFileVersions[] = {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0};

bool IsClassRecord(const void* p)
{
    for (const CRuntimeClass* pClass = CRuntimeClass::GetFirstClass(); pClass != nullptr;
         pClass = pClass->m_pNextClass)
    {
        if (pClass == p)
            return true;
    }
    return false;
}

// The class record the archive writes before the first object of a class.
std::vector<BYTE> ClassRecord(const CRuntimeClass* pClass)
{
    CMemFile file(64);
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteClass(pClass);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The objects the archive read that are still alive (a failed read took its own away), in read order.
std::vector<CObject*> LoadedObjects(CArchive& ar)
{
    std::vector<CObject*> objects;
    if (ar.m_pLoadArray == nullptr)
        return objects;
    for (INT_PTR i = 1; i < ar.m_pLoadArray->GetSize(); ++i)
    {
        void* p = ar.m_pLoadArray->GetAt(i);
        if (p != nullptr && !IsClassRecord(p))
            objects.push_back(static_cast<CObject*>(p));
    }
    return objects;
}

// Whether nothing else read owns the object, so that the reader has to let it go itself: vertices go
// with their last edge, uses with their loop or their edge's ring, loops with their face, curves with their
// edges, bitmaps with their textures, and other entities with the parent that holds them.
bool IsFreeStanding(CObject* pOb, const std::vector<CObject*>& loaded)
{
    if (auto* pVertex = dynamic_cast<CVertex*>(pOb))
        return pVertex->CountEdges() == 0;
    if (auto* pUse = dynamic_cast<CEdgeUse*>(pOb))
        return pUse->GetLoop() == nullptr && pUse->GetEdge() == nullptr;
    if (auto* pLoop = dynamic_cast<CLoop*>(pOb))
        return pLoop->GetFace() == nullptr;
    if (auto* pCurve = dynamic_cast<CCurve*>(pOb))
    {
        for (CObject* pOther : loaded)
        {
            auto* pEdge = dynamic_cast<CEdge*>(pOther);
            if (pEdge != nullptr && pEdge->GetCurve() == pCurve)
                return false;
        }
        return true;
    }
    if (dynamic_cast<CDib*>(pOb) != nullptr)
    {
        for (CObject* pOther : loaded)
        {
            auto* pTexture = dynamic_cast<CTexture*>(pOther);
            if (pTexture != nullptr && pTexture->GetDib() == pOb)
                return false;
        }
        return true;
    }
    // A style manager's active style has no parent, but the manager lets it go.
    if (dynamic_cast<CKvrStyle*>(pOb) != nullptr)
    {
        for (CObject* pOther : loaded)
        {
            auto* pManager = dynamic_cast<CKvrStyleManager*>(pOther);
            if (pManager != nullptr && pManager->GetActiveStyle() == pOb)
                return false;
        }
    }
    if (auto* pEntity = dynamic_cast<CEntity*>(pOb))
        return pEntity->CEntity::GetParent() == nullptr;
    return true;
}

void LetGo(CObject* pOb)
{
    // A style manager leaves its styles when erased; the model lets them go with it.
    if (auto* pManager = dynamic_cast<CKvrStyleManager*>(pOb))
        pManager->RemoveAllStyles();
    if (auto* pEntity = dynamic_cast<CEntity*>(pOb))
        pEntity->Erase();
    else if (auto* pDib = dynamic_cast<CDib*>(pOb))
        pDib->AddReference()->Release();
    else
        delete pOb;
}

// A model without an undo log: a reader of outside bytes writes no files.
CKorvantaModel* MakeReadingModel()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const std::filesystem::path saved = defaults.file();
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("kv_record_defaults_" + std::to_string(::getpid()) + ".conf");
    defaults.setFile(scratch);
    WriteProfileBool(u"Undo", u"Logging", FALSE);
    auto* pModel = new CKorvantaModel;
    defaults.setFile(saved);
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    return pModel;
}

// The model, undo and version state of one reading, put back afterwards.
class CReadingScope
{
public:
    CReadingScope(int fileVersion)
        : m_bWasRecording(g_bUndoRecording), m_bWasSuspended(CKorvantaModel::s_bSuspendValidityChecks),
          m_savedVersion(CVersionInfo::GetFileVersion())
    {
        g_bUndoRecording = false;
        CKorvantaModel::s_bSuspendValidityChecks = true;
        // One model for every reading: a model per input would cost far more than the reading, and the
        // readings leave nothing in it.
        static CKorvantaModel* s_pModel = MakeReadingModel();
        m_pSavedModel = CKorvantaModel::SetActiveModel(s_pModel);
        m_pModel = s_pModel;
        m_fonts = s_pModel->GetFontManager()->GetFonts();
        CVersionInfo::SetFileVersion(fileVersion);
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(fileVersion)));
        CEdge::ClearLoadedCurveEdges();
    }
    ~CReadingScope()
    {
        // Older text styles take their fonts from the model's table: what a reading added goes again.
        CFontManager* pFonts = m_pModel->GetFontManager();
        const std::vector<CKvFont*> fonts = pFonts->GetFonts();
        for (CKvFont* pFont : fonts)
            if (std::find(m_fonts.begin(), m_fonts.end(), pFont) == m_fonts.end() && pFonts->Remove(pFont))
                pFont->Erase();
        CEdge::ClearLoadedCurveEdges();
        CVersionMap::SetCurrentMap(nullptr);
        CVersionInfo::SetFileVersion(m_savedVersion);
        CKorvantaModel::SetActiveModel(m_pSavedModel);
        CKorvantaModel::s_bSuspendValidityChecks = m_bWasSuspended;
        g_bUndoRecording = m_bWasRecording;
        ClearMessageLog();
    }
    CReadingScope(const CReadingScope&) = delete;
    CReadingScope& operator=(const CReadingScope&) = delete;

private:
    bool m_bWasRecording;
    bool m_bWasSuspended;
    int m_savedVersion;
    CKorvantaModel* m_pSavedModel;
    CKorvantaModel* m_pModel;
    std::vector<CKvFont*> m_fonts;
};

// A point reference as a text or dimension reads it, evaluated as they draw it.
void ReadPointRefRecord(CArchive& ar)
{
    CPointRef ref;
    ar >> ref;
    ref.GetPoint();
    ref.GetRay();
    ref.GetPlane();
}

void ReadEntities(CArchive& ar, const RecordClass* pPicked)
{
    if (pPicked != nullptr && pPicked->m_pClass != nullptr)
        ar.ReadObject(pPicked->m_pClass);
    else if (pPicked != nullptr)
        pPicked->m_pReadValue(ar);
    LONG count = 0;
    ar >> count;
    if (count < 0 || count > kMaxEntities)
        AfxThrowArchiveException(CArchiveException::generic);
    for (LONG i = 0; i < count; ++i)
        ar.ReadObject(nullptr);
}

} // namespace

const std::vector<RecordClass>& RecordClasses()
{
    // One line per class (or embedded value); new ones go at the end, since inputs name them by position.
    static const std::vector<RecordClass> classes = {
        RUNTIME_CLASS(CEntity),
        RUNTIME_CLASS(CDrawingElement),
        RUNTIME_CLASS(CVertex),
        RUNTIME_CLASS(CEdge),
        RUNTIME_CLASS(CEdgeUse),
        RUNTIME_CLASS(CLoop),
        RUNTIME_CLASS(CFace),
        RUNTIME_CLASS(CCurve),
        RUNTIME_CLASS(CArcCurve),
        RUNTIME_CLASS(CConstructionGeometry),
        RUNTIME_CLASS(CConstructionLine),
        RUNTIME_CLASS(CConstructionPoint),
        RUNTIME_CLASS(CAttribute),
        RUNTIME_CLASS(CAttributeNamed),
        RUNTIME_CLASS(CAttributeContainer),
        RUNTIME_CLASS(CRelationship),
        RUNTIME_CLASS(CRelationshipMap),
        RUNTIME_CLASS(CLayer),
        RUNTIME_CLASS(CLayerManager),
        RUNTIME_CLASS(CMaterial),
        RUNTIME_CLASS(CMaterialManager),
        RUNTIME_CLASS(CTexture),
        RUNTIME_CLASS(CDib),
        RUNTIME_CLASS(CVersionMap),
        RUNTIME_CLASS(CVersionInfo),
        RUNTIME_CLASS(CCamera),
        RUNTIME_CLASS(CFaceTextureCoords),
        RUNTIME_CLASS(CPolyline3d),
        RUNTIME_CLASS(CComponent),
        RUNTIME_CLASS(CComponentDefinition),
        RUNTIME_CLASS(CComponentInstance),
        RUNTIME_CLASS(CGroup),
        RUNTIME_CLASS(CComponentBehavior),
        RUNTIME_CLASS(CDefinitionList),
        RUNTIME_CLASS(CSectionPlane),
        RUNTIME_CLASS(CSketchCS),
        RUNTIME_CLASS(CThumbnail),
        RUNTIME_CLASS(CWatermark),
        RUNTIME_CLASS(CWatermarkManager),
        ReadPointRefRecord,
        RUNTIME_CLASS(CImage),
        RUNTIME_CLASS(CRenderingOptions),
        RUNTIME_CLASS(CShadowInfo),
        RUNTIME_CLASS(CKvFont),
        RUNTIME_CLASS(CFontManager),
        RUNTIME_CLASS(CTextStyle),
        RUNTIME_CLASS(CDimensionStyle),
        RUNTIME_CLASS(CKorvantaPage),
        RUNTIME_CLASS(CPageList),
        RUNTIME_CLASS(CViewPage),
        RUNTIME_CLASS(CText),
        RUNTIME_CLASS(CBackgroundImage),
        RUNTIME_CLASS(CDimension),
        RUNTIME_CLASS(CDimensionLinear),
        RUNTIME_CLASS(CDimensionRadial),
        RUNTIME_CLASS(CKvrStyle),
        RUNTIME_CLASS(CKvrStyleManager),
    };
    return classes;
}

RecordReading ReadRecordInput(const uint8_t* data, size_t size)
{
    RecordReading result;
    if (size < 2)
        return result;
    const std::vector<RecordClass>& classes = RecordClasses();
    const RecordClass* pPicked = data[0] < classes.size() ? &classes[data[0]] : nullptr;
    CReadingScope scope(kFileVersions[data[1] % 5]);

    std::vector<BYTE> bytes;
    if (pPicked != nullptr && pPicked->m_pClass != nullptr)
        bytes = ClassRecord(pPicked->m_pClass);
    bytes.insert(bytes.end(), data + 2, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    // As in the model's load, a check that fails while reading, or while the curves read are settled,
    // found damaged bytes: it is noted, not printed. Taking the entities apart again is not reading.
    std::optional<CDamagedInputScope> damage(std::in_place);
    try
    {
        ReadEntities(ar, pPicked);
    }
    catch (CException* e)
    {
        result.m_bRefused = true;
        if (auto* pArchiveException = dynamic_cast<CArchiveException*>(e))
            result.m_cause = pArchiveException->m_cause;
        e->Delete();
    }
    // As the model does after reading: its root component takes the elements, then the curves read with
    // their edges are settled.
    std::vector<CObject*> loaded = LoadedObjects(ar);
    result.m_entities = static_cast<int>(loaded.size());
    auto* pComponent = new CComponent;
    for (CObject* pOb : loaded)
    {
        auto* pElement = dynamic_cast<CDrawingElement*>(pOb);
        if (pElement != nullptr && pElement->CEntity::GetParent() == nullptr)
            pComponent->AddEntity(pElement);
    }
    std::vector<CObject*> freeStanding;
    for (CObject* pOb : loaded)
    {
        if (!pOb->IsKindOf(RUNTIME_CLASS(CDrawingElement)) && IsFreeStanding(pOb, loaded))
            freeStanding.push_back(pOb);
    }
    CEdge::ResolveLoadedCurves(true);
    damage.reset();
    pComponent->Erase();
    for (auto it = freeStanding.rbegin(); it != freeStanding.rend(); ++it)
        LetGo(*it);
    return result;
}

RecordReading ReadRecordInput(const std::vector<uint8_t>& bytes)
{
    return ReadRecordInput(bytes.data(), bytes.size());
}

std::vector<uint8_t> RecordInput(const CRuntimeClass* pClass, int fileVersion,
                                 const std::vector<uint8_t>& record)
{
    const std::vector<RecordClass>& classes = RecordClasses();
    uint8_t index = 0xFF;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (classes[i].m_pClass == pClass)
            index = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> input = {index, static_cast<uint8_t>((fileVersion / 1000 - 3) % 5)};
    input.insert(input.end(), record.begin(), record.end());
    return input;
}

} // namespace kvtest
