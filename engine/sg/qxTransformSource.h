// The animated input of a transform: anything that can say what a matrix is at a given time.
// Key-frame sequences and the other animation sources derive from it.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxQuaternion.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Sg
{

// Passed through the hinted queries; the sources of the engine ignore it.
class qxTransformSourceParameters : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxTransformSourceParameters)
public:
    qxTransformSourceParameters() {}
};

class qxTransformSource : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxTransformSource)
public:
    qxTransformSource() {}

    // The matrix at a time (ns); true on success.
    virtual bool getMatrix(Math::qxMatrix44f& m, long long time) = 0;
    virtual bool getMatrix(Math::qxMatrix44f& m, long long time, int& keyHint,
                           qxTransformSourceParameters* parameters);
    virtual bool getQuaternion(Math::qxQuaternionf& q, long long time);
    virtual bool getQuaternion(Math::qxQuaternionf& q, long long time, int& keyHint,
                               qxTransformSourceParameters* parameters);
    virtual bool getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time);
    virtual bool getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time,
                                             int& keyHint, qxTransformSourceParameters* parameters);
    virtual bool isTransformable() const;
    // Folds a matrix into the source.
    virtual void transform(const Math::qxMatrix44f& m);
    virtual long long getFirstFrameTime();
    virtual long long getLastFrameTime();
    virtual void reset();
};

} // namespace Qon::Sg
