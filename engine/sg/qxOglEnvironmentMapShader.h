// The OpenGL environment-map shader, made wherever an environment-map shader is asked for and
// stored under that class's name. It uses a true cube map when the context has them and all six
// faces are there, scales the reflection through a 1 x 1 texture, and picks one of six pass
// arrangements by diffuse texture, gloss map, scale and texture units.
#pragma once

#include <initializer_list>

#include "engine/sg/qxEnvironmentMapShader2.h"

namespace Qon::Attrs
{
class qxAttr;
class qxBlendFunctionAttr;
class qxTextureMatrixAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

class qxOglEnvironmentMapShader : public qxEnvironmentMapShader2
{
    QX_DECLARE_SG_CLASS(qxOglEnvironmentMapShader)
public:
    qxOglEnvironmentMapShader() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void setReflectionAmount(float amount) override;
    void update(qxCommonTraversal* traversal) override;
    void configure(Gfx::qxCapabilityManager* capabilities) override;
    void initStaticAttrs(Gfx::qxCapabilityManager* capabilities) override;
    void destroyStaticAttrs() override;
    void initAttrs(Gfx::qxCapabilityManager* capabilities) override;
    void destroyAttrs() override;

    void updateReflectionScale(float amount);
    void updateScaleTexture();
    bool singlePassPossible(Gfx::qxCapabilityManager* capabilities) const;
    void configureOnePassNoScale(Gfx::qxCapabilityManager* capabilities);
    void configureNoDiffuseTextureOrScale(Gfx::qxCapabilityManager* capabilities);
    void configureNoScale(Gfx::qxCapabilityManager* capabilities);
    void configureScale(Gfx::qxCapabilityManager* capabilities);
    void configureGlossMap(Gfx::qxCapabilityManager* capabilities);
    void configureGlossMap3Passes(Gfx::qxCapabilityManager* capabilities);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_useCubeMap = nullptr;
    static inline Core::qxMetaField* k_envMapBlendFunc = nullptr;
    static inline Core::qxMetaField* k_envMapTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_reflectionScale = nullptr;
    static inline Core::qxMetaField* k_scaleTexture = nullptr;
    static inline Core::qxMetaField* k_scaleTextureBind = nullptr;
    static inline Core::qxMetaField* k_scaleTextureFunc = nullptr;

    bool _useCubeMap;
    Attrs::qxBlendFunctionAttr* _envMapBlendFunc;
    Attrs::qxTextureMatrixAttr* _envMapTextureMatrix;
    unsigned char _reflectionScale; // 255: not scaled
    Attrs::qxTextureAttr* _scaleTexture;
    Attrs::qxTextureBindAttr* _scaleTextureBind;
    Attrs::qxTextureFunctionAttr* _scaleTextureFunc;

private:
    // The two-pass arrangement of a diffuse texture without a scale.
    void configureNoScaleTwoPasses();
    // The scale and gloss arrangements: the reflection on unit 1 weighted by the states given.
    void configureWeightedReflection(std::initializer_list<Attrs::qxAttr*> weighting, bool gloss);
};

} // namespace Qon::Sg
