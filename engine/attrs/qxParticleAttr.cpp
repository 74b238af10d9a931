/*
 * Works out the particle time and draws a particle array at it. apply either takes the time
 * elapsed on the context's clock since the first draw or keeps the _time already stored, then adds
 * _offset for the draw call alone. When the draw reports that nothing is alive, the array's
 * followUp is called. configureParticleArray supplies the array and the range to draw, and without
 * an array apply draws nothing.
 */
#include "engine/attrs/qxParticleAttr.h"

#include "engine/attrs/qxAttrFields.h"
#include "engine/gfx/qxParticleArray.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Attrs
{

using namespace Qon::Core;
using Gfx::qxVisualContext;

static const qxVoidFunction qxParticleAttr_dependents[] = {&Gfx::qxParticleArray::dazRegister, nullptr};
QX_IMPLEMENT_ATTRS_CLASS(qxParticleAttr, qxVisualAttribute, &qxParticleAttr::dazRegisterInitialize, nullptr,
                         qxParticleAttr_dependents)
QX_IMPLEMENT_ATTR_LIST(qxParticleAttrList, ::Qon::Core::qxObjectList, qxParticleAttr)

void qxParticleAttr::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxParticleAttr, _bUseCurrentTime, qxBoolMetaField),
        QX_FIELD(qxParticleAttr, _particleArray, qxObjectRefMetaField),
        QX_FIELD(qxParticleAttr, _particleNum, qxUnsignedIntMetaField),
        QX_FIELD(qxParticleAttr, _particleOffset, qxUnsignedIntMetaField),
        QX_FIELD(qxParticleAttr, _startTime, qxLongMetaField),
        QX_FIELD(qxParticleAttr, _time, qxFloatMetaField),
        QX_FIELD(qxParticleAttr, _offset, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(false);
    declared.as<qxObjectRefMetaField>(1)->_metaObject = Gfx::qxParticleArray::getClassTypeLazy();
    declared.as<qxUnsignedIntMetaField>(2)->setDefault(0u);
    declared.as<qxUnsignedIntMetaField>(3)->setDefault(0u);
    // -1 marks a clock that has not started; apply replaces it with the context time.
    declared.as<qxLongMetaField>(4)->setDefault(-1);
    qxSetTransient(declared.field(4));
    declared.as<qxFloatMetaField>(5)->setDefault(0.0f);
    qxSetTransient(declared.field(5));
    declared.as<qxFloatMetaField>(6)->setDefault(0.0f);
    declared.complete();
}

void qxParticleAttr::configureParticleArray(Gfx::qxParticleArray* array, unsigned int count,
                                            unsigned int first)
{
    // The array is a counted reference, so it is set through qxSetReference; a plain assignment
    // would bypass the counting.
    qxSetReference(this, k_particleArray, array);
    _particleNum = count;
    _particleOffset = first;
}

bool qxParticleAttr::isParticleArrayAlive()
{
    // The end itself still counts as alive: a lifetime of 2 seconds is alive at 2.0 and not at
    // 2.1. Without an array the answer is false.
    return _particleArray && _particleArray->getLifetime() >= _time;
}

void qxParticleAttr::apply(qxVisualContext* ctx)
{
    if (_bUseCurrentTime && ctx)
    {
        if (_startTime == -1)
            _startTime = ctx->_currentTime;
        // Seconds since the first draw, wrapping every 2^32 nanoseconds.
        const unsigned int elapsed = (unsigned int)(unsigned long long)(ctx->_currentTime - _startTime);
        // 1,500,000,000 ns gives 1.5 seconds, while 5,000,000,000 ns wraps to 705,032,704 and
        // gives about 0.705. A double holds every 32-bit count exactly before the division.
        _time = (float)((double)elapsed / 1e9);
    }
    if (!_particleArray)
        return;
    // Starts at 1, so followUp runs only if draw sets it to 0.
    int alive = 1;
    _particleArray->draw(_time + _offset, _particleNum, _particleOffset, &alive);
    if (alive == 0)
        _particleArray->followUp();
}

void qxParticleAttr::synchronizeDefault(qxVisualContext*) {}

void qxParticleAttr::reset()
{
    // Passes the reset to the array alone; _startTime and _time keep their values.
    if (_particleArray)
        _particleArray->reset();
}

} // namespace Qon::Attrs
