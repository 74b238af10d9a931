// The visual context over OpenGL (compatibility profile, fixed-function pipeline) with contexts and
// pbuffers from the platform layer. Render destinations are pbuffers (the surface kind) or
// framebuffer objects (texture and off-screen kinds); drawing reads vertex arrays from buffer
// objects each context keeps for them (qxArrayBuffers.h) and index arrays from memory; render lists
// are display lists. Every setter records the state and, once the context is realised, sends it to
// OpenGL.
#pragma once

#include <functional>

#include "engine/gfx/qxVisualContext.h"

namespace Qon::Gfx
{

struct qxOglContextData;
struct qxArrayBinding;

class qxOglVisualContext : public qxVisualContext
{
    QX_DECLARE_CLASS(qxOglVisualContext)
public:
    qxOglVisualContext() {}

    void userConstruct() override;
    void userDestruct() override;
    using qxVisualContext::setClearColor;

    void attachView(void* view) override;
    void attachWindow(void* window) override;
    void attachContext(void* glContext) override;
    qxResult realize() override;
    bool isRealized() const override;
    qxResult makeCurrent() override;
    int getCapability(int code) const override;
    // Offers "qxPointSpriteExt", made on the first request and drawing through this context.
    Core::qxObject* getExtension(const char* name) override;
    int createRenderDestination(const qxRenderDestinationFormat* format) override;
    void destroyRenderDestination(int id) override;
    qxResult resizeRenderDestination(int id, int width, int height) override;
    int getRenderDestinationStatus(int id) const override;
    qxResult setRenderDestination(int id, QX_GFX_BUFFER_SELECT buffer) override;
    qxResult setRenderDestination(int id, int* texture, QX_GFX_BUFFER_SELECT buffer) override;
    int getCurrentRenderDestination() const override;
    bool getRenderDestinationSize(int id, int* width, int* height) const override;
    int getColorBitsPerPixel(int id) const override;
    int getAlphaBitsPerPixel(int id) const override;
    int getDepthBitsPerPixel(int id) const override;
    int getStencilBitsPerPixel(int id) const override;
    qxResult copyRenderDestinationToTexture(int source, int texture, int x, int y, int width, int height,
                                            int destX, int destY) override;
    qxResult copyRenderDestinationToMemory(int source, qxImage* image, int x, int y, int width,
                                           int height) override;
    void clearRenderDestination(unsigned int mode) override;
    void setViewport(int x, int y, int width, int height, float nearZ, float farZ) override;
    void setMatrix(int stack, const Math::qxMatrix44f& m) override;
    void pushMatrix(int stack) override;
    void popMatrix(int stack) override;
    void setClearColor(unsigned int packed) override;
    void setClearDepth(float depth) override;
    void setClearStencil(unsigned int stencil) override;
    void setColor(unsigned int packed) override;
    void setAlphaTestState(bool enabled) override;
    void setAlphaFunc(QX_GFX_ALPHA_FUNCTION func) override;
    void setAlphaRefValue(float ref) override;
    void setBlendingState(bool enabled) override;
    void setBlendingSourceDestination(QX_GFX_BLENDING_FUNCTION src, QX_GFX_BLENDING_FUNCTION dst) override;
    void setColorMask(bool red, bool green, bool blue, bool alpha) override;
    void setCullFaceState(bool enabled) override;
    void setCullFaceMode(QX_GFX_CULL_FACE_MODE mode) override;
    void setFrontFaceWindingOrder(QX_GFX_WINDING_ORDER order) override;
    void setDepthTestState(bool enabled) override;
    void setDepthTestFunction(QX_GFX_DEPTH_TEST_FUNCTION func) override;
    void setDepthWriteState(bool enabled) override;
    void setStencilState(bool enabled) override;
    void setStencilFunc(QX_GFX_STENCIL_FUNCTION func) override;
    void setStencilRefVal(unsigned int ref) override;
    void setStencilReadMask(unsigned int mask) override;
    void setStencilWriteMask(unsigned int mask) override;
    void setStencilOps(QX_GFX_STENCIL_OPERATION fail, QX_GFX_STENCIL_OPERATION passZPass,
                       QX_GFX_STENCIL_OPERATION passZFail) override;
    void setDitherState(bool enabled) override;
    void setLineWidth(float width) override;
    void setLineStippleState(bool enabled) override;
    void setLineStipple(int factor, unsigned short pattern) override;
    void setPixelDensity(float density) override;
    void setRenderMode(QX_GFX_RENDER_MODE mode) override;
    void setPolygonOffsetState(bool enabled) override;
    void setPolygonOffset(float slopeFactor, float constantFactor) override;
    void setPolygonStippleState(bool enabled) override;
    void setPolygonStipplePattern(const unsigned char* pattern) override;
    void setShadingMode(QX_GFX_SHADING_MODE mode) override;
    void setNormalizeNormalsState(bool enabled) override;
    void setClipPlane(int unit, const Math::qxVec4f& plane) override;
    void setClipPlaneState(int unit, bool enabled) override;
    void setViewportClippingState(bool enabled) override;
    void setScissorRegion(int x, int y, int width, int height) override;
    void setScissorType(QX_GFX_SCISSOR_TYPE type) override;
    void setFogState(bool enabled) override;
    void setFogMode(QX_GFX_FOG_MODE mode) override;
    void setFogDensity(float density) override;
    void setFogColor(const Math::qxVec4f& color) override;
    void setFogNear(float nearZ) override;
    void setFogFar(float farZ) override;
    void setLightingState(bool enabled) override;
    void setSceneAmbient(const Math::qxVec4f& color) override;
    int createLight(QX_GFX_LIGHT_TYPE type) override;
    void deleteLight(int light) override;
    void setLightState(int light, bool enabled) override;
    void setLightAmbient(int light, const Math::qxVec4f& color) override;
    void setLightDiffuse(int light, const Math::qxVec4f& color) override;
    void setLightSpecular(int light, const Math::qxVec4f& color) override;
    void setLightPosition(int light, const Math::qxVec3f& position) override;
    void setLightDirection(int light, const Math::qxVec3f& direction) override;
    void setLightCutoffAngle(int light, float degrees) override;
    void setLightFalloffRate(int light, float rate) override;
    void setLightAttenuation(int light, const Math::qxVec3f& factors) override;
    void setMaterial(const Math::qxVec4f& ambient, const Math::qxVec4f& diffuse,
                     const Math::qxVec4f& specular, const Math::qxVec4f& emission, float shininess) override;
    void setMaterialColorMode(QX_GFX_MATERIAL_COMPONENT mode) override;
    int createTexture(int width, int height, int format, int source, int mipmapMode, int levels) override;
    int createTextureCubeEnvMap(int width, int height, int format, int source, int mipmapMode,
                                int levels) override;
    void setTextureSource(int texture, const qxImage* image, int level) override;
    void setTextureSource(int texture, const void* texels) override;
    void setTextureSourceCubeEnvMap(int texture, qxImage* const* faces, int level) override;
    void setTextureAddressingMode(int texture, QX_GFX_TEXTURE_WRAP s, QX_GFX_TEXTURE_WRAP t) override;
    void setTextureMinificationFilter(int texture, QX_GFX_TEXTURE_FILTER filter) override;
    void setTextureMagnificationFilter(int texture, QX_GFX_TEXTURE_FILTER filter) override;
    void setTextureMaxAnisotropy(int texture, float anisotropy) override;
    void deleteTexture(int texture) override;
    void unloadTexture(int texture) override;
    bool getTextureInfo(int texture, qxGfxTextureInfo& info) const override;
    void setTexture(int texture, int unit) override;
    void setTextureStageState(int unit, bool enabled) override;
    void setTextureMatrixState(int unit, bool enabled) override;
    void setTextureStageCoordSource(int unit, QX_GFX_TEXTURE_COORD_SOURCE mode, int coordIndex) override;
    void setTextureStageFunc(int unit, int function) override;
    void setTextureStageFunc_Ogl(int unit, int type, int function) override;
    void setTextureStageArgument_Ogl(int unit, int type, int number, int argument, int modifier) override;
    int createRenderList() override;
    bool beginRenderListDraw(int list) override;
    bool endRenderListDraw() override;
    bool executeRenderList(int list) override;
    void deleteRenderList(int list) override;
    void setVertexArray(qxVertexArray* vertices) override;
    void setIndexArray(qxIndexArray* indices) override;
    void setFinalDraws(bool final) override;
    void setPrimLengthArray(qxPrimLengthArray* lengths) override;
    qxResult draw(int type, unsigned int count, unsigned int offset) override;
    qxResult drawMultiple(int mode, unsigned int count, unsigned int offset,
                          unsigned int primOffset) override;

    // Programs are ARB assembly programs: text beginning "!!ARBvp1.0" (vertex) or "!!ARBfp1.0"
    // (pixel). Any other text, or text that does not compile, answers -1; a compile error is
    // reported with the driver's message. Selecting -1 (or a released program) returns to the
    // fixed-function stage.
    //
    // Before each draw with a program selected, the custom state tables are uploaded to program
    // environment parameters of both stages:
    //   "generic.floats"   state i (i < 32)  -> program.env[i]
    //   "generic.vectors"  state i (i < 96)  -> program.env[32 + i]
    //   "generic.matrices" state i (i < 32)  -> program.env[128 + 4 i + r], r = row 0..3 (row vectors)
    // States beyond those counts are not uploaded.
    int createVertexProgram(const char* text, Core::qxObject* inputs, Core::qxObject* states,
                            const char* entryPoint, const char* profile, Core::qxObject* defines) override;
    void releaseVertexProgram(int program) override;
    int createPixelProgram(const char* text, Core::qxObject* samplers, Core::qxObject* states,
                           const char* entryPoint, const char* profile, Core::qxObject* defines) override;
    void releasePixelProgram(int program) override;
    void setPixelProgram(int program) override;
    void setVertexShader_OGL(int program);

    // The OpenGL texture name behind a texture identifier (the same number here), or 0.
    unsigned int getGLTexture(int texture) const;

private:
    int createProgram(unsigned int target, const char* header, const char* text);
    void releaseProgram(unsigned int target, int program);
    void selectProgram(unsigned int target, int program);
    void uploadProgramParameters();
    bool ensureCurrent();
    void sendState();
    void sendMatrix(int stack);
    void sendLight(int light);
    void sendTextureUnit(int unit);
    void sendTextureParameters(int texture);
    // Applies edit to a known texture's parameters and sends them; unknown textures are left alone.
    void editTextureParameters(int texture, const std::function<void(qxGfxTextureInfo&)>& edit);
    bool bindDestination(int id);
    qxResult createDestinationSurface(int id);
    void releaseDestinationSurface(int id);
    qxResult drawRange(int glMode, unsigned int first, unsigned int count);
    // With vertex blending on, positions and normals weighted by their blend matrices, made on the CPU;
    // false when the draw is not blended.
    bool blendVertices(const qxVertexArray* va, unsigned int lastVertex);
    // Points OpenGL at the vertices of a draw of glMode primitives reading vertices up to lastVertex
    // (through an index array when `indexed`): from the array's buffer object where it can, else from
    // memory. `bound` receives the binding of the buffer drawn from (null for memory); a plain draw
    // of one whose vertices are welded goes through the weld's index.
    bool bindArrays(int glMode, unsigned int lastVertex, bool indexed, qxArrayBinding** bound);
    // The array's buffer object in this context, filled again when the array changed and welded
    // where that pays (qxArrayBuffers.h); null where the vertices are read from memory.
    qxArrayBinding* arrayBuffer(qxVertexArray* vertices, bool indexed, bool otherSide);
    void deleteRetiredBuffers();
    void unbindArrays();
    // Whether the bound vertices are read from memory rather than a buffer object.
    bool drawsFromMemory() const;

    qxOglContextData* _data = nullptr;
};

// The context as the OpenGL context it is, or null for a context of another kind (or none).
qxOglVisualContext* asOgl(qxVisualContext* context);

} // namespace Qon::Gfx
