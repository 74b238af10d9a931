// Fuzz target of whole model files: any bytes must load into the model or leave a reset model with
// LoadFile's answer, and the summary readers must answer a result code, never with a crash, undefined
// behaviour, a leak or an exit. Validity checks run around reading as they do for users. At start it
// writes a model of every file version and reads every truncation of each, so that each way a file can
// end is met before mutation begins; with KV_MODEL_FILE_SEEDS=<folder> it also leaves those files there
// as seeds and stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/messagelog.h"
#include "foundation/profile.h"
#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "model/scenes/backgroundimage.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/topology/constructionpoint.h"
#include "model/components/definitionlist.h"
#include "model/materials/dib.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/root/korvantamodel.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/modelmetadata.h"
#include "model/scenes/pagelist.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "model/topology/vertex.h"
#include "model/scenes/viewpage.h"
#include "platform/defaults.h"
#include "fuzz/model_fuzz_support.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// A square face of four edges with a textured material, a definition placed once, a scene.
void FillSeedModel(CKorvantaModel& model)
{
    CUndoSuspend suspend(true);
    using tavrel::geometry::CPoint3d;
    CComponent* pRoot = model.GetRootComponent();
    CVertex* v[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(4, 0, 0)),
                     new CVertex(CPoint3d(4, 4, 0)), new CVertex(CPoint3d(0, 4, 0))};
    CEdge* edges[4] = {new CEdge(v[0], v[1], false), new CEdge(v[1], v[2], false),
                       new CEdge(v[2], v[3], false), new CEdge(v[3], v[0], false)};
    auto* pFace = new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0));
    std::vector<CEntity*> faces{pFace};
    pRoot->AddEntities(faces);
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(u"Seed");
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(2 * 2 * 3, 0x80);
    pDib->Create(2, 2, 24, pixels.data(), 1.0);
    pMaterial->SetTexture(new CTexture(u"seed.png", pDib, 10.0, 10.0));
    pMaterial->SetType(kMaterialTexture);
    pRoot->GetMaterialManager()->AddMaterial(pMaterial);
    pFace->SetMaterial(pMaterial);
    pRoot->GetLayerManager()->AddLayer(u"Seed layer");
    CString name(u"Seed part");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    pDefinition->AddEntity(new CConstructionPoint(CPoint3d(1, 1, 1)));
    pRoot->AddEntity(pDefinition->CreateInstance());
    model.GetPages()->InsertPage(new CViewPage(u"Seed scene", u"", kPageCamera), -1);
    // A scene naming its style and one holding a photograph, so that mutations meet both references.
    auto* pStyle = new CKvrStyle;
    pStyle->SetName(CString(u"Seed style"));
    model.GetStyleManager()->AddStyle(pStyle);
    model.GetStyleManager()->SelectStyle(pStyle, false);
    auto* pStyled = new CViewPage(u"Styled scene", u"", kPageCamera | kPageRenderingOptions);
    model.GetPages()->InsertPage(pStyled, -1);
    pStyled->UpdateFromModel(&model, nullptr, nullptr, 0xfff, false);
    auto* pImage = new CBackgroundImage;
    auto* pPhotoDib = new CDib;
    pPhotoDib->Create(2, 2, 24, pixels.data(), 1.0);
    pImage->SetDib(pPhotoDib);
    auto* pPhoto = new CViewPage(u"Photo scene", u"", kPageCamera | kPageAxes);
    model.GetPages()->InsertPage(pPhoto, -1);
    pPhoto->SetBackgroundImage(pImage);
    model.SetDescription(CString(u"seed"));
}

void ReadInput(const uint8_t* data, size_t size)
{
    Bytes copy(data, data + size);
    {
        // Each input reads into a new model, which then comes apart again.
        auto* pModel = new CKorvantaModel;
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        pModel->Load(file);
        pModel->Release();
    }
    {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load);
        try
        {
            delete CKorvantaModel::ReadFileMetadata(ar);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (const tavrel::utils::CConversionError&)
        {
        }
    }
    {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load);
        CDib* pPreview = nullptr;
        CString name, description, tags, units;
        try
        {
            CKorvantaModel::ReadFileSummary(ar, pPreview, name, description, tags, units);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (const tavrel::utils::CConversionError&)
        {
        }
        delete pPreview;
    }
    CVersionMap::SetCurrentMap(nullptr);
    ClearMessageLog();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kvfuzz::UsePrivatePreferences("model_file_fuzz");
    CKorvantaModel::s_bSuspendValidityChecks = false;
    auto* pSource = new CKorvantaModel;
    FillSeedModel(*pSource);
    std::vector<Bytes> seeds;
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
        seeds.push_back(kvfuzz::WriteSeed(*pSource, version));
    pSource->Release();
    if (const char* folder = std::getenv("KV_MODEL_FILE_SEEDS"))
    {
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            std::ofstream out(std::filesystem::path(folder) /
                                  ("seed_" + std::to_string(3000 + 1000 * i) + ".kvr"),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()),
                      static_cast<std::streamsize>(seeds[i].size()));
        }
        std::exit(0);
    }
    size_t truncations = 0;
    for (const Bytes& seed : seeds)
        for (size_t n = 0; n < seed.size(); ++n, ++truncations)
            ReadInput(seed.data(), n);
    std::fprintf(stderr, "model_file_fuzz: read %zu truncations of %zu seeds\n", truncations, seeds.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxInput = 256 * 1024;
    if (size > kMaxInput)
        return 0;
    ReadInput(data, size);
    return 0;
}
