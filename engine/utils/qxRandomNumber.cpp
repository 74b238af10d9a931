#include "engine/utils/qxRandomNumber.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

using namespace Qon::Core;

QX_IMPLEMENT_UTILS_ABSTRACT_CLASS(qxRandomNumber, ::Qon::Core::qxObject,
                                  &qxRandomNumber::dazRegisterInitialize, nullptr)

void qxRandomNumber::dazRegisterInitialize()
{
    _Meta->_abstractProxy = &qxMersenneTwisterRandomNumber::getClassMetaSafe;
}

QX_IMPLEMENT_UTILS_CLASS(qxMersenneTwisterRandomNumber, qxRandomNumber,
                         &qxMersenneTwisterRandomNumber::dazRegisterInitialize, nullptr)

void qxMersenneTwisterRandomNumber::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMersenneTwisterRandomNumber, _mti, qxIntMetaField),
        QX_FIELD(qxMersenneTwisterRandomNumber, _mt, qxUnsignedIntArrayMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedIntArrayMetaField>(1)->_num = N;
    declared.complete();
}

qxMetaEnum* qxMersenneTwisterRandomNumber::getconstantsMetaEnum()
{
    static qxMetaEnum* slot = nullptr;
    static const char* const names[] = {"N", "M"};
    static const int values[] = {N, M};
    return qxMetaEnum::getOrCreate(&slot, "constants", names, values, 2);
}

void qxMersenneTwisterRandomNumber::userResetFields(bool atCreation)
{
    qxRandomNumber::userResetFields(atCreation);
    // A generator finished from a scene file (false) keeps the state it was stored with, so that its
    // sequence continues; new and reset generators start from 5150.
    if (atCreation)
        seed(5150);
}

void qxMersenneTwisterRandomNumber::seed(unsigned int s)
{
    // Two steps of the generator x -> 69069 x + 1 per word: the first state gives the high half,
    // the second the low half.
    for (int i = 0; i < N; ++i)
    {
        unsigned int s1 = 69069u * s + 1u;
        _mt[i] = (s & 0xFFFF0000u) | (s1 >> 16);
        s = 69069u * s1 + 1u;
    }
    _mti = N;
}

void qxMersenneTwisterRandomNumber::regenerate()
{
    static const unsigned int mag01[2] = {0u, 0x9908B0DFu};
    const unsigned int upper = 0x80000000u, lower = 0x7FFFFFFFu;
    int k = 0;
    for (; k < N - M; ++k)
    {
        unsigned int y = (_mt[k] & upper) | (_mt[k + 1] & lower);
        _mt[k] = _mt[k + M] ^ (y >> 1) ^ mag01[y & 1u];
    }
    for (; k < N - 1; ++k)
    {
        unsigned int y = (_mt[k] & upper) | (_mt[k + 1] & lower);
        _mt[k] = _mt[k + (M - N)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    unsigned int y = (_mt[N - 1] & upper) | (_mt[0] & lower);
    _mt[N - 1] = _mt[M - 1] ^ (y >> 1) ^ mag01[y & 1u];
    _mti = 0;
}

unsigned int qxMersenneTwisterRandomNumber::getNumberNonVirtual()
{
    // A state read from a scene file may hold any index; anything outside the state regenerates.
    if (_mti >= N || _mti < 0)
        regenerate();
    unsigned int y = _mt[_mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

} // namespace Qon::Utils
