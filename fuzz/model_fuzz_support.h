// What the whole-model fuzz targets share: preferences in a scratch file with the undo log off (a
// reader of outside bytes writes no files), a small model of every kind of content, and a model's bytes
// at one file version for the seeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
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
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/base/defaults.h"

namespace kvfuzz
{

// The process id in the file name keeps fuzz processes running side by side apart: target
// "model_view_fuzz" in process 4242 gets kv_model_view_fuzz_4242.conf in the temporary folder.
inline void UsePrivatePreferences(const std::string& target)
{
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("kv_" + target + "_" + std::to_string(::getpid()) + ".conf");
    // The file is switched before the preference is written, so that the write goes to the scratch
    // file and not to the preferences in use until then.
    platform::UserDefaults::standard().setFile(scratch);
    WriteProfileBool(u"Undo", u"Logging", FALSE);
}

// A square face of four edges with a textured material, a definition placed once, a scene.
inline void FillSeedModel(CKorvantaModel& model)
{
    // Lives until the function returns, so it covers every change made to the model below.
    CUndoSuspend suspend(true);
    using tavrel::geometry::CPoint3d;
    CComponent* pRoot = model.GetRootComponent();
    // The corners run counter-clockwise seen from +z, which agrees with the face's plane normal
    // (0, 0, 1).
    CVertex* v[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(4, 0, 0)),
                     new CVertex(CPoint3d(4, 4, 0)), new CVertex(CPoint3d(0, 4, 0))};
    // Neighbouring edges share a vertex object, and the last edge runs from v[3] back to v[0], so
    // the loop is closed.
    CEdge* edges[4] = {new CEdge(v[0], v[1], false), new CEdge(v[1], v[2], false),
                       new CEdge(v[2], v[3], false), new CEdge(v[3], v[0], false)};
    auto* pFace = new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0));
    std::vector<CEntity*> faces{pFace};
    pRoot->AddEntities(faces);
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(u"Seed");
    auto* pDib = new CDib;
    // Twelve bytes: 2 x 2 pixels of three bytes each, as the depth of 24 bits asks. The same
    // buffer fills the photograph further down.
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
    // The style is added and selected before the styled scene is updated from the model, so that
    // the model already has this style selected when the scene is filled.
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

// The version is static state and is not put back on return, so callers that want several versions
// call this once for each, as the last call decides what stays set.
inline std::vector<uint8_t> WriteSeed(CKorvantaModel& model, int fileVersion)
{
    CVersionInfo::SetFileVersion(fileVersion);
    // 1024 is the step by which the memory file grows, not a limit on the model's size.
    CMemFile file(1024);
    {
        // The archive buffers what it is given. It is closed and gone before the length is taken,
        // or the tail of the model could be missing from the bytes.
        CArchive ar(&file, CArchive::store);
        model.Serialize(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    // Writing leaves the position at the end, where a read would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

} // namespace kvfuzz
