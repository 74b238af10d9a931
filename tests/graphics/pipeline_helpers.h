// Shared pieces of the render pipeline tests: a fresh model with undo recording off and the render
// engine started, its rendering options, and materials added to the model.
#pragma once

#include <memory>

#include "common/utils/color.h"
#include "model/undomanager.h"
#include "tests/model/model_helpers.h"

class CMaterial;
class CRenderingOptions;
class CTexture;

namespace korvanta::graphics
{

class PipelineTest : public ModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A material of the model's root, with a name of its own.
    CMaterial* NewMaterial(tavrel::utils::CColor color);
    // A texture of width x height model units over a small picture of one grey level.
    static CTexture* NewTexture(double xScale, double yScale, unsigned char grey = 200);

    CRenderingOptions* options_ = nullptr;

private:
    std::unique_ptr<CUndoSuspend> suspend_;
    int count_ = 0;
};

} // namespace korvanta::graphics
