/*
 * Fills shader attributes from the traversal's current view and time. Each processor's configure
 * checks its inputs or derives constants, and update then works from the processor's fields plus
 * the traversal and stores the result in referenced attribute objects through setMatrix or a
 * constant's value. The movie processor carries its cycle time, cell and blend from one update to
 * the next, so its configure, which resets them, has to come first. Matrices use row vectors:
 * multiply(a, b) applies a before b, and the translation sits in elements 12 to 14.
 */
#include "engine/sg/qxShaderProcessors.h"

#include <cmath>

#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxImage.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxLightSet.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxMatrix44f;
using Math::qxVec3f;

namespace
{
// Shared by the registration functions below, so that the class a reference field accepts and its
// persistence are set together.
void processorReference(qxMetaField* field, qxMetaObject* type, bool persistent)
{
    Utils::qxRestrictReference(field, type, false);
    field->_persistent = persistent;
}

// Takes its argument by value because normalize() works in place; the caller's vector stays as it
// was.
qxVec3f normalized(qxVec3f v)
{
    v.normalize();
    return v;
}

// cross() writes into its target, so this wrapper returns a value instead, which lets the cross
// products below be nested.
qxVec3f crossed(const qxVec3f& a, const qxVec3f& b)
{
    qxVec3f c;
    c.cross(a, b);
    return c;
}
} // namespace

// The wrap modes are set before the image is checked, so a false result can still leave them
// changed. The image is converted only once all checks have passed.
bool qxPrepareLookupTexture(qxTextureAttr* texture, qxSimpleShader* shader)
{
    if (!texture)
        return false;
    texture->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP(0));
    texture->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP(0));
    Gfx::qxImage* image = texture->getImage(0);
    if (!image || Gfx::qxImage::getBytesPerPixel(image->getPixelFormat()) != 1 ||
        !image->canConvert(Gfx::QX_GFX_TEXTURE_FORMAT(1)))
        return false;
    // A null shader or one without shader data counts as not single-pass and gets format 1.
    bool onePass = shader && shader->_shaderData && shader->_shaderData->getPassCount() == 1;
    image->convert(Gfx::QX_GFX_TEXTURE_FORMAT(onePass ? 0 : 1));
    return true;
}

// ---- qxBillboardProcessor

QX_IMPLEMENT_SG_CLASS(qxBillboardProcessor, qxShaderProcessor, &qxBillboardProcessor::dazRegisterInitialize,
                      nullptr, nullptr)

qxMetaEnum* qxBillboardProcessor::getBillboardModeMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    // Names and values are paired by position and must agree with the BillboardMode enum; the 4
    // passed below is the length of both arrays.
    static const char* const names[] = {"ABOUT_UP", "ABOUT_AXIS", "ABOUT_POINT_WORLD_UP",
                                        "ABOUT_POINT_EYE_UP"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "BillboardMode", names, values, 4);
}

void qxBillboardProcessor::dazRegisterInitialize()
{
    // The numbers given to field() and as<>() below are positions in this array, so inserting or
    // reordering an entry means renumbering those calls.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxBillboardProcessor, _mode, qxEnumMetaField),
        QX_FIELD(qxBillboardProcessor, _axis, Math::qxVec3fMetaField),
        QX_FIELD(qxBillboardProcessor, _origin, Math::qxVec3fMetaField),
        QX_FIELD(qxBillboardProcessor, _modelViewMatrix, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxEnumMetaField>(0)->_getMetaEnumFunction = &qxBillboardProcessor::getBillboardModeMetaEnum;
    declared.as<qxEnumMetaField>(0)->setDefault(ABOUT_POINT_EYE_UP);
    declared.as<Math::qxVec3fMetaField>(1)->setDefault(qxVec3f(0, 1, 0));
    processorReference(declared.field(3), qxModelViewMatrixAttr::getClassTypeSafe(), true);
    declared.complete();
}

bool qxBillboardProcessor::configure(qxSimpleShader*, Gfx::qxCapabilityManager*)
{
    return true;
}

// The top model-view matrix is model times view, so multiplying by the inverse view leaves
// model-to-world. computeTransform works in world space, and its result is multiplied by the view
// matrix again before it is stored. With no matrix on the stack, the model is taken to sit at the
// world origin.
void qxBillboardProcessor::update(qxSimpleShader*, qxCommonTraversal* traversal)
{
    if (!_modelViewMatrix)
        return;
    qxAttr* top = traversal->getAttrStackManager()->getTop(qxModelViewMatrixAttr::getClassTypeSafe());
    qxMatrix44f W;
    if (top)
        W.multiply(static_cast<qxModelViewMatrixAttr*>(top)->_m, traversal->getViewMatrixInverse());
    else
        W.makeIdentity();
    qxMatrix44f R, m;
    computeTransform(&R, &W, &traversal->getViewMatrixInverse());
    m.multiply(R, traversal->getViewMatrix());
    _modelViewMatrix->setMatrix(m);
}

// Builds an orthonormal frame at the pivot: Y follows the axis chosen by _mode and Z turns toward
// the camera as far as that axis allows. The axes are normalized, so a scale in the model matrix
// affects the pivot offset but not the billboard's size.
void qxBillboardProcessor::computeTransform(qxMatrix44f* out, const qxMatrix44f* model,
                                            const qxMatrix44f* camera) const
{
    qxVec3f offset;
    offset.transformVector(_origin, *model);
    qxVec3f P = model->getTranslation() + offset;
    qxVec3f D = camera->getTranslation() - P;
    const qxVec3f up(0, 1, 0);
    // ABOUT_UP and unknown modes keep this world up vector, so the billboard turns about the
    // vertical only.
    qxVec3f U = up;
    switch (_mode)
    {
    case ABOUT_AXIS:
        U.transformVector(_axis, *model);
        break;
    case ABOUT_POINT_WORLD_UP:
        // D x (up x D) is the part of up perpendicular to D, scaled by the squared length of D.
        // With U perpendicular to D, the final Z equals D and the billboard faces the eye fully.
        U = crossed(D, crossed(up, D));
        break;
    case ABOUT_POINT_EYE_UP:
    {
        // The same construction with the camera's own up vector turned into world space, so the
        // billboard also follows the camera's roll.
        qxVec3f c;
        c.transformVector(up, *camera);
        qxVec3f S = normalized(crossed(c, D));
        U = normalized(crossed(D, S));
        break;
    }
    default:
        break;
    }
    U.normalize();
    D.normalize();
    qxVec3f X, Z;
    // When U and D are parallel their cross product vanishes and gives no X axis. Otherwise U =
    // (0, 1, 0) and D = (0, 0, 1) give X = (1, 0, 0) and Z = (0, 0, 1).
    if (std::fabs(std::fabs(U.dot(D)) - 1) >= 1e-6f)
    {
        X = normalized(crossed(U, D));
        Z = normalized(crossed(X, U));
    }
    else
    {
        // Looking along the axis, any perpendicular direction will do. World X serves as the
        // helper unless U is itself parallel to it, in which case world Z takes over.
        X = qxVec3f(1, 0, 0);
        if (std::fabs(std::fabs(U.dot(X)) - 1) < 1e-6f)
        {
            Z = qxVec3f(0, 0, 1);
            X = normalized(crossed(U, Z));
            Z = normalized(crossed(X, U));
        }
        else
        {
            Z = normalized(crossed(X, U));
            X = normalized(crossed(U, Z));
        }
    }
    const float rows[16] = {X.x, X.y, X.z, 0, U.x, U.y, U.z, 0, Z.x, Z.y, Z.z, 0, P.x, P.y, P.z, 1};
    for (int i = 0; i < 16; ++i)
        out->m[i] = rows[i];
}

// ---- qxTextureTransformMovieProcessor

QX_IMPLEMENT_SG_CLASS(qxTextureTransformMovieProcessor, qxShaderProcessor,
                      &qxTextureTransformMovieProcessor::dazRegisterInitialize, nullptr, nullptr)

void qxTextureTransformMovieProcessor::dazRegisterInitialize()
{
    using T = qxTextureTransformMovieProcessor;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(T, _framesPerSecond, qxFloatMetaField),
        QX_FIELD(T, _cellCountX, qxIntMetaField),
        QX_FIELD(T, _cellCountY, qxIntMetaField),
        QX_FIELD(T, _totalCellCount, qxIntMetaField),
        QX_FIELD(T, _currentTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(T, _nextTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(T, _interpolateFrames, qxBoolMetaField),
        QX_FIELD(T, _blendFactor, qxObjectRefMetaField),
        QX_FIELD(T, _secondsPerFrame, qxFloatMetaField),
        QX_FIELD(T, _secondsPerCycle, qxFloatMetaField),
        QX_FIELD(T, _scaleX, qxFloatMetaField),
        QX_FIELD(T, _scaleY, qxFloatMetaField),
        QX_FIELD(T, _previousCycleTime, qxFloatMetaField),
        QX_FIELD(T, _previousFrameTime, qxLongMetaField),
        QX_FIELD(T, _previousCell, qxIntMetaField),
        QX_FIELD(T, _previousBlendFactor, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Ties the derived durations to _framesPerSecond. _secondsPerCycle also depends on
    // _totalCellCount, which gets no such function here; configure recomputes both.
    declared.field(0)->_invarianceFunction = &T::frameRateChanged;
    for (int i = 1; i <= 3; ++i)
        declared.as<qxIntMetaField>(i)->setDefault(1);
    processorReference(declared.field(4), qxTextureMatrixAttr::getClassTypeSafe(), true);
    processorReference(declared.field(5), qxTextureMatrixAttr::getClassTypeSafe(), true);
    processorReference(declared.field(7), qxVectorConstantAttr::getClassTypeSafe(), true);
    // Fields 8 to 15 are derived values and playback state, which configure sets afresh, so they
    // need not persist.
    for (int i = 8; i <= 15; ++i)
        declared.field(i)->_persistent = false;
    declared.complete();
}

// A frame rate of 0 gives both durations the value 0, which getAnimationCells tests for before it
// divides. At 10 frames per second and 8 cells they are 0.1 and 0.8 seconds.
void qxTextureTransformMovieProcessor::frameRateChanged(qxObject* object, qxObject*)
{
    auto* p = static_cast<qxTextureTransformMovieProcessor*>(object);
    p->_secondsPerFrame = p->_framesPerSecond != 0 ? 1.0f / p->_framesPerSecond : 0.0f;
    p->_secondsPerCycle = p->_secondsPerFrame * (float)p->_totalCellCount;
}

bool qxTextureTransformMovieProcessor::configure(qxSimpleShader*, Gfx::qxCapabilityManager*)
{
    frameRateChanged(this, nullptr);
    _scaleX = _cellCountX != 0 ? 1.0f / (float)_cellCountX : 0.0f;
    _scaleY = _cellCountY != 0 ? 1.0f / (float)_cellCountY : 0.0f;
    // The scale shrinks the texture range to one cell and is written only here. update copies the
    // matrix and replaces just its translation, so the scale persists from frame to frame.
    qxMatrix44f scale;
    scale.makeScale(_scaleX, _scaleY, 1);
    if (_currentTextureMatrix)
        _currentTextureMatrix->setMatrix(scale);
    if (_nextTextureMatrix)
        _nextTextureMatrix->setMatrix(scale);
    _previousCycleTime = 0;
    _previousFrameTime = 0;
    _previousCell = 0;
    _previousBlendFactor = 0;
    return true;
}

void qxTextureTransformMovieProcessor::update(qxSimpleShader*, qxCommonTraversal* traversal)
{
    long long time = traversal->getTimeAsLong();
    int cell = 0, next = 0;
    float blend = 0;
    getAnimationCells(time, &cell, &next, &blend);
    if (_currentTextureMatrix)
    {
        qxMatrix44f m = _currentTextureMatrix->_m;
        computeTextureTransform(cell, &m);
        _currentTextureMatrix->setMatrix(m);
    }
    // The second matrix and the blend constant matter only when two cells are mixed; without
    // interpolation they keep their last values.
    if (_interpolateFrames)
    {
        if (_nextTextureMatrix)
        {
            qxMatrix44f m = _nextTextureMatrix->_m;
            computeTextureTransform(next, &m);
            _nextTextureMatrix->setMatrix(m);
        }
        if (_blendFactor)
            _blendFactor->_value = Math::qxVec4f(blend, blend, blend, 1);
    }
}

// Advances the cycle time by the time since the last call and derives the cell, its successor and
// the blend between them. At 10 frames per second with 8 cells, a cycle time of 0.25 gives cell 2,
// next cell 3 and blend 0.5. The first call after configure finds _previousFrameTime at 0, so it
// records the time without advancing.
void qxTextureTransformMovieProcessor::getAnimationCells(const long long& time, int* cell, int* nextCell,
                                                         float* blend)
{
    float t = _previousCycleTime;
    // With no cycle (a frame rate of 0) the time stands still instead of becoming undefined.
    if (_previousFrameTime > 0 && _secondsPerCycle != 0)
    {
        // Time is in nanoseconds. Dividing by 262144 first keeps the count small enough for a
        // float to hold exactly up to about 4398 seconds, and a step shorter than 262144 ns counts
        // as zero. For example, 16777216 ns becomes 64 units, or about 0.0168 seconds.
        long long q = (time - _previousFrameTime) / 262144;
        float seconds = (float)q * 1e-9f * 262144.0f;
        t = (float)std::fmod((double)t + (double)seconds, (double)_secondsPerCycle);
    }
    int c;
    float b;
    if (_secondsPerFrame != 0)
    {
        c = (int)(t / _secondsPerFrame);
        b = std::fmod(t, _secondsPerFrame) / _secondsPerFrame;
    }
    else
    {
        // With no frame duration the last cell and blend are held, which are both 0 straight after
        // configure.
        c = _previousCell;
        b = _previousBlendFactor;
    }
    // A negative index counts back from the end: with 10 cells, -2 becomes 8.
    if (c < 0)
        c += _totalCellCount;
    int n;
    if (t >= 0)
        n = c + 1 >= _totalCellCount ? 0 : c + 1;
    else
        n = c - 1 < 0 ? _totalCellCount - 1 : c - 1;
    _previousCycleTime = t;
    _previousFrameTime = time;
    _previousCell = c;
    _previousBlendFactor = b;
    *cell = c;
    *nextCell = n;
    *blend = b;
}

// Cells are numbered along rows: with 4 columns, cell 5 is column 1, row 1. Zero columns give cell
// position 0, 0 instead of a division by zero.
void qxTextureTransformMovieProcessor::getCellLocationFromCellIndex(int cell, int* x, int* y) const
{
    *x = _cellCountX != 0 ? cell % _cellCountX : 0;
    *y = _cellCountX != 0 ? cell / _cellCountX : 0;
}

// Row 0 is placed at the highest t. With 4 by 2 cells the scales are 0.25 and 0.5, so cell 0 moves
// to (0, 0.5) and cell 5 to (0.25, 0).
void qxTextureTransformMovieProcessor::computeTextureTransform(int cell, qxMatrix44f* m) const
{
    int column, row;
    getCellLocationFromCellIndex(cell, &column, &row);
    m->setTranslation((float)column * _scaleX, (float)(_cellCountY - row - 1) * _scaleY, 0);
}

// ---- qxProjectiveTextureProcessor

QX_IMPLEMENT_SG_CLASS(qxProjectiveTextureProcessor, qxShaderProcessor,
                      &qxProjectiveTextureProcessor::dazRegisterInitialize, nullptr, nullptr)

void qxProjectiveTextureProcessor::dazRegisterInitialize()
{
    using T = qxProjectiveTextureProcessor;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(T, _textureMatrix, qxObjectRefMetaField),
        QX_FIELD(T, _lightPosition, Math::qxVec3fMetaField),
        QX_FIELD(T, _lightDirection, Math::qxVec3fMetaField),
        QX_FIELD(T, _cutOffAngle, qxFloatMetaField),
        QX_FIELD(T, _zNear, qxFloatMetaField),
        QX_FIELD(T, _zFar, qxFloatMetaField),
        QX_FIELD(T, _upVector, Math::qxVec3fMetaField),
        QX_FIELD(T, _isPerspective, qxBoolMetaField),
        QX_FIELD(T, _light, qxObjectRefMetaField),
        QX_FIELD(T, _lightMapTexture, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    processorReference(declared.field(0), qxTextureMatrixAttr::getClassTypeSafe(), false);
    // This direction and the default up vector (1, 0, 0) are perpendicular, as a look-at matrix
    // needs two directions that are not parallel.
    declared.as<Math::qxVec3fMetaField>(2)->setDefault(qxVec3f(0, 1, 0));
    declared.as<qxFloatMetaField>(3)->setDefault(45.0f);
    declared.as<qxFloatMetaField>(4)->setDefault(1.0f);
    declared.as<qxFloatMetaField>(5)->setDefault(1000.0f);
    declared.as<Math::qxVec3fMetaField>(6)->setDefault(qxVec3f(1, 0, 0));
    declared.as<qxBoolMetaField>(7)->setDefault(true);
    processorReference(declared.field(8), qxLightAttr::getClassTypeSafe(), true);
    processorReference(declared.field(9), qxTextureAttr::getClassTypeSafe(), true);
    declared.complete();
}

bool qxProjectiveTextureProcessor::configure(qxSimpleShader* shader, Gfx::qxCapabilityManager*)
{
    if (!_textureMatrix || !_lightMapTexture || !qxPrepareLookupTexture(_lightMapTexture, shader))
        return false;
    // The search result replaces any light set earlier.
    Utils::qxSetReference(this, k_light, qxLightStateSet::findFirstActiveLight(shader));
    return true;
}

// With a light, its cached position, direction and cutoff overwrite the fields each time; without
// one, the fields' own values define the projector.
void qxProjectiveTextureProcessor::update(qxSimpleShader*, qxCommonTraversal* traversal)
{
    if (!_textureMatrix)
        return;
    if (_light)
    {
        _lightDirection = _light->_cachedDirection;
        _lightPosition = _light->_cachedPosition;
        _cutOffAngle = _light->_cutoff;
    }
    qxMatrix44f L, P, a, T;
    L.makeLookAtDirection(_lightPosition, _lightDirection, _upVector);
    // The cutoff is measured from the cone's axis to its edge, so the full field of view is twice
    // that: the default 45 becomes 90.
    P.makePerspectiveProjection(2 * _cutOffAngle, 2 * _cutOffAngle, 1.0f, _zNear, _zFar);
    // The chain starts with the inverse view, so the finished texture matrix expects positions in
    // eye space: eye to world, world to light, then projection.
    a.multiply(traversal->getViewMatrixInverse(), L);
    T.multiply(a, P);
    // Clip x and y in [-w, w] to s and t in [0, w], t reversed.
    qxMatrix44f B;
    // The third row is zero and the third column yields w, so depth has no influence and the third
    // coordinate divides to 1. A point at x/w = -1, y/w = 1 lands on s = 0, t = 0.
    const float b[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1};
    for (int i = 0; i < 16; ++i)
        B.m[i] = b[i];
    qxMatrix44f m;
    m.multiply(T, B);
    _textureMatrix->setMatrix(m);
}

} // namespace Qon::Sg
