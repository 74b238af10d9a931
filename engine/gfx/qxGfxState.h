// The visual context's copy of the render state it has set: every query answers from here, so a
// query gives back exactly what its setter was given, whether or not OpenGL keeps that value as is.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Core
{
class qxObject;
}

namespace Qon::Gfx
{

constexpr int kGfxTextureUnits = 8;
constexpr int kGfxClipPlanes = 8;
constexpr int kGfxLights = 8;
constexpr int kGfxBlendMatrices = 4;
// Stacks: 0 projection, 1 model-view, 2 + u texture unit u, 10 + n blend matrix n.
constexpr int kGfxMatrixStacks = QX_GFX_MATRIX_STACK_BLEND0 + kGfxBlendMatrices;

struct qxGfxLightParameters
{
    bool inUse = false;
    bool enabled = false;
    int type = QX_GFX_LIGHT_TYPE_POINT;
    Math::qxVec4f ambient{0, 0, 0, 1};
    Math::qxVec4f diffuse{1, 1, 1, 1};
    Math::qxVec4f specular{1, 1, 1, 1};
    Math::qxVec3f position{0, 0, 0};
    Math::qxVec3f direction{0, 0, -1};
    float cutoff = 180.0f;
    float falloff = 0.0f;
    Math::qxVec3f attenuation{1, 0, 0};
};

struct qxGfxCombinerState
{
    int function = QX_GFX_COMBINER_FUNCTION_MODULATE;
    int arguments[3] = {QX_GFX_COMBINER_ARGUMENT_TEXTURE, QX_GFX_COMBINER_ARGUMENT_PREVIOUS,
                        QX_GFX_COMBINER_ARGUMENT_CONSTANT};
    int operands[3] = {0, 0, 0};
};

struct qxGfxTextureUnitState
{
    bool enabled = false;
    bool matrixEnabled = false;
    bool matrixProjective = false;
    int boundTexture = -1;
    int coordSource = QX_GFX_TEXTURE_COORD_SOURCE_VERTEX;
    int coordIndex = 0;
    int function = QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE;
    qxGfxCombinerState combiner[2]; // RGB, alpha
};

struct qxGfxState
{
    qxGfxState();

    // Viewport and matrices.
    int viewport[4] = {0, 0, 640, 480};
    float depthRange[2] = {0.0f, 1.0f};
    std::array<std::vector<Math::qxMatrix44f>, kGfxMatrixStacks> matrices;
    Math::qxMatrix44f viewMatrix;

    // Clearing and the current colour (packed red, green, blue, alpha from the lowest byte up).
    unsigned int clearColor = 0xFF000000u;
    float clearDepth = 1.0f;
    unsigned int clearStencil = 0;
    unsigned int color = 0xFFFFFFFFu;

    // Raster state: the engine's default render state.
    bool alphaTest = false;
    int alphaFunc = QX_GFX_ALPHA_FUNCTION_ALWAYS;
    float alphaRef = 0.0f;
    bool blending = false;
    int blendSource = QX_GFX_BLENDING_FUNCTION_SRC_ALPHA;
    int blendDestination = QX_GFX_BLENDING_FUNCTION_ONE_MINUS_SRC_ALPHA;
    bool colorMask[4] = {true, true, true, true};
    bool cullFace = false;
    int cullFaceMode = QX_GFX_CULL_FACE_MODE_BACK;
    int winding = QX_GFX_WINDING_ORDER_CCW;
    bool depthTest = true;
    int depthFunc = QX_GFX_DEPTH_TEST_FUNCTION_LESS;
    bool depthWrite = true;
    bool stencilTest = false;
    int stencilFunc = QX_GFX_STENCIL_FUNCTION_ALWAYS;
    unsigned int stencilRef = 0;
    unsigned int stencilReadMask = 0xFFFFFFFFu;
    unsigned int stencilWriteMask = 0xFFFFFFFFu;
    int stencilOps[3] = {QX_GFX_STENCIL_OPERATION_KEEP, QX_GFX_STENCIL_OPERATION_KEEP,
                         QX_GFX_STENCIL_OPERATION_KEEP};
    bool dither = false;
    float lineWidth = 1.0f;
    bool lineStipple = false;
    int lineStippleFactor = 1;
    unsigned short lineStipplePattern = 0xFFFF;
    int renderMode = QX_GFX_RENDER_MODE_FILL;
    bool polygonOffset = false;
    float polygonOffsetSlope = 0.0f;
    float polygonOffsetConstant = 0.0f;
    bool polygonStipple = false;
    unsigned char polygonStipplePattern[128];
    int shadingMode = QX_GFX_SHADING_MODE_SMOOTH;
    bool normalize = false;
    bool viewportClipping = true;
    Math::qxVec4f clipPlanes[kGfxClipPlanes];
    bool clipPlaneEnabled[kGfxClipPlanes] = {};
    int scissor[4] = {0, 0, 640, 480};
    int scissorType = QX_GFX_SCISSOR_TYPE_NONE;
    int vertexPipelineMode = QX_GFX_VERTEX_PIPELINE_MODE_FIXED_FUNCTION;
    int pixelPipelineMode = QX_GFX_PIXEL_PIPELINE_MODE_FIXED_FUNCTION;
    qxVertexComponentFilter vertexMask;
    bool vertexBlending = false;
    std::vector<Math::qxMatrix44f> blendingMatrices;

    // Fog.
    bool fog = false;
    int fogMode = QX_GFX_FOG_MODE_LINEAR;
    float fogDensity = 0.0f;
    Math::qxVec4f fogColor{0, 0, 0, 1};
    float fogNear = 0.0f;
    float fogFar = 1000.0f;

    // Lighting and material.
    bool lighting = false;
    Math::qxVec4f sceneAmbient{0, 0, 0, 0};
    qxGfxLightParameters lights[kGfxLights];
    Math::qxVec4f materialAmbient{0, 0, 0, 1};
    Math::qxVec4f materialDiffuse{0, 0, 0, 1};
    Math::qxVec4f materialSpecular{0, 0, 0, 1};
    Math::qxVec4f materialEmission{0, 0, 0, 1};
    float materialShininess = 0.0f;
    int materialColorMode = QX_GFX_MATERIAL_COMPONENT_NONE;

    // Texture units.
    qxGfxTextureUnitState units[kGfxTextureUnits];

    // Tables of custom states by handle: root name and the states (not counted: their owner
    // releases the table before they go).
    struct CustomStates
    {
        std::string root;
        std::vector<Core::qxObject*> states;
    };
    std::map<int, CustomStates> customStates;
    int nextCustomStates = 0;
};

} // namespace Qon::Gfx
