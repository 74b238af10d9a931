// Layered textures: each stage is described as a pass on texture unit 0 (function, coordinate
// source, bind, state, optionally a mip-map attribute) and the first draw packs the stages into as
// few passes as the texture units allow, turning what cannot run side by side into frame-buffer
// blends of passes of their own.
#pragma once

#include "engine/gfx/qxGfxEnums.h"
#include "engine/sg/qxShader.h"

namespace Qon::Attrs
{
class qxBlendFunctionAttr;
class qxMipMapAttr;
class qxTextureAttr;
class qxTextureFunctionAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

class qxMultiTextureShader : public qxShader
{
    QX_DECLARE_SG_CLASS(qxMultiTextureShader)
public:
    qxMultiTextureShader() {}

    void postRead() override;
    void reset() override;

    // A stage below the stage count gets the texture; the next stage is created with its four
    // attributes. Stages further on are refused.
    void setTexture(int stage, Attrs::qxTextureAttr* texture, Attrs::qxMipMapAttr* mipmap);
    void setTextureFunction(int stage, int mode);
    void setTextureArgument(int stage, int which, int argument);
    void setTextureCoordSource(int stage, Gfx::QX_GFX_TEXTURE_COORD_SOURCE mode);
    void setTextureCoordSource(int stage, int set);
    void setTextureState(int stage, bool on);

    int getPlatformPassCount() const;
    Attrs::qxAttrList* getPlatformPassAttrs(int pass) const;
    void appendPlatformAttr(int pass, Attrs::qxAttr* attr);

    // The blend code of a stage (1 add, 2 modulate, 9 other); unless classifyOnly, target becomes a
    // replace function and blend the matching frame-buffer blend.
    int processFunction(Attrs::qxTextureFunctionAttr* source, Attrs::qxTextureFunctionAttr* target,
                        Attrs::qxBlendFunctionAttr* blend, bool classifyOnly);
    void optimizePasses();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_numTextureStages = nullptr;
    static inline Core::qxMetaField* k_numTotalPasses = nullptr;
    static inline Core::qxMetaField* k_isOptimized = nullptr;
    static inline Core::qxMetaField* k_platformAttrLists = nullptr;

    unsigned short _numTextureStages;
    unsigned short _numTotalPasses;
    bool _isOptimized;
    Attrs::qxAttrListList* _platformAttrLists;

private:
    bool hasStage(int stage) const;
};

QX_TRAVERSAL_RETURN qxCommonTraverseMultiTextureShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseMultiTextureShader(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
