/*
 * Brings the library's classes into the class registry and holds the small state they share.
 * libQXUtils_dazRegister walks a fixed table of registration functions, and each class
 * registration in turn runs _libQXUtils_Init through the macros of the header. The initialisation
 * is therefore reached many times and has to be harmless when repeated. The two memory-tracking
 * constants are defined here once for the whole library.
 */
#include "engine/utils/qxUtilsLibrary.h"

#include "engine/utils/qxCompression.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxDataPumpInfo.h"
#include "engine/utils/qxDataStack.h"
#include "engine/utils/qxHistogram.h"
#include "engine/utils/qxRandomNumber.h"
#include "engine/utils/qxValueObject.h"

namespace Qon
{

namespace
{
// Goes from 0 to 1 at the first initialisation and is not reset here.
int libraryInitialised = 0;
}

// The answer is 1 on the first call and on later ones, so it says that the library is initialised,
// not that this call did it.
int _libQXUtils_Init()
{
    if (libraryInitialised == 0)
        libraryInitialised = 1;
    return libraryInitialised;
}

// A new class needs an entry in this table to be registered by this call, unless another entry
// brings it in as a parent or dependency. Dependencies are stated at each class's own registration
// macro, not by the position in the table: the value lists, for example, name their boxed class
// there.
void libQXUtils_dazRegister()
{
    using namespace Utils;
    // The library's classes in its fixed order; each brings its parents and the classes it needs.
    static const Core::qxRegisterInternalFunction classes[] = {
        &qxVec4fObject::dazRegisterInternal,
        &qxVec4fObjectList::dazRegisterInternal,
        &qxNonRefCountedVec4fObjectList::dazRegisterInternal,
        &qxVec3fObject::dazRegisterInternal,
        &qxVec3fObjectList::dazRegisterInternal,
        &qxNonRefCountedVec3fObjectList::dazRegisterInternal,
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
        &qxMatrixObjectList::dazRegisterInternal,
        &qxNonRefCountedMatrixObjectList::dazRegisterInternal,
        &qxNonRefCountedMatrixObjectListStack::dazRegisterInternal,
        &qxIntObject::dazRegisterInternal,
        &qxIntObjectList::dazRegisterInternal,
        &qxNonRefCountedIntObjectList::dazRegisterInternal,
        &qxIntHistogram::dazRegisterInternal,
        &qxFloatObject::dazRegisterInternal,
        &qxFloatObjectList::dazRegisterInternal,
        &qxNonRefCountedFloatObjectList::dazRegisterInternal,
        &qxFloatHistogram::dazRegisterInternal,
        &qxDataPumpVec4fSource::dazRegisterInternal,
        &qxDataPumpVec4fLinearInterface::dazRegisterInternal,
        &qxDataPumpVec4fBezierInterface::dazRegisterInternal,
        &qxDataPumpVec3fSource::dazRegisterInternal,
        &qxDataPumpVec3fLinearInterface::dazRegisterInternal,
        &qxDataPumpSource::dazRegisterInternal,
        &qxDataPumpManager::dazRegisterInternal,
        &qxDataPumpList::dazRegisterInternal,
        &qxDataPumpInterface::dazRegisterInternal,
        &qxDataPumpInfo::dazRegisterInternal,
        &qxDataPumpFloatSource::dazRegisterInternal,
        &qxDataPumpFloatLinearInterface::dazRegisterInternal,
        &qxDataPump::dazRegisterInternal,
        &qxCompression::dazRegisterInternal,
        &qxBoolObject::dazRegisterInternal,
        &qxBoolObjectList::dazRegisterInternal,
        &qxNonRefCountedBoolObjectList::dazRegisterInternal,
        &qxAdaptiveFloatHistogramBuilder::dazRegisterInternal,
    };
    // The leading :: picks the global function rather than a name from Utils, which is opened by
    // the using directive above.
    for (Core::qxRegisterInternalFunction registerInternal : classes)
        ::qxDazRegister(registerInternal);
}

namespace Utils
{
// A const at namespace scope has internal linkage by default. The extern declarations in the
// included header are what make these two definitions visible to other sources.
const char* const qxMemoryTrackingGroup = "Utils";
// A single bit, 1 << 9, so it can be combined with other flags by OR.
const unsigned int qxMemoryTrackingTargetFlags = 0x200;
} // namespace Utils

} // namespace Qon
