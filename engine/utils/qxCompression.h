// Lossy packing of 3- and 4-vector lists into unsigned 16-bit codes sharing one minimum and one
// range over all components: a code q stands for minimum + q * range / 65535.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/math/qxMathList.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

class qxCompression : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxCompression)
public:
    qxCompression() {}

    // Find the common minimum and range, then fill list count x components codes. An empty list
    // gives minimum 0 and range 0.
    static void qxCompressVec3fList(const Math::qxVec3fList& list, unsigned short* codes, float* minimum,
                                    float* range);
    static void qxCompressVec4fList(const Math::qxVec4fList& list, unsigned short* codes, float* minimum,
                                    float* range);
    static void qxCompressVec3fListRange(const Math::qxVec3fList& list, float minimum, float range,
                                         unsigned short* codes);
    static void qxCompressVec4fListRange(const Math::qxVec4fList& list, float minimum, float range,
                                         unsigned short* codes);
    static void qxUncompressVec3fArray(const unsigned short* codes, float minimum, float range,
                                       Math::qxVec3f* out, int count);
    static void qxUncompressVec4fArray(const unsigned short* codes, float minimum, float range,
                                       Math::qxVec4f* out, int count);
    // The list must already hold count elements; its count is not changed.
    static void qxUncompressVec3fList(const unsigned short* codes, float minimum, float range,
                                      Math::qxVec3fList* list, int count);
    static void qxUncompressVec4fList(const unsigned short* codes, float minimum, float range,
                                      Math::qxVec4fList* list, int count);
};

} // namespace Qon::Utils
