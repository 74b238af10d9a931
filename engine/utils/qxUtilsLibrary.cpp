#include "engine/utils/qxUtilsLibrary.h"

#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxHistogram.h"
#include "engine/utils/qxRandomNumber.h"
#include "engine/utils/qxValueObject.h"

namespace Qon
{

namespace
{
int libraryInitialised = 0;
}

int _libQXUtils_Init()
{
    if (libraryInitialised == 0)
        libraryInitialised = 1;
    return libraryInitialised;
}

void libQXUtils_dazRegister()
{
    using namespace Utils;
    // The library's classes in its fixed order; each brings its parents and the classes it needs.
    static const Core::qxRegisterInternalFunction classes[] = {
        &qxVec4fObject::dazRegisterInternal,
        &qxVec3fObject::dazRegisterInternal,
        &qxIntStack::dazRegisterInternal,
        &qxUnsignedCharStack::dazRegisterInternal,
        &qxDoubleStack::dazRegisterInternal,
        &qxUnsignedLongStack::dazRegisterInternal,
        &qxLongStack::dazRegisterInternal,
        &qxHistogramBase::dazRegisterInternal,
        &qxRandomNumber::dazRegisterInternal,
        &qxObjectStack::dazRegisterInternal,
        &qxNonUniformIntHistogram::dazRegisterInternal,
        &qxNonRefCountedObjectStack::dazRegisterInternal,
        &qxMersenneTwisterRandomNumber::dazRegisterInternal,
        &qxMeanAndStandardDeviation::dazRegisterInternal,
        &qxMatrixStack::dazRegisterInternal,
        &qxMatrixObject::dazRegisterInternal,
        &qxIntObject::dazRegisterInternal,
        &qxIntHistogram::dazRegisterInternal,
        &qxFloatObject::dazRegisterInternal,
        &qxFloatHistogram::dazRegisterInternal,
        &qxBoolObject::dazRegisterInternal,
        &qxAdaptiveFloatHistogramBuilder::dazRegisterInternal,
    };
    for (Core::qxRegisterInternalFunction registerInternal : classes)
        ::qxDazRegister(registerInternal);
}

namespace Utils
{
const char* const qxMemoryTrackingGroup = "Utils";
const unsigned int qxMemoryTrackingTargetFlags = 0x200;
} // namespace Utils

} // namespace Qon
