/*
 * Keeps the drawing state a context remembers in one qxGfxState block, made in userConstruct and
 * deleted in userDestruct, and answers queries from that block instead of asking OpenGL. The
 * setters here hand their name and arguments to the call trace and then record the value, if they
 * record one. Program creation and extensions have only stand-alone answers here (-1 or null),
 * which a derived context can replace. Output pointers in the multi-value queries may be null, and
 * an index out of range gives a neutral answer or leaves the outputs alone. The text helpers at
 * the end turn trace arguments into strings.
 */
#include "engine/gfx/qxVisualContext.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qxMetaObject.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxGfxState.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxVertexArray.h"

namespace Qon::Gfx
{

QX_IMPLEMENT_GFX_ABSTRACT_CLASS(qxVisualContext, Core::qxObject, &qxVisualContext::dazRegisterInitialize,
                                nullptr, nullptr)

qxVisualContext* qxVisualContext::s_current = nullptr;

// Asking for a visual context gives the OpenGL one, the only kind this library draws with.
void qxVisualContext::dazRegisterInitialize()
{
    // Only the address of the function is stored, so registering this class does not itself fetch
    // the OpenGL class's meta object.
    _Meta->_abstractProxy = &qxOglVisualContext::getClassMetaSafe;
}

qxGfxState::qxGfxState()
{
    // Each stack starts with one matrix and must keep at least one, because getMatrix reads back()
    // without testing for an empty stack.
    for (auto& stack : matrices)
        stack.assign(1, Math::qxMatrix44f());
    // Set bits let pixels through in an OpenGL polygon stipple, so a pattern of all ones draws
    // filled polygons whole even with stippling on.
    std::memset(polygonStipplePattern, 0xFF, sizeof polygonStipplePattern);
}

// Must run before any state setter or query, since they dereference _state without a null test.
void qxVisualContext::userConstruct()
{
    _state = new qxGfxState();
}

void qxVisualContext::userDestruct()
{
    // Destroying the current context leaves no dangling pointer for findVisualContext to hand out;
    // destroying any other context leaves the current one in place.
    if (s_current == this)
        s_current = nullptr;
    delete _state;
    // Deleting null does nothing, so a repeated call is harmless, but state queries are no longer
    // possible from here on.
    _state = nullptr;
}

// Null when no context is current, which includes the time after the current one was destroyed.
qxVisualContext* qxVisualContext::findVisualContext()
{
    return s_current;
}

// Answers null whatever the name; the request still shows in the trace.
Core::qxObject* qxVisualContext::getExtension(const char* name)
{
    trace("getExtension", name);
    return nullptr;
}

// A null function turns tracing off. The user pointer is kept as given and passed back as the
// first argument of each call, so what it points to must outlive the tracing.
void qxVisualContext::setCallTrace(qxGfxCallTraceFunction function, void* user)
{
    _trace = function;
    _traceUser = user;
}

// Answers -1, meaning no program. The trace gets the entry point and the profile but not the
// program text.
int qxVisualContext::createVertexProgram(const char* text, Core::qxObject*, Core::qxObject*,
                                         const char* entryPoint, const char* profile, Core::qxObject*)
{
    trace("createVertexProgram", entryPoint, profile);
    return -1;
}

// Nothing is held for a program at this level, so there is nothing to free.
void qxVisualContext::releaseVertexProgram(int program)
{
    trace("releaseVertexProgram", program);
}

// Answers -1 like its vertex counterpart, and leaves the program text out of the trace in the same
// way.
int qxVisualContext::createPixelProgram(const char* text, Core::qxObject*, Core::qxObject*,
                                        const char* entryPoint, const char* profile, Core::qxObject*)
{
    trace("createPixelProgram", entryPoint, profile);
    return -1;
}

void qxVisualContext::releasePixelProgram(int program)
{
    trace("releasePixelProgram", program);
}

// The choice is traced but not recorded in the state block.
void qxVisualContext::setPixelProgram(int program)
{
    trace("setPixelProgram", program);
}

int qxVisualContext::registerCustomStates(Core::qxObject* const* states, int count, const char* rootName)
{
    trace("registerCustomStates", count, rootName);
    // Bad input is refused before the counter moves, so a failed call uses up no handle and leaves
    // no empty table behind.
    if (!states || count <= 0 || !rootName)
        return -1;
    // The counter only goes up and a released number is not handed out again, so a stale handle
    // finds nothing instead of someone else's table.
    const int handle = _state->nextCustomStates++;
    qxGfxState::CustomStates& table = _state->customStates[handle];
    table.root = rootName;
    // The list of pointers is copied, so the caller's array need not outlive the call.
    table.states.assign(states, states + count);
    return handle;
}

void qxVisualContext::releaseCustomStates(int handle)
{
    trace("releaseCustomStates", handle);
    // Erasing a handle that is unknown or already released does nothing.
    _state->customStates.erase(handle);
}

// Registration refuses empty lists, so 0 means that the handle is unknown or released.
int qxVisualContext::getCustomStateCount(int handle) const
{
    auto found = _state->customStates.find(handle);
    return found == _state->customStates.end() ? 0 : (int)found->second.states.size();
}

Core::qxObject* qxVisualContext::getCustomState(int handle, int index) const
{
    auto found = _state->customStates.find(handle);
    // The handle is tested first, because found may only be dereferenced when it is not the end.
    // With three states the indices 0 to 2 pass and 3 gives null.
    if (found == _state->customStates.end() || index < 0 || index >= (int)found->second.states.size())
        return nullptr;
    return found->second.states[(size_t)index];
}

// The text belongs to the caller's string, so a trace function that wants to keep it must copy it
// before returning.
void qxVisualContext::traceText(const std::string& call) const
{
    if (_trace)
        _trace(_traceUser, call.c_str());
}

// This check and the two below accept 0 up to the limit minus one. Indices are signed, so negative
// ones need their own test before they reach an array.
bool qxVisualContext::validStack(int stack)
{
    return stack >= 0 && stack < kGfxMatrixStacks;
}

bool qxVisualContext::validUnit(int unit)
{
    return unit >= 0 && unit < kGfxTextureUnits;
}

bool qxVisualContext::validClipPlane(int unit)
{
    return unit >= 0 && unit < kGfxClipPlanes;
}

// Kept in the object itself and not in the state block; the values are stored as given, with no
// check of size or sign.
void qxVisualContext::setSurfaceRect(int x, int y, int width, int height)
{
    trace("setSurfaceRect", x, y, width, height);
    _surface[0] = x, _surface[1] = y, _surface[2] = width, _surface[3] = height;
}

void qxVisualContext::getSurfaceRect(int* x, int* y, int* width, int* height) const
{
    if (x)
        *x = _surface[0];
    if (y)
        *y = _surface[1];
    if (width)
        *width = _surface[2];
    if (height)
        *height = _surface[3];
}

void qxVisualContext::setClearColor(float red, float green, float blue, float alpha)
{
    // The four floats become one packed colour and the other overload does the setting, so
    // getClearColor answers the packed form and not these exact floats.
    setClearColor(Math::qxVec4f(red, green, blue, alpha).packColor(1));
}

// ---- State that only the context keeps (no fixed-function counterpart in OpenGL)

void qxVisualContext::setViewMatrix(const Math::qxMatrix44f& m)
{
    // The view matrix has a slot of its own, apart from the matrix stacks, so getMatrix does not
    // show it.
    trace("setViewMatrix", m);
    _state->viewMatrix = m;
}

void qxVisualContext::setBlendingMatrices(int count, const Math::qxMatrix44f* matrices)
{
    trace("setBlendingMatrices", count);
    // Emptied before the test, so a count of 0 or a null pointer leaves no matrices instead of the
    // previous set. Otherwise the matrices are copied.
    _state->blendingMatrices.clear();
    if (count > 0 && matrices)
        _state->blendingMatrices.assign(matrices, matrices + count);
}

// Only the flag changes: the blending matrices stay as they are, and the flag can be on while
// there are none.
void qxVisualContext::setVertexBlendingState(bool enabled)
{
    trace("setVertexBlendingState", enabled);
    _state->vertexBlending = enabled;
}

void qxVisualContext::setVertexPipelineMode(QX_GFX_VERTEX_PIPELINE_MODE mode)
{
    trace("setVertexPipelineMode", mode);
    _state->vertexPipelineMode = mode;
}

void qxVisualContext::setPixelPipelineMode(QX_GFX_PIXEL_PIPELINE_MODE mode)
{
    trace("setPixelPipelineMode", mode);
    _state->pixelPipelineMode = mode;
}

// Traced only; no state is kept for it.
void qxVisualContext::setFinalDraws(bool final)
{
    trace("setFinalDraws", final);
}

void qxVisualContext::setVertexArray2(qxVertexArray2* vertices, int unit)
{
    trace("setVertexArray2", (const void*)vertices, unit);
    // Only unit 0 feeds drawing. An array given for another unit shows in the trace but is not
    // bound or remembered here, while a null array for unit 0 is passed on like any other.
    if (unit == 0)
        setVertexArray(vertices);
}

void qxVisualContext::setVertexMask(const qxVertexComponentFilter& filter)
{
    trace("setVertexMask", filter._mask);
    _state->vertexMask = filter;
}

void qxVisualContext::setTextureMatrixProjectiveState_OGL(int unit, bool projective)
{
    trace("setTextureMatrixProjectiveState_OGL", unit, projective);
    // A unit out of range is still traced, then ignored, so the trace shows calls that had no
    // effect.
    if (validUnit(unit))
        _state->units[unit].matrixProjective = projective;
}

// ---- Queries

void qxVisualContext::getViewport(int* x, int* y, int* width, int* height, float* nearZ, float* farZ) const
{
    const qxGfxState& s = *_state;
    if (x)
        *x = s.viewport[0];
    if (y)
        *y = s.viewport[1];
    if (width)
        *width = s.viewport[2];
    if (height)
        *height = s.viewport[3];
    if (nearZ)
        *nearZ = s.depthRange[0];
    if (farZ)
        *farZ = s.depthRange[1];
}

void qxVisualContext::getMatrix(int stack, Math::qxMatrix44f& m) const
{
    // The last element is the top of the stack. For a stack that does not exist m stays unchanged,
    // so the caller should give it a value first.
    if (validStack(stack))
        m = _state->matrices[stack].back();
}

int qxVisualContext::getMatrixStackDepth(int stack) const
{
    // The bottom matrix counts too: a fresh stack answers 1, and 0 means that the stack number is
    // out of range.
    return validStack(stack) ? (int)_state->matrices[stack].size() : 0;
}

void qxVisualContext::getViewMatrix(Math::qxMatrix44f& m) const
{
    m = _state->viewMatrix;
}

int qxVisualContext::getBlendingMatrixCount() const
{
    return (int)_state->blendingMatrices.size();
}

bool qxVisualContext::getVertexBlendingState() const
{
    return _state->vertexBlending;
}

unsigned int qxVisualContext::getClearColor() const
{
    return _state->clearColor;
}
float qxVisualContext::getClearDepth() const
{
    return _state->clearDepth;
}
unsigned int qxVisualContext::getClearStencil() const
{
    return _state->clearStencil;
}
unsigned int qxVisualContext::getColor() const
{
    return _state->color;
}
bool qxVisualContext::getAlphaTestState() const
{
    return _state->alphaTest;
}
QX_GFX_ALPHA_FUNCTION qxVisualContext::getAlphaFunc() const
{
    // The stored value is cast to the enum without a check, here and in the similar getters below,
    // so whoever writes the state must store only valid values.
    return QX_GFX_ALPHA_FUNCTION(_state->alphaFunc);
}
float qxVisualContext::getAlphaRefValue() const
{
    return _state->alphaRef;
}
bool qxVisualContext::getBlendingState() const
{
    return _state->blending;
}
QX_GFX_BLENDING_FUNCTION qxVisualContext::getBlendingSource() const
{
    return QX_GFX_BLENDING_FUNCTION(_state->blendSource);
}
QX_GFX_BLENDING_FUNCTION qxVisualContext::getBlendingDestination() const
{
    return QX_GFX_BLENDING_FUNCTION(_state->blendDestination);
}
void qxVisualContext::getColorMask(bool* red, bool* green, bool* blue, bool* alpha) const
{
    // The order of the pointers must match the order of colorMask: red, green, blue, alpha.
    bool* out[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = _state->colorMask[i];
}
bool qxVisualContext::getCullFaceState() const
{
    return _state->cullFace;
}
QX_GFX_CULL_FACE_MODE qxVisualContext::getCullFaceMode() const
{
    return QX_GFX_CULL_FACE_MODE(_state->cullFaceMode);
}
QX_GFX_WINDING_ORDER qxVisualContext::getFrontFaceWindingOrder() const
{
    return QX_GFX_WINDING_ORDER(_state->winding);
}
bool qxVisualContext::getDepthTestState() const
{
    return _state->depthTest;
}
QX_GFX_DEPTH_TEST_FUNCTION qxVisualContext::getDepthTestFunction() const
{
    return QX_GFX_DEPTH_TEST_FUNCTION(_state->depthFunc);
}
bool qxVisualContext::getDepthWriteState() const
{
    return _state->depthWrite;
}
bool qxVisualContext::getStencilState() const
{
    return _state->stencilTest;
}
QX_GFX_STENCIL_FUNCTION qxVisualContext::getStencilFunc() const
{
    return QX_GFX_STENCIL_FUNCTION(_state->stencilFunc);
}
unsigned int qxVisualContext::getStencilRefVal() const
{
    return _state->stencilRef;
}
unsigned int qxVisualContext::getStencilReadMask() const
{
    return _state->stencilReadMask;
}
unsigned int qxVisualContext::getStencilWriteMask() const
{
    return _state->stencilWriteMask;
}
void qxVisualContext::getStencilOps(QX_GFX_STENCIL_OPERATION* fail, QX_GFX_STENCIL_OPERATION* passZPass,
                                    QX_GFX_STENCIL_OPERATION* passZFail) const
{
    // The stored order is stencil fail, depth pass, depth fail. OpenGL's glStencilOp takes the
    // last two the other way round, so these indices are not its argument positions.
    QX_GFX_STENCIL_OPERATION* out[3] = {fail, passZPass, passZFail};
    for (int i = 0; i < 3; ++i)
        if (out[i])
            *out[i] = QX_GFX_STENCIL_OPERATION(_state->stencilOps[i]);
}
bool qxVisualContext::getDitherState() const
{
    return _state->dither;
}
void qxVisualContext::setPixelDensity(float density)
{
    trace("setPixelDensity", density);
    // Densities below 1 are raised to 1: 0.5 becomes 1 while 2 stays 2. A NaN also becomes 1,
    // because its comparison is false. The trace shows the value as it was passed.
    _pixelDensity = density > 1.0f ? density : 1.0f;
}

float qxVisualContext::getLineWidth() const
{
    return _state->lineWidth;
}
bool qxVisualContext::getLineStippleState() const
{
    return _state->lineStipple;
}
void qxVisualContext::getLineStipple(int* factor, unsigned short* pattern) const
{
    if (factor)
        *factor = _state->lineStippleFactor;
    if (pattern)
        *pattern = _state->lineStipplePattern;
}
QX_GFX_RENDER_MODE qxVisualContext::getRenderMode() const
{
    return QX_GFX_RENDER_MODE(_state->renderMode);
}
bool qxVisualContext::getPolygonOffsetState() const
{
    return _state->polygonOffset;
}
void qxVisualContext::getPolygonOffset(float* slopeFactor, float* constantFactor) const
{
    if (slopeFactor)
        *slopeFactor = _state->polygonOffsetSlope;
    if (constantFactor)
        *constantFactor = _state->polygonOffsetConstant;
}
bool qxVisualContext::getPolygonStippleState() const
{
    return _state->polygonStipple;
}
const unsigned char* qxVisualContext::getPolygonStipplePattern() const
{
    // Points into the state block, so it follows later changes of the pattern and ends with the
    // context's state.
    return _state->polygonStipplePattern;
}
QX_GFX_SHADING_MODE qxVisualContext::getShadingMode() const
{
    return QX_GFX_SHADING_MODE(_state->shadingMode);
}
bool qxVisualContext::getNormalizeNormalsState() const
{
    return _state->normalize;
}
Math::qxVec4f qxVisualContext::getClipPlane(int unit) const
{
    // A plane number out of range gives a default vector, with nothing to tell it from a plane
    // that was set to the same values.
    return validClipPlane(unit) ? _state->clipPlanes[unit] : Math::qxVec4f();
}
bool qxVisualContext::getClipPlaneState(int unit) const
{
    // The range test comes first, so that the array is not read with a bad index.
    return validClipPlane(unit) && _state->clipPlaneEnabled[unit];
}
bool qxVisualContext::getViewportClippingState() const
{
    return _state->viewportClipping;
}
void qxVisualContext::getScissorRegion(int* x, int* y, int* width, int* height) const
{
    int* out[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = _state->scissor[i];
}
QX_GFX_SCISSOR_TYPE qxVisualContext::getScissorType() const
{
    return QX_GFX_SCISSOR_TYPE(_state->scissorType);
}
QX_GFX_VERTEX_PIPELINE_MODE qxVisualContext::getVertexPipelineMode() const
{
    return QX_GFX_VERTEX_PIPELINE_MODE(_state->vertexPipelineMode);
}
QX_GFX_PIXEL_PIPELINE_MODE qxVisualContext::getPixelPipelineMode() const
{
    return QX_GFX_PIXEL_PIPELINE_MODE(_state->pixelPipelineMode);
}
qxVertexComponentFilter qxVisualContext::getVertexMask() const
{
    return _state->vertexMask;
}
bool qxVisualContext::getFogState() const
{
    return _state->fog;
}
QX_GFX_FOG_MODE qxVisualContext::getFogMode() const
{
    return QX_GFX_FOG_MODE(_state->fogMode);
}
float qxVisualContext::getFogDensity() const
{
    return _state->fogDensity;
}
void qxVisualContext::getFogColor(Math::qxVec4f& color) const
{
    color = _state->fogColor;
}
float qxVisualContext::getFogNear() const
{
    return _state->fogNear;
}
float qxVisualContext::getFogFar() const
{
    return _state->fogFar;
}
bool qxVisualContext::getLightingState() const
{
    return _state->lighting;
}
void qxVisualContext::getSceneAmbient(Math::qxVec4f& color) const
{
    color = _state->sceneAmbient;
}
bool qxVisualContext::getLightState(int light) const
{
    // The enabled flag counts only while the light's slot is in use.
    return light >= 0 && light < kGfxLights && _state->lights[light].inUse && _state->lights[light].enabled;
}
bool qxVisualContext::getLightParameters(int light, qxGfxLightParameters& parameters) const
{
    // A false answer leaves the output untouched. Being switched off is no reason to fail: a light
    // in use reports its parameters whether enabled or not.
    if (light < 0 || light >= kGfxLights || !_state->lights[light].inUse)
        return false;
    parameters = _state->lights[light];
    return true;
}
void qxVisualContext::getMaterial(Math::qxVec4f* ambient, Math::qxVec4f* diffuse, Math::qxVec4f* specular,
                                  Math::qxVec4f* emission, float* shininess) const
{
    if (ambient)
        *ambient = _state->materialAmbient;
    if (diffuse)
        *diffuse = _state->materialDiffuse;
    if (specular)
        *specular = _state->materialSpecular;
    if (emission)
        *emission = _state->materialEmission;
    if (shininess)
        *shininess = _state->materialShininess;
}
QX_GFX_MATERIAL_COMPONENT qxVisualContext::getMaterialColorMode() const
{
    return QX_GFX_MATERIAL_COMPONENT(_state->materialColorMode);
}
int qxVisualContext::getTexture(int unit) const
{
    // A unit out of range answers -1.
    return validUnit(unit) ? _state->units[unit].boundTexture : -1;
}
bool qxVisualContext::getTextureStageState(int unit) const
{
    return validUnit(unit) && _state->units[unit].enabled;
}
bool qxVisualContext::getTextureMatrixState(int unit) const
{
    return validUnit(unit) && _state->units[unit].matrixEnabled;
}
bool qxVisualContext::getTextureMatrixProjectiveState_OGL(int unit) const
{
    return validUnit(unit) && _state->units[unit].matrixProjective;
}
void qxVisualContext::getTextureStageCoordSource(int unit, QX_GFX_TEXTURE_COORD_SOURCE* mode,
                                                 int* coordIndex) const
{
    // For a bad unit neither output is written, so the caller's earlier values stay.
    if (!validUnit(unit))
        return;
    if (mode)
        *mode = QX_GFX_TEXTURE_COORD_SOURCE(_state->units[unit].coordSource);
    if (coordIndex)
        *coordIndex = _state->units[unit].coordIndex;
}
int qxVisualContext::getTextureStageFunc(int unit) const
{
    // A unit out of range answers modulate, the same as a valid unit set to modulate.
    return validUnit(unit) ? _state->units[unit].function : QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE;
}
void qxVisualContext::getTextureStageCombiner(int unit, int type, int* function, int* arguments,
                                              int* modifiers) const
{
    // Each unit has two combiners, picked by type 0 or 1; any other type leaves the outputs
    // unchanged.
    if (!validUnit(unit) || type < 0 || type > 1)
        return;
    const qxGfxCombinerState& c = _state->units[unit].combiner[type];
    if (function)
        *function = c.function;
    // Each array that is passed needs room for three ints, since all three are written whatever
    // the function is. The modifiers come from the field named operands.
    for (int i = 0; i < 3; ++i)
    {
        if (arguments)
            arguments[i] = c.arguments[i];
        if (modifiers)
            modifiers[i] = c.operands[i];
    }
}

// ---- Trace text

void qxGfxAppendTrace(std::string& out, int value)
{
    // These overloads append and do not clear, so one line of text can be built up argument by
    // argument.
    out += std::to_string(value);
}
void qxGfxAppendTrace(std::string& out, unsigned int value)
{
    out += std::to_string(value);
}
void qxGfxAppendTrace(std::string& out, long long value)
{
    out += std::to_string(value);
}
void qxGfxAppendTrace(std::string& out, double value)
{
    // Six significant digits: 0.5 gives 0.5, 1 gives 1 and 1234567 gives 1.23457e+06, so the text
    // does not always identify the exact value. The longest result fits well within 32 characters.
    // Floats arrive here too, by promotion to double.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    out += text;
}
// Without this overload a bool would be promoted to int and appear as 1 or 0.
void qxGfxAppendTrace(std::string& out, bool value)
{
    out += value ? "true" : "false";
}
void qxGfxAppendTrace(std::string& out, const char* value)
{
    // Appending a null pointer to a std::string is undefined, hence the test. No quotes are added,
    // so a null and the text null look the same.
    out += value ? value : "null";
}
void qxGfxAppendTrace(std::string& out, const void* value)
{
    // Only presence is written, not the address, so equal calls give equal text from run to run.
    out += value ? "object" : "null";
}
void qxGfxAppendTrace(std::string& out, const Math::qxVec3f& value)
{
    out += '(';
    // The comma operator runs left to right, which keeps the parts in order: 1, 0.5 and 0 give (1,
    // 0.5, 0).
    qxGfxAppendTrace(out, value.x), out += ", ", qxGfxAppendTrace(out, value.y), out += ", ";
    qxGfxAppendTrace(out, value.z);
    out += ')';
}
void qxGfxAppendTrace(std::string& out, const Math::qxVec4f& value)
{
    out += '(';
    for (int i = 0; i < 4; ++i)
    {
        // The separator goes before each component but the first, so none trails at the end.
        if (i)
            out += ", ";
        qxGfxAppendTrace(out, value[i]);
    }
    out += ')';
}
void qxGfxAppendTrace(std::string& out, const Math::qxMatrix44f& value)
{
    out += '[';
    // The sixteen elements appear in the matrix's own index order, separated by spaces, with no
    // mark between rows or columns.
    for (int i = 0; i < 16; ++i)
    {
        if (i)
            out += ' ';
        qxGfxAppendTrace(out, value[i]);
    }
    out += ']';
}

} // namespace Qon::Gfx
