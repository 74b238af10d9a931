/*
 * Caches matrix products derived from the current attributes and supplies the scene graph's matrix
 * multiply and light limits. The two compute methods recalculate only when handed different
 * attribute pointers. The light limit is read from the registry on first use and then kept.
 */
#include "engine/sg/qxCompositeMatrix.h"

#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"

namespace Qon::Sg
{

int QX_SG_MAX_LIGHT_STATE_COUNT = -1;
bool disableBumpDotProduct = false;

namespace
{
// The registry's section of the scene graph.
const int kSgSection = 7;
} // namespace

void qxCompositeMatrix::computeCompositeMatrix(const Attrs::qxModelViewMatrixAttr* mv,
                                               const Attrs::qxProjectionMatrixAttr* p)
{
    // With either attribute missing, the previous product stays, yet the pointers below are still
    // remembered.
    if (mv && p)
        _matrix.multiply(mv->_m, p->_m);
    _modelView = mv;
    _projection = p;
}

qxCompositeMatrix& qxCompositeMatrix::compute(const Attrs::qxModelViewMatrixAttr* mv,
                                              const Attrs::qxProjectionMatrixAttr* p)
{
    // Only the pointers are compared. After changing a matrix inside the same attribute,
    // computeCompositeMatrix has to be called directly.
    if (mv != _modelView || p != _projection)
        computeCompositeMatrix(mv, p);
    return *this;
}

void qxPixelToModelScale::computePixelToModelScale(const Attrs::qxModelViewMatrixAttr* mv,
                                                   const Attrs::qxProjectionMatrixAttr* p,
                                                   const Attrs::qxViewportAttr* vp)
{
    if (mv && p && vp)
        _scale.makePixelToModelScale(mv->_m, p->_m, (float)vp->_w, (float)vp->_h);
    _modelView = mv;
    _projection = p;
    _viewport = vp;
}

qxPixelToModelScale& qxPixelToModelScale::compute(const Attrs::qxModelViewMatrixAttr* mv,
                                                  const Attrs::qxProjectionMatrixAttr* p,
                                                  const Attrs::qxViewportAttr* vp)
{
    if (mv != _modelView || p != _projection || vp != _viewport)
        computePixelToModelScale(mv, p, vp);
    return *this;
}

void cmultiply(Math::qxMatrix44f* dest, const Math::qxMatrix44f& a, const Math::qxMatrix44f& b)
{
    // The product is built in a local so that dest may be the same matrix as a or b. Storage is by
    // rows: entry 6 is row 1, column 2, the sum of a.m[4..7] times b.m[2], b.m[6], b.m[10] and
    // b.m[14].
    Math::qxMatrix44f product;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * i + k] * b.m[4 * k + j];
            product.m[4 * i + j] = sum;
        }
    *dest = product;
}

int qxGetNumUnits(Core::qxMetaObject* attrClass)
{
    if (!attrClass)
        return 0;
    // Classes are matched exactly, so a derived class gets 0 units.
    if (attrClass == Attrs::qxLightAttr::_Meta)
        return 1;
    if (attrClass == Attrs::qxLightStateAttr::_Meta)
        return getSgMaxLightStateCount();
    return 0;
}

int getSgMaxLightStateCount()
{
    // -1 means not read yet. Clamping negative settings to 0 also keeps a configured -1 from being
    // taken for that mark and read again on each call.
    if (QX_SG_MAX_LIGHT_STATE_COUNT != -1)
        return QX_SG_MAX_LIGHT_STATE_COUNT;
    int count = 256;
    bool disable = false;
    if (Core::DazCore && Core::DazCore->_registry)
    {
        Core::DazCore->_registry->getValue(kSgSection, "maxLightStateCount", count, 256, true);
        Core::DazCore->_registry->getValue(kSgSection, "disableBumpDotProduct", disable, false, true);
    }
    // A negative setting would make every light slot lookup fail in odd ways: no slots instead.
    QX_SG_MAX_LIGHT_STATE_COUNT = count < 0 ? 0 : count;
    // Set only here, so the flag stays false until the light count is first asked for.
    disableBumpDotProduct = disable;
    return QX_SG_MAX_LIGHT_STATE_COUNT;
}

} // namespace Qon::Sg
