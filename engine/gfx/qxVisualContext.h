// The render context of the engine: the render state of one OpenGL drawing context, its render
// destinations, textures, render lists, lights and drawing. qxVisualContext is the interface;
// qxOglVisualContext draws through OpenGL and is what _instantiateFromPool makes.
//
// The context keeps a copy of all state it was given (qxGfxState): queries answer from that copy,
// so each answers exactly what its setter set. A call-trace hook sees every operation as text
// ("setLightPosition(0, (1, 2, 3))"), for tests of call sequences.
#pragma once

#include <string>

#include "engine/core/qxObject.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Gfx
{

class qxImage;
class qxVertexArray;
class qxVertexArray2;
class qxIndexArray;
class qxPrimLengthArray;
struct qxGfxState;
struct qxGfxLightParameters;

typedef void (*qxGfxCallTraceFunction)(void* user, const char* call);

// Parameters of a texture as the context holds them.
struct qxGfxTextureInfo
{
    int width = 0;
    int height = 0;
    int format = 0;
    int source = 0;
    int mipmapMode = 0;
    int levels = 0;
    bool cubeMap = false;
    int wrapS = QX_GFX_TEXTURE_WRAP_REPEAT;
    int wrapT = QX_GFX_TEXTURE_WRAP_REPEAT;
    int minFilter = QX_GFX_TEXTURE_FILTER_NEAREST;
    int magFilter = QX_GFX_TEXTURE_FILTER_NEAREST;
    float maxAnisotropy = 1.0f;
    bool loaded = false;
};

class qxVisualContext : public Core::qxObject
{
    QX_DECLARE_CLASS(qxVisualContext)
public:
    qxVisualContext() {}

    void userConstruct() override;
    void userDestruct() override;

    // ---- Binding and life
    // Native handles of the drawable (none exists on this platform: headless pbuffers stand in);
    // null detaches.
    virtual void attachView(void* view) = 0;
    virtual void attachWindow(void* window) = 0;
    virtual void attachContext(void* glContext) = 0;
    // Creates the OpenGL context and every render destination described so far; kSuccess or
    // kFailure. Until then setters only record state, which realisation then sends.
    virtual qxResult realize() = 0;
    virtual bool isRealized() const = 0;
    virtual qxResult makeCurrent() = 0;
    virtual void setSurfaceRect(int x, int y, int width, int height);
    void getSurfaceRect(int* x, int* y, int* width, int* height) const;
    // The context made current last, or null.
    static qxVisualContext* findVisualContext();
    // Integer capability by code (QX_GFX_CAPABILITY); 0 for unknown codes.
    virtual int getCapability(int code) const = 0;
    // Named extension objects; this library offers none.
    virtual Core::qxObject* getExtension(const char* name);
    // Whether textures drop their image data once uploaded.
    void setDropImageDataAfterUpload(bool drop) { _dropImageData = drop; }
    bool getDropImageDataAfterUpload() const { return _dropImageData; }
    void setCallTrace(qxGfxCallTraceFunction function, void* user);
    // Tables of custom states (qxCustomVectorState, qxCustomMatrixState) that programs read under
    // a root name ("generic.vectors"); a handle from 0 up, or -1 for an empty table.
    virtual int registerCustomStates(Core::qxObject* const* states, int count, const char* rootName);
    virtual void releaseCustomStates(int handle);
    int getCustomStateCount(int handle) const;
    Core::qxObject* getCustomState(int handle, int index) const;

    // ---- Programs. This context draws with the fixed-function pipeline only: creation answers -1
    // (no program), which callers treat as a program that cannot be made.
    virtual int createVertexProgram(const char* text, Core::qxObject* inputs, Core::qxObject* states,
                                    const char* entryPoint, const char* profile, Core::qxObject* defines);
    virtual void releaseVertexProgram(int program);
    virtual int createPixelProgram(const char* text, Core::qxObject* samplers, Core::qxObject* states,
                                   const char* entryPoint, const char* profile, Core::qxObject* defines);
    virtual void releasePixelProgram(int program);
    virtual void setPixelProgram(int program);

    // ---- Render destinations: identifiers above 0; -1 selects the primary surface.
    virtual int createRenderDestination(const qxRenderDestinationFormat* format) = 0;
    virtual void destroyRenderDestination(int id) = 0;
    virtual qxResult resizeRenderDestination(int id, int width, int height) = 0;
    virtual int getRenderDestinationStatus(int id) const = 0; // QX_GFX_RENDERDESTINATION_STATUS
    virtual qxResult setRenderDestination(int id, QX_GFX_BUFFER_SELECT buffer) = 0;
    // For a texture destination: draws into texture *texture, or, when *texture is negative,
    // into a new texture of the destination's size whose identifier is stored in *texture.
    virtual qxResult setRenderDestination(int id, int* texture, QX_GFX_BUFFER_SELECT buffer) = 0;
    virtual int getCurrentRenderDestination() const = 0;
    virtual bool getRenderDestinationSize(int id, int* width, int* height) const = 0;
    virtual int getColorBitsPerPixel(int id) const = 0;
    virtual int getAlphaBitsPerPixel(int id) const = 0;
    virtual int getDepthBitsPerPixel(int id) const = 0;
    virtual int getStencilBitsPerPixel(int id) const = 0;
    virtual qxResult copyRenderDestinationToTexture(int source, int texture, int x, int y, int width,
                                                    int height, int destX, int destY) = 0;
    // Reads a rectangle into `image` (RGBA8, or depth when the image is a depth image); the image
    // is sized to the rectangle.
    virtual qxResult copyRenderDestinationToMemory(int source, qxImage* image, int x, int y, int width,
                                                   int height) = 0;
    // Clears the buffers named by the bits of `mode` (QX_GFX_CLEAR).
    virtual void clearRenderDestination(unsigned int mode) = 0;

    // ---- Viewport and matrices (stacks: QX_GFX_MATRIX_STACK; 2 + u texture unit u, 10 + n
    // blend matrix n). setMatrix replaces the top of a stack.
    virtual void setViewport(int x, int y, int width, int height, float nearZ, float farZ) = 0;
    virtual void setMatrix(int stack, const Math::qxMatrix44f& m) = 0;
    virtual void pushMatrix(int stack) = 0;
    virtual void popMatrix(int stack) = 0;
    virtual void setViewMatrix(const Math::qxMatrix44f& m);
    virtual void setBlendingMatrices(int count, const Math::qxMatrix44f* matrices);
    virtual void setVertexBlendingState(bool enabled);

    // ---- Clearing and the current colour (colours packed red, green, blue, alpha from the
    // lowest byte up).
    virtual void setClearColor(unsigned int packed) = 0;
    void setClearColor(float red, float green, float blue, float alpha);
    virtual void setClearDepth(float depth) = 0;
    virtual void setClearStencil(unsigned int stencil) = 0;
    virtual void setColor(unsigned int packed) = 0;

    // ---- Raster state
    virtual void setAlphaTestState(bool enabled) = 0;
    virtual void setAlphaFunc(QX_GFX_ALPHA_FUNCTION func) = 0;
    virtual void setAlphaRefValue(float ref) = 0;
    virtual void setBlendingState(bool enabled) = 0;
    virtual void setBlendingSourceDestination(QX_GFX_BLENDING_FUNCTION src, QX_GFX_BLENDING_FUNCTION dst) = 0;
    virtual void setColorMask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void setCullFaceState(bool enabled) = 0;
    virtual void setCullFaceMode(QX_GFX_CULL_FACE_MODE mode) = 0;
    virtual void setFrontFaceWindingOrder(QX_GFX_WINDING_ORDER order) = 0;
    virtual void setDepthTestState(bool enabled) = 0;
    virtual void setDepthTestFunction(QX_GFX_DEPTH_TEST_FUNCTION func) = 0;
    virtual void setDepthWriteState(bool enabled) = 0;
    virtual void setStencilState(bool enabled) = 0;
    virtual void setStencilFunc(QX_GFX_STENCIL_FUNCTION func) = 0;
    virtual void setStencilRefVal(unsigned int ref) = 0;
    virtual void setStencilReadMask(unsigned int mask) = 0;
    virtual void setStencilWriteMask(unsigned int mask) = 0;
    virtual void setStencilOps(QX_GFX_STENCIL_OPERATION fail, QX_GFX_STENCIL_OPERATION passZPass,
                               QX_GFX_STENCIL_OPERATION passZFail) = 0;
    virtual void setDitherState(bool enabled) = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void setLineStippleState(bool enabled) = 0;
    virtual void setLineStipple(int factor, unsigned short pattern) = 0;
    virtual void setRenderMode(QX_GFX_RENDER_MODE mode) = 0;
    virtual void setPolygonOffsetState(bool enabled) = 0;
    virtual void setPolygonOffset(float slopeFactor, float constantFactor) = 0;
    virtual void setPolygonStippleState(bool enabled) = 0;
    // 128 bytes (32 x 32 bits); null is ignored.
    virtual void setPolygonStipplePattern(const unsigned char* pattern) = 0;
    virtual void setShadingMode(QX_GFX_SHADING_MODE mode) = 0;
    virtual void setNormalizeNormalsState(bool enabled) = 0;
    // The plane is taken in the space of the current model-view matrix.
    virtual void setClipPlane(int unit, const Math::qxVec4f& plane) = 0;
    virtual void setClipPlaneState(int unit, bool enabled) = 0;
    // Off: primitives are not clipped at the near and far planes (depth clamping).
    virtual void setViewportClippingState(bool enabled) = 0;
    virtual void setScissorRegion(int x, int y, int width, int height) = 0;
    virtual void setScissorType(QX_GFX_SCISSOR_TYPE type) = 0;
    virtual void setVertexPipelineMode(QX_GFX_VERTEX_PIPELINE_MODE mode);
    virtual void setPixelPipelineMode(QX_GFX_PIXEL_PIPELINE_MODE mode);
    virtual void setVertexMask(const qxVertexComponentFilter& filter);

    // ---- Fog
    virtual void setFogState(bool enabled) = 0;
    virtual void setFogMode(QX_GFX_FOG_MODE mode) = 0;
    virtual void setFogDensity(float density) = 0;
    virtual void setFogColor(const Math::qxVec4f& color) = 0;
    virtual void setFogNear(float nearZ) = 0;
    virtual void setFogFar(float farZ) = 0;

    // ---- Lights (handles from createLight, -1 when none is free) and material
    virtual void setLightingState(bool enabled) = 0;
    virtual void setSceneAmbient(const Math::qxVec4f& color) = 0;
    virtual int createLight(QX_GFX_LIGHT_TYPE type) = 0;
    virtual void deleteLight(int light) = 0;
    virtual void setLightState(int light, bool enabled) = 0;
    virtual void setLightAmbient(int light, const Math::qxVec4f& color) = 0;
    virtual void setLightDiffuse(int light, const Math::qxVec4f& color) = 0;
    virtual void setLightSpecular(int light, const Math::qxVec4f& color) = 0;
    // Positions and directions are taken in the space of the current model-view matrix; a
    // direction is the way the light travels.
    virtual void setLightPosition(int light, const Math::qxVec3f& position) = 0;
    virtual void setLightDirection(int light, const Math::qxVec3f& direction) = 0;
    virtual void setLightCutoffAngle(int light, float degrees) = 0;
    virtual void setLightFalloffRate(int light, float rate) = 0;
    virtual void setLightAttenuation(int light, const Math::qxVec3f& factors) = 0;
    virtual void setMaterial(const Math::qxVec4f& ambient, const Math::qxVec4f& diffuse,
                             const Math::qxVec4f& specular, const Math::qxVec4f& emission,
                             float shininess) = 0;
    virtual void setMaterialColorMode(QX_GFX_MATERIAL_COMPONENT mode) = 0;

    // ---- Textures (identifiers 1 and up; negative identifiers are ignored)
    virtual int createTexture(int width, int height, int format, int source, int mipmapMode, int levels) = 0;
    virtual int createTextureCubeEnvMap(int width, int height, int format, int source, int mipmapMode,
                                        int levels) = 0;
    virtual void setTextureSource(int texture, const qxImage* image, int level) = 0;
    // Replaces level 0 with width x height texels of the texture's own format.
    virtual void setTextureSource(int texture, const void* texels) = 0;
    virtual void setTextureSourceCubeEnvMap(int texture, qxImage* const* faces, int level) = 0;
    virtual void setTextureAddressingMode(int texture, QX_GFX_TEXTURE_WRAP s, QX_GFX_TEXTURE_WRAP t) = 0;
    virtual void setTextureMinificationFilter(int texture, QX_GFX_TEXTURE_FILTER filter) = 0;
    virtual void setTextureMagnificationFilter(int texture, QX_GFX_TEXTURE_FILTER filter) = 0;
    virtual void setTextureMaxAnisotropy(int texture, float anisotropy) = 0;
    virtual void deleteTexture(int texture) = 0;
    // Frees the texels but keeps the identifier.
    virtual void unloadTexture(int texture) = 0;
    virtual bool getTextureInfo(int texture, qxGfxTextureInfo& info) const = 0;
    // Binds a texture to a unit (negative: none).
    virtual void setTexture(int texture, int unit) = 0;
    virtual void setTextureStageState(int unit, bool enabled) = 0;
    virtual void setTextureMatrixState(int unit, bool enabled) = 0;
    virtual void setTextureMatrixProjectiveState_OGL(int unit, bool projective);
    virtual void setTextureStageCoordSource(int unit, QX_GFX_TEXTURE_COORD_SOURCE mode, int coordIndex) = 0;
    virtual void setTextureStageFunc(int unit, int function) = 0; // QX_GFX_TEXTURE_STAGE_FUNCTION
    // Combiner of a unit: type QX_GFX_COMBINER_FUNCTION_TYPE, function QX_GFX_COMBINER_FUNCTION,
    // argument QX_GFX_COMBINER_ARGUMENT, modifier QX_GFX_COMBINER_OPERAND.
    virtual void setTextureStageFunc_Ogl(int unit, int type, int function) = 0;
    virtual void setTextureStageArgument_Ogl(int unit, int type, int number, int argument, int modifier) = 0;

    // ---- Render lists (recorded drawing, replayed by handle)
    virtual int createRenderList() = 0;
    virtual bool beginRenderListDraw(int list) = 0;
    virtual bool endRenderListDraw() = 0;
    virtual bool executeRenderList(int list) = 0;
    virtual void deleteRenderList(int list) = 0;

    // ---- Drawing
    virtual void setVertexArray(qxVertexArray* vertices) = 0;
    // Binds vertices to a vertex-data unit; unit 0 is the array drawing reads, the others are held for
    // programs (the fixed-function pipeline reads none of them).
    virtual void setVertexArray2(qxVertexArray2* vertices, int unit);
    virtual void setIndexArray(qxIndexArray* indices) = 0;
    virtual void setPrimLengthArray(qxPrimLengthArray* lengths) = 0;
    // While set, the draws are the last of the arrays they draw (the last tile of a picture): an array
    // is not copied into a buffer for draws that will not come. Contexts that keep no buffers ignore it.
    virtual void setFinalDraws(bool final);
    // `count` primitives of `type` (QX_GFX_DRAW) from vertex (or index) `offset`.
    virtual qxResult draw(int type, unsigned int count, unsigned int offset) = 0;
    // `count` strips or fans (QX_GFX_DRAW_MULTIPLE) whose lengths are entries primOffset on of the
    // primitive-length array, starting at vertex (or index) offset + the lengths before primOffset.
    virtual qxResult drawMultiple(int mode, unsigned int count, unsigned int offset,
                                  unsigned int primOffset) = 0;

    // ---- Queries
    virtual void getViewport(int* x, int* y, int* width, int* height, float* nearZ, float* farZ) const;
    virtual void getMatrix(int stack, Math::qxMatrix44f& m) const;
    virtual int getMatrixStackDepth(int stack) const;
    virtual void getViewMatrix(Math::qxMatrix44f& m) const;
    virtual int getBlendingMatrixCount() const;
    virtual bool getVertexBlendingState() const;
    virtual unsigned int getClearColor() const;
    virtual float getClearDepth() const;
    virtual unsigned int getClearStencil() const;
    virtual unsigned int getColor() const;
    virtual bool getAlphaTestState() const;
    virtual QX_GFX_ALPHA_FUNCTION getAlphaFunc() const;
    virtual float getAlphaRefValue() const;
    virtual bool getBlendingState() const;
    virtual QX_GFX_BLENDING_FUNCTION getBlendingSource() const;
    virtual QX_GFX_BLENDING_FUNCTION getBlendingDestination() const;
    virtual void getColorMask(bool* red, bool* green, bool* blue, bool* alpha) const;
    virtual bool getCullFaceState() const;
    virtual QX_GFX_CULL_FACE_MODE getCullFaceMode() const;
    virtual QX_GFX_WINDING_ORDER getFrontFaceWindingOrder() const;
    virtual bool getDepthTestState() const;
    virtual QX_GFX_DEPTH_TEST_FUNCTION getDepthTestFunction() const;
    virtual bool getDepthWriteState() const;
    virtual bool getStencilState() const;
    virtual QX_GFX_STENCIL_FUNCTION getStencilFunc() const;
    virtual unsigned int getStencilRefVal() const;
    virtual unsigned int getStencilReadMask() const;
    virtual unsigned int getStencilWriteMask() const;
    virtual void getStencilOps(QX_GFX_STENCIL_OPERATION* fail, QX_GFX_STENCIL_OPERATION* passZPass,
                               QX_GFX_STENCIL_OPERATION* passZFail) const;
    virtual bool getDitherState() const;
    virtual float getLineWidth() const;
    virtual bool getLineStippleState() const;
    virtual void getLineStipple(int* factor, unsigned short* pattern) const;
    virtual QX_GFX_RENDER_MODE getRenderMode() const;
    virtual bool getPolygonOffsetState() const;
    virtual void getPolygonOffset(float* slopeFactor, float* constantFactor) const;
    virtual bool getPolygonStippleState() const;
    // The current 128-byte pattern.
    virtual const unsigned char* getPolygonStipplePattern() const;
    virtual QX_GFX_SHADING_MODE getShadingMode() const;
    virtual bool getNormalizeNormalsState() const;
    Math::qxVec4f getClipPlane(int unit) const;
    bool getClipPlaneState(int unit) const;
    virtual bool getViewportClippingState() const;
    virtual void getScissorRegion(int* x, int* y, int* width, int* height) const;
    virtual QX_GFX_SCISSOR_TYPE getScissorType() const;
    virtual QX_GFX_VERTEX_PIPELINE_MODE getVertexPipelineMode() const;
    virtual QX_GFX_PIXEL_PIPELINE_MODE getPixelPipelineMode() const;
    virtual qxVertexComponentFilter getVertexMask() const;
    virtual bool getFogState() const;
    virtual QX_GFX_FOG_MODE getFogMode() const;
    virtual float getFogDensity() const;
    virtual void getFogColor(Math::qxVec4f& color) const;
    virtual float getFogNear() const;
    virtual float getFogFar() const;
    virtual bool getLightingState() const;
    virtual void getSceneAmbient(Math::qxVec4f& color) const;
    virtual bool getLightState(int light) const;
    // False for a handle that is not a created light.
    virtual bool getLightParameters(int light, qxGfxLightParameters& parameters) const;
    virtual void getMaterial(Math::qxVec4f* ambient, Math::qxVec4f* diffuse, Math::qxVec4f* specular,
                             Math::qxVec4f* emission, float* shininess) const;
    virtual QX_GFX_MATERIAL_COMPONENT getMaterialColorMode() const;
    virtual int getTexture(int unit) const;
    virtual bool getTextureStageState(int unit) const;
    virtual bool getTextureMatrixState(int unit) const;
    virtual bool getTextureMatrixProjectiveState_OGL(int unit) const;
    virtual void getTextureStageCoordSource(int unit, QX_GFX_TEXTURE_COORD_SOURCE* mode,
                                            int* coordIndex) const;
    virtual int getTextureStageFunc(int unit) const;
    virtual void getTextureStageCombiner(int unit, int type, int* function, int* arguments,
                                         int* modifiers) const;

    static void dazRegisterInitialize();

    // The frame time in nanoseconds, written and read by the time attribute.
    long long _currentTime = 0;

    // The drawable's pixels to a point of the screen it shows on. Line widths, point sizes, stipple
    // repeats and the bits of polygon stipples are given in points and drawn that many times as wide,
    // so that lines and patterns keep their weight on a dense screen, and polygon offsets' slope
    // factors, counted per pixel, as many times larger, so that faces stay as far behind their edges;
    // the recorded state and its queries stay in points. Not below 1.
    virtual void setPixelDensity(float density);
    float getPixelDensity() const { return _pixelDensity; }

protected:
    // Sends the call `name(arguments...)` to the trace hook when there is one.
    template <class... Args> void trace(const char* name, const Args&... arguments) const;
    void traceText(const std::string& call) const;
    static bool validStack(int stack);
    static bool validUnit(int unit);
    static bool validClipPlane(int unit);

    qxGfxState* _state = nullptr;
    int _surface[4] = {0, 0, 640, 480};
    bool _dropImageData = false;
    qxGfxCallTraceFunction _trace = nullptr;
    void* _traceUser = nullptr;
    float _pixelDensity = 1.0f;
    static qxVisualContext* s_current;
};

} // namespace Qon::Gfx

#include "engine/gfx/qxGfxTrace.h"
