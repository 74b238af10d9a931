// A particle attribute draws a particle array at the current particle time: its own time, or the
// seconds since its first draw taken from the visual context's frame time.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrList.h"

namespace Qon::Gfx
{
class qxParticleArray;
}

namespace Qon::Attrs
{

class qxParticleAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxParticleAttr)
public:
    qxParticleAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    void configureParticleArray(Gfx::qxParticleArray* array, unsigned int count, unsigned int first);
    // Whether the array's lifetime reaches the current particle time.
    bool isParticleArrayAlive();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bUseCurrentTime = nullptr;
    static inline Core::qxMetaField* k_particleArray = nullptr;
    static inline Core::qxMetaField* k_particleNum = nullptr;
    static inline Core::qxMetaField* k_particleOffset = nullptr;
    static inline Core::qxMetaField* k_startTime = nullptr;
    static inline Core::qxMetaField* k_time = nullptr;
    static inline Core::qxMetaField* k_offset = nullptr;

    bool _bUseCurrentTime;
    Gfx::qxParticleArray* _particleArray; // counted
    unsigned int _particleNum;
    unsigned int _particleOffset;
    long long _startTime; // context time (ns) of the first draw; -1 before it
    float _time;          // seconds
    float _offset;        // seconds added when drawing
};

QX_DECLARE_ATTR_LIST(qxParticleAttrList, Core::qxTObjectList, qxParticleAttr)

} // namespace Qon::Attrs
