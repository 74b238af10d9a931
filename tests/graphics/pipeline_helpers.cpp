/*
 * Brings up the model, undo suspension and render engine for a pipeline test, takes them down
 * again, and makes numbered materials and small textures.
 */
#include "tests/graphics/pipeline_helpers.h"

#include <string>
#include <vector>

#include "graphics/renderengine.h"
#include "model/component.h"
#include "model/dib.h"
#include "model/material.h"
#include "model/materialmanager.h"
#include "model/texture.h"

namespace korvanta::graphics
{

void PipelineTest::SetUp()
{
    ModelTest::SetUp();
    suspend_ = std::make_unique<CUndoSuspend>(true);
    RenderEngine::Initialize();
    options_ = m_pModel->GetRenderingOptions();
}

void PipelineTest::TearDown()
{
    // Reverses the order of SetUp: the engine stops before the base fixture is torn down, and undo
    // suspension ends in between.
    RenderEngine::Shutdown();
    suspend_.reset();
    ModelTest::TearDown();
}

CMaterial* PipelineTest::NewMaterial(tavrel::utils::CColor color)
{
    auto* material = new CMaterial;
    material->SetColor(color);
    material->SetName(CString(u"m") + CString(std::to_string(++count_).c_str()));
    m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(material);
    return material;
}

CTexture* PipelineTest::NewTexture(double xScale, double yScale, unsigned char grey)
{
    // 2 x 2 pixels of 4 bytes, with each byte set to grey, the fourth included.
    std::vector<unsigned char> pixels(2 * 2 * 4, grey);
    auto* dib = new CDib;
    dib->Create(2, 2, 32, pixels.data(), 1.0);
    return new CTexture(CString(u"t.png"), dib, xScale, yScale);
}

} // namespace korvanta::graphics
