/*
 * Supplies the fallback behaviour of a transform source, so that a derived class need only
 * implement the unhinted getMatrix. Rotation and translation are taken out of the matrix, and
 * hinted queries go through the hinted getMatrix, so overriding that one also serves them.
 */
#include "engine/sg/qxTransformSource.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxTransformSourceParameters, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)
QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxTransformSource, ::Qon::Core::qxObject, nullptr, nullptr, nullptr)

bool qxTransformSource::getMatrix(Math::qxMatrix44f& m, long long time, int&, qxTransformSourceParameters*)
{
    // Drops the hint and parameters. An unhinted override must not call this default in turn, or
    // the two would recurse without end.
    return getMatrix(m, time);
}

bool qxTransformSource::getQuaternion(Math::qxQuaternionf& q, long long time)
{
    Math::qxMatrix44f m;
    bool ok = getMatrix(m, time);
    // Runs even when ok is false, so q then comes from whatever getMatrix left in m; test the
    // result before using q.
    q.setMatrix(m);
    return ok;
}

bool qxTransformSource::getQuaternion(Math::qxQuaternionf& q, long long time, int& keyHint,
                                      qxTransformSourceParameters* parameters)
{
    Math::qxMatrix44f m;
    bool ok = getMatrix(m, time, keyHint, parameters);
    q.setMatrix(m);
    return ok;
}

bool qxTransformSource::getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time)
{
    Math::qxMatrix44f m;
    bool ok = getMatrix(m, time);
    q.setMatrix(m);
    t = m.getTranslation();
    return ok;
}

bool qxTransformSource::getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time,
                                                    int& keyHint, qxTransformSourceParameters* parameters)
{
    Math::qxMatrix44f m;
    bool ok = getMatrix(m, time, keyHint, parameters);
    q.setMatrix(m);
    t = m.getTranslation();
    return ok;
}

bool qxTransformSource::isTransformable() const
{
    return false;
}

void qxTransformSource::transform(const Math::qxMatrix44f&) {}

long long qxTransformSource::getFirstFrameTime()
{
    return 0;
}

long long qxTransformSource::getLastFrameTime()
{
    return 0;
}

void qxTransformSource::reset() {}

} // namespace Qon::Sg
