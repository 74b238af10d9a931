// Processors for interpreted shaders that fill matrix or constant attributes every frame: a
// billboard model-view matrix facing the eye, a texture matrix playing cells of a texture as a
// movie, and a texture matrix projecting a light map from a spot light.
#pragma once

#include "engine/math/qxVec.h"
#include "engine/sg/qxShader.h"

namespace Qon::Attrs
{
class qxLightAttr;
class qxModelViewMatrixAttr;
class qxTextureAttr;
class qxTextureMatrixAttr;
class qxVectorConstantAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

class qxBillboardProcessor : public qxShaderProcessor
{
    QX_DECLARE_SG_CLASS(qxBillboardProcessor)
public:
    enum BillboardMode
    {
        ABOUT_UP = 0,
        ABOUT_AXIS = 1,
        ABOUT_POINT_WORLD_UP = 2,
        ABOUT_POINT_EYE_UP = 3
    };

    qxBillboardProcessor() {}

    bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities) override;
    // Without a model-view attribute to write there is nothing to do.
    void update(qxSimpleShader* shader, qxCommonTraversal* traversal) override;
    // The billboard's model-to-world matrix; camera is camera-to-world.
    void computeTransform(Math::qxMatrix44f* out, const Math::qxMatrix44f* model,
                          const Math::qxMatrix44f* camera) const;

    static Core::qxMetaEnum* getBillboardModeMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mode = nullptr;
    static inline Core::qxMetaField* k_axis = nullptr;
    static inline Core::qxMetaField* k_origin = nullptr;
    static inline Core::qxMetaField* k_modelViewMatrix = nullptr;

    int _mode;
    Math::qxVec3f _axis;
    Math::qxVec3f _origin;
    Attrs::qxModelViewMatrixAttr* _modelViewMatrix;
};

class qxTextureTransformMovieProcessor : public qxShaderProcessor
{
    QX_DECLARE_SG_CLASS(qxTextureTransformMovieProcessor)
public:
    qxTextureTransformMovieProcessor() {}

    bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities) override;
    // Attributes the description did not provide are skipped.
    void update(qxSimpleShader* shader, qxCommonTraversal* traversal) override;
    virtual void getAnimationCells(const long long& time, int* cell, int* nextCell, float* blend);

    void computeTextureTransform(int cell, Math::qxMatrix44f* m) const;
    void getCellLocationFromCellIndex(int cell, int* x, int* y) const;
    static void frameRateChanged(Core::qxObject* object, Core::qxObject* unused);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_framesPerSecond = nullptr;
    static inline Core::qxMetaField* k_cellCountX = nullptr;
    static inline Core::qxMetaField* k_cellCountY = nullptr;
    static inline Core::qxMetaField* k_totalCellCount = nullptr;
    static inline Core::qxMetaField* k_currentTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_nextTextureMatrix = nullptr;
    static inline Core::qxMetaField* k_interpolateFrames = nullptr;
    static inline Core::qxMetaField* k_blendFactor = nullptr;
    static inline Core::qxMetaField* k_secondsPerFrame = nullptr;
    static inline Core::qxMetaField* k_secondsPerCycle = nullptr;
    static inline Core::qxMetaField* k_scaleX = nullptr;
    static inline Core::qxMetaField* k_scaleY = nullptr;
    static inline Core::qxMetaField* k_previousCycleTime = nullptr;
    static inline Core::qxMetaField* k_previousFrameTime = nullptr;
    static inline Core::qxMetaField* k_previousCell = nullptr;
    static inline Core::qxMetaField* k_previousBlendFactor = nullptr;

    float _framesPerSecond;
    int _cellCountX;
    int _cellCountY;
    int _totalCellCount;
    Attrs::qxTextureMatrixAttr* _currentTextureMatrix;
    Attrs::qxTextureMatrixAttr* _nextTextureMatrix;
    bool _interpolateFrames;
    Attrs::qxVectorConstantAttr* _blendFactor;
    float _secondsPerFrame;
    float _secondsPerCycle;
    float _scaleX;
    float _scaleY;
    float _previousCycleTime;
    long long _previousFrameTime;
    int _previousCell;
    float _previousBlendFactor;
};

class qxProjectiveTextureProcessor : public qxShaderProcessor
{
    QX_DECLARE_SG_CLASS(qxProjectiveTextureProcessor)
public:
    qxProjectiveTextureProcessor() {}

    bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities) override;
    void update(qxSimpleShader* shader, qxCommonTraversal* traversal) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_textureMatrix = nullptr;
    static inline Core::qxMetaField* k_lightPosition = nullptr;
    static inline Core::qxMetaField* k_lightDirection = nullptr;
    static inline Core::qxMetaField* k_cutOffAngle = nullptr;
    static inline Core::qxMetaField* k_zNear = nullptr;
    static inline Core::qxMetaField* k_zFar = nullptr;
    static inline Core::qxMetaField* k_upVector = nullptr;
    static inline Core::qxMetaField* k_isPerspective = nullptr;
    static inline Core::qxMetaField* k_light = nullptr;
    static inline Core::qxMetaField* k_lightMapTexture = nullptr;

    Attrs::qxTextureMatrixAttr* _textureMatrix;
    Math::qxVec3f _lightPosition;
    Math::qxVec3f _lightDirection;
    float _cutOffAngle;
    float _zNear;
    float _zFar;
    Math::qxVec3f _upVector;
    bool _isPerspective;
    Attrs::qxLightAttr* _light;
    Attrs::qxTextureAttr* _lightMapTexture;
};

// Checks and converts a ramp or light-map texture for the processors: wrap mode 0, one byte per
// pixel, convertible to format 1; converted to format 0 for single-pass data, else to 1.
bool qxPrepareLookupTexture(Attrs::qxTextureAttr* texture, qxSimpleShader* shader);

} // namespace Qon::Sg
