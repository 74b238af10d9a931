/*
 * Works out where particles are from their start positions, velocities and one shared
 * acceleration, and draws them as points. Positions and velocities sit in two parallel lists
 * matched by index. configure sizes both, setParticle fills them, and draw evaluates a range at
 * the given time into a vertex array made on the first draw and kept until reset or followUp lets
 * go of it. Nothing is carried over from one time to the next, so times may be asked for in
 * whatever order.
 */
#include "engine/gfx/qxParticleArray.h"

#include <algorithm>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/math/qxMathList.h"
#include "engine/math/qxMathMetaField.h"

namespace Qon::Gfx
{

using namespace Qon::Core;
using Math::qxVec3f;

static const qxVoidFunction qxParticleArray_dependents[] = {&Math::qxVec3fList::dazRegister,
                                                            &qxVertexArray::dazRegister, nullptr};
QX_IMPLEMENT_GFX_CLASS(qxParticleArray, qxObject, &qxParticleArray::dazRegisterInitialize, nullptr,
                       qxParticleArray_dependents)

namespace
{
// More particles than this is a corrupt count, not a particle system.
constexpr unsigned int kMaxParticles = 1u << 22;
} // namespace

void qxParticleArray::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxParticleArray, _positions, qxObjectRefMetaField),
        QX_FIELD(qxParticleArray, _velocities, qxObjectRefMetaField),
        QX_FIELD(qxParticleArray, _acceleration, Math::qxVec3fMetaField),
        QX_FIELD(qxParticleArray, _lifetime, qxFloatMetaField),
        QX_FIELD(qxParticleArray, _drawn, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // Indexes 0 and 1 are _positions and _velocities, by their place in the table above.
    // Reordering that table means changing the numbers here and below.
    for (int k : {0, 1})
    {
        auto* list = declared.as<qxObjectRefMetaField>(k);
        list->_metaObject = Math::qxVec3fList::getClassTypeLazy();
        list->_construct = true;
    }
    declared.as<qxFloatMetaField>(3)->setDefault(1.0f);
    auto* drawn = declared.as<qxObjectRefMetaField>(4);
    drawn->_metaObject = qxVertexArray::getClassTypeLazy();
    // The vertex array can be rebuilt from the particles by the next draw, so files, copies and
    // comparisons leave it out.
    drawn->_persistent = false;
    drawn->_shallowCopyMethod = qxMetaField::kCopyByNoCopy;
    drawn->_deepCopyMethod = qxMetaField::kCopyByNoCopy;
    drawn->_isAlikeShallowMethod = qxMetaField::kIsAlikeCompareNoCompare;
    declared.complete();
}

bool qxParticleArray::configure(unsigned int n)
{
    if (!_positions || !_velocities || n > kMaxParticles)
        return false;
    _positions->resizeAndSetCount((int)n, (int)sizeof(qxVec3f));
    _velocities->resizeAndSetCount((int)n, (int)sizeof(qxVec3f));
    // The count is the shorter of the two lists, so this catches either one failing to reach n.
    if (getParticleCount() != n)
        return false;
    for (unsigned int i = 0; i < n; ++i)
        setParticle(i, qxVec3f(), qxVec3f());
    return true;
}

unsigned int qxParticleArray::getParticleCount() const
{
    if (!_positions || !_velocities)
        return 0;
    return (unsigned int)std::min(_positions->getCount(), _velocities->getCount());
}

void qxParticleArray::setParticle(unsigned int i, const qxVec3f& position, const qxVec3f& velocity)
{
    if (i >= getParticleCount())
        return;
    (*_positions)[(int)i] = position;
    (*_velocities)[(int)i] = velocity;
}

bool qxParticleArray::getParticlePosition(unsigned int i, float time, qxVec3f& position) const
{
    if (i >= getParticleCount())
        return false;
    const qxVec3f& p = (*_positions)[(int)i];
    const qxVec3f& v = (*_velocities)[(int)i];
    // With time 2 the factor is 2: a particle at height 0 with upward velocity 3 and acceleration
    // -10 comes to 0 + 6 - 20 = -14.
    const float half = 0.5f * time * time;
    position = qxVec3f(p.x + v.x * time + _acceleration.x * half, p.y + v.y * time + _acceleration.y * half,
                       p.z + v.z * time + _acceleration.z * half);
    return true;
}

void qxParticleArray::draw(float time, unsigned int count, unsigned int first, int* alive)
{
    // Both ends count as living. *alive depends on the time alone and is written before the range
    // and context are looked at.
    const bool living = time >= 0.0f && time <= _lifetime;
    if (alive)
        *alive = living ? 1 : 0;
    const unsigned int total = getParticleCount();
    if (!living || first >= total)
        return;
    // The subtraction cannot wrap, since first is below total here: 10 particles, first 8 and
    // count 5 leave 2.
    count = std::min(count, total - first);
    qxVisualContext* ctx = qxVisualContext::findVisualContext();
    if (!ctx || count == 0)
        return;
    if (!_drawn)
    {
        qxVertexArray* vertices = qxVertexArray::_instantiateFromPool(getMemoryPool());
        reinterpret_cast<qxObjectRefMetaField*>(k_drawn)->set(this, vertices);
        // The field holds its own reference, so the one from the instantiation is given back.
        if (vertices)
            vertices->release();
    }
    if (!_drawn || !_drawn->configure(qxVertexFormat::kPositions, count, 0, ctx))
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        qxVec3f p;
        getParticlePosition(first + i, time, p);
        _drawn->setPosition(i, p);
    }
    _drawn->commit();
    ctx->setVertexArray(_drawn);
    // The range was written from vertex 0 on, so the draw starts at 0 and not at first.
    ctx->draw(QX_GFX_DRAW_POINTS, count, 0);
}

void qxParticleArray::followUp()
{
    reset();
}

void qxParticleArray::reset()
{
    if (_drawn)
        reinterpret_cast<qxObjectRefMetaField*>(k_drawn)->set(this, nullptr);
}

} // namespace Qon::Gfx
