// A particle system drawn as points: each particle starts at its position with its velocity and
// falls under a common acceleration; all of them live for the array's lifetime in seconds.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{
class qxVec3fList;
}

namespace Qon::Gfx
{

class qxVertexArray;

class qxParticleArray : public Core::qxObject
{
    QX_DECLARE_CLASS(qxParticleArray)
public:
    qxParticleArray() {}

    // Sizes the array for n particles (all at rest at the origin); false when n is out of range.
    bool configure(unsigned int n);
    unsigned int getParticleCount() const;
    void setParticle(unsigned int i, const Math::qxVec3f& position, const Math::qxVec3f& velocity);
    // Where particle i is at `time` seconds; false for a particle that does not exist.
    bool getParticlePosition(unsigned int i, float time, Math::qxVec3f& position) const;

    // Draws `count` particles from `first` at `time` seconds as points in the context made current
    // last. *alive is 1 while the time lies within the lifetime (the particles were drawn), else 0.
    virtual void draw(float time, unsigned int count, unsigned int first, int* alive);
    // After the particles died: lets go of the positions drawn last.
    virtual void followUp();
    virtual float getLifetime() const { return _lifetime; }
    // Gives back what drawing made; the particles stay.
    virtual void reset();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_positions = nullptr;
    static inline Core::qxMetaField* k_velocities = nullptr;
    static inline Core::qxMetaField* k_acceleration = nullptr;
    static inline Core::qxMetaField* k_lifetime = nullptr;
    static inline Core::qxMetaField* k_drawn = nullptr;

    Math::qxVec3fList* _positions;  // made with the array
    Math::qxVec3fList* _velocities; // made with the array, one per position
    Math::qxVec3f _acceleration;
    float _lifetime;
    qxVertexArray* _drawn; // the positions drawn last; not written to files
};

} // namespace Qon::Gfx
