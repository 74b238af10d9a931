// Random numbers: the abstract generator that clients name, and the Mersenne Twister behind it.
// The generator's state is made of meta fields, so a generator stored in a scene file and read back
// continues the same sequence.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Utils
{

// Creating one through the class registry creates a qxMersenneTwisterRandomNumber.
class qxRandomNumber : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxRandomNumber)
public:
    qxRandomNumber() {}

    virtual void seed(unsigned int value) = 0;
    // The next number, uniform over the whole 32-bit range.
    virtual unsigned int getNumber() = 0;

    static void dazRegisterInitialize();
};

// MT19937 with 32-bit output, seeded the way the first (1998) reference code seeds it. Every new
// generator starts from seed 5150; one read from a scene file continues where it was stored.
class qxMersenneTwisterRandomNumber : public qxRandomNumber
{
    QX_DECLARE_UTILS_CLASS(qxMersenneTwisterRandomNumber)
public:
    enum constants
    {
        N = 624,
        M = 397
    };

    qxMersenneTwisterRandomNumber() {}

    void userResetFields(bool atCreation) override;
    void seed(unsigned int value) override;
    unsigned int getNumber() override { return getNumberNonVirtual(); }
    unsigned int getNumberNonVirtual();

    static Core::qxMetaEnum* getconstantsMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_mti = nullptr;
    static inline Core::qxMetaField* k_mt = nullptr;

    int _mti;
    unsigned int _mt[N];

private:
    void regenerate();
};

} // namespace Qon::Utils
