// View-dependent values that the traversals cache per frame: the model-view-projection product
// and the pixel-to-model scale, each recomputed only when the attributes it came from change
// (by identity, not by content). Also the plain matrix product of the compiled graph and the
// unit counts of the light attributes.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Core
{
class qxMetaObject;
}
namespace Qon::Attrs
{
class qxModelViewMatrixAttr;
class qxProjectionMatrixAttr;
class qxViewportAttr;
} // namespace Qon::Attrs

namespace Qon::Sg
{

struct qxCompositeMatrix
{
    Math::qxMatrix44f _matrix;
    const Attrs::qxModelViewMatrixAttr* _modelView = nullptr;
    const Attrs::qxProjectionMatrixAttr* _projection = nullptr;

    // Model-view times projection; both keys stored.
    void computeCompositeMatrix(const Attrs::qxModelViewMatrixAttr* mv,
                                const Attrs::qxProjectionMatrixAttr* p);
    // Recomputes only when either attribute is another object than last time.
    qxCompositeMatrix& compute(const Attrs::qxModelViewMatrixAttr* mv,
                               const Attrs::qxProjectionMatrixAttr* p);
};

struct qxPixelToModelScale
{
    Math::qxVec4f _scale;
    const Attrs::qxModelViewMatrixAttr* _modelView = nullptr;
    const Attrs::qxProjectionMatrixAttr* _projection = nullptr;
    const Attrs::qxViewportAttr* _viewport = nullptr;

    void computePixelToModelScale(const Attrs::qxModelViewMatrixAttr* mv,
                                  const Attrs::qxProjectionMatrixAttr* p, const Attrs::qxViewportAttr* vp);
    qxPixelToModelScale& compute(const Attrs::qxModelViewMatrixAttr* mv,
                                 const Attrs::qxProjectionMatrixAttr* p, const Attrs::qxViewportAttr* vp);
};

// dest = a x b; dest may be a or b.
void cmultiply(Math::qxMatrix44f* dest, const Math::qxMatrix44f& a, const Math::qxMatrix44f& b);

// The stacks the attribute stack manager gives a class: 1 for qxLightAttr, the light-state limit
// for qxLightStateAttr, 0 (ask the class) for every other class.
int qxGetNumUnits(Core::qxMetaObject* attrClass);

// The SG settings "maxLightStateCount" (default 256) and "disableBumpDotProduct" (default false),
// read from the engine registry on the first call and written there when missing.
int getSgMaxLightStateCount();
extern int QX_SG_MAX_LIGHT_STATE_COUNT;
extern bool disableBumpDotProduct;

} // namespace Qon::Sg
