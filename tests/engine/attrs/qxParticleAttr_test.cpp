/*
 * Applies the particle attribute at chosen times and checks its clock, its alive test and the
 * points it draws. With the current time in use, the first apply fixes the start and later ones
 * measure from it; otherwise _time stays as set. When drawing, _offset adds to that time, and the
 * sum decides both where particles lie and whether they are drawn. Drawing is judged by the
 * recorded draw calls and by white pixels read back from a surface cleared to black.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/attrs/qxParticleAttr.h"
#include "engine/gfx/qxParticleArray.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Math::qxVec3f;

namespace
{

template <class T> qxSmartPointer<T> make()
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(nullptr));
    return object;
}

constexpr unsigned int kWhite = 0xFFFFFFFFu;
constexpr unsigned int kBlack = 0xFF000000u;

} // namespace

class qxParticleAttrTest : public qxAttrsGfxTest
{
protected:
    // Two particles at the origin, one at rest and one moving right by 0.5 a second.
    qxSmartPointer<Gfx::qxParticleArray> particles(float lifetime)
    {
        auto array = make<Gfx::qxParticleArray>();
        array->configure(2);
        array->setParticle(0, qxVec3f(0, 0, 0), qxVec3f(0, 0, 0));
        array->setParticle(1, qxVec3f(0, 0, 0), qxVec3f(0.5f, 0, 0));
        array->_lifetime = lifetime;
        return array;
    }

    // Counts pixels, not particles: two particles on one pixel count once, and only pure white
    // matches.
    size_t litPixels()
    {
        std::vector<unsigned int> pixels = readPixels();
        return (size_t)std::count(pixels.begin(), pixels.end(), kWhite);
    }

    // Also sets the drawing colour to white, the one colour that litPixels counts.
    void clear()
    {
        context->setClearColor(kBlack);
        context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH);
        context->setColor(kWhite);
    }
};

TEST_F(qxParticleAttrTest, TimeStartsAtTheFirstDrawAndWraps)
{
    auto attr = make<qxParticleAttr>();
    attr->_bUseCurrentTime = true;
    context->_currentTime = 5000000000ll;
    attr->apply(context);
    EXPECT_EQ(attr->_startTime, 5000000000ll);
    EXPECT_EQ(attr->_time, 0.0f);

    struct Case
    {
        long long elapsed;
        float seconds;
    };
    // Only the low 32 bits of the elapsed nanoseconds count: 2^32 + 1000000000 leaves 1000000000,
    // or 1 second, and 2^32 - 1 is the longest time before the wrap.
    const Case cases[] = {
        {1500000000ll, 1.5f},
        {(1ll << 32) + 1000000000ll, 1.0f}, // wraps every 2^32 ns
        {(1ll << 32) - 1, 4.294967295f},
    };
    for (const Case& c : cases)
    {
        context->_currentTime = 5000000000ll + c.elapsed;
        attr->apply(context);
        EXPECT_NEAR(attr->_time, c.seconds, 1e-6f) << c.elapsed;
    }

    // Without the switch the attribute keeps its own time.
    auto own = make<qxParticleAttr>();
    own->_time = 2.0f;
    own->apply(context);
    EXPECT_EQ(own->_startTime, -1);
    EXPECT_EQ(own->_time, 2.0f);
}

TEST_F(qxParticleAttrTest, ArrayIsAliveWhileItsLifetimeReachesTheTime)
{
    auto attr = make<qxParticleAttr>();
    EXPECT_FALSE(attr->isParticleArrayAlive()) << "no array";
    auto array = particles(2.0f);
    attr->configureParticleArray(array, 2, 0);
    EXPECT_EQ(attr->_particleArray, array.get());
    EXPECT_EQ(attr->_particleNum, 2u);
    // The end is inclusive: an array with a lifetime of 2 is still alive at exactly 2.
    for (float t : {0.0f, 2.0f})
    {
        attr->_time = t;
        EXPECT_TRUE(attr->isParticleArrayAlive()) << t;
    }
    attr->_time = 2.5f;
    EXPECT_FALSE(attr->isParticleArrayAlive());
}

TEST_F(qxParticleAttrTest, ParticlesAreDrawnAtTheirPlacesUntilTheyDie)
{
    auto array = particles(3.0f);
    auto attr = make<qxParticleAttr>();
    attr->configureParticleArray(array, 2, 0);

    clear();
    attr->apply(context);
    EXPECT_EQ(litPixels(), 1u) << "both particles start at the origin";
    EXPECT_NE(array->_drawn, nullptr);

    clear();
    attr->_offset = 1.0f; // the moving one is half a unit right by now
    attr->apply(context);
    EXPECT_EQ(litPixels(), 2u);
    EXPECT_EQ(recorded("draw").back(), "draw(0, 2, 0)");

    // Past the lifetime nothing is drawn and the array lets go of its positions.
    calls.clear();
    clear();
    // _time is 0 and the lifetime 3, so 0 + 3.5 lies past the end.
    attr->_offset = 3.5f;
    attr->apply(context);
    EXPECT_EQ(litPixels(), 0u);
    EXPECT_TRUE(recorded("draw").empty());
    EXPECT_EQ(array->_drawn, nullptr);

    // Particles beyond the array are never drawn.
    attr->configureParticleArray(array, 50, 1);
    attr->_offset = 0.0f;
    calls.clear();
    attr->apply(context);
    // 50 particles are asked for from index 1 on, but the array holds 2, so 2 - 1 = 1 is drawn.
    EXPECT_EQ(recorded("draw"), std::vector<std::string>{"draw(0, 1, 0)"});
}

} // namespace Qon::Attrs
