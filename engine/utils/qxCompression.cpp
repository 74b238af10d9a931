/*
 * Turns lists of float vectors into 16-bit codes and back by treating each list as one flat run of
 * floats. Compressing either measures the smallest value and the spread first or takes them from
 * the caller, then scales every component with that one pair. The codes carry no record of it, so
 * the caller must keep minimum and range and pass the same values when unpacking. The public
 * functions merely choose the vector type for three shared templates.
 */
#include "engine/utils/qxCompression.h"

#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

QX_IMPLEMENT_UTILS_CLASS(qxCompression, ::Qon::Core::qxObject, nullptr, nullptr)

namespace
{
// The components of a list's vectors as one array of floats (vectors are plain floats back to back).
template <class V> const float* components(const Core::qxTDataList<V>& list)
{
    return reinterpret_cast<const float*>(list.getArray());
}

template <class V> void findRange(const Core::qxTDataList<V>& list, float* minimum, float* range)
{
    // Counts floats, not vectors: ten 3-vectors give 30.
    int n = list.getCount() * (int)(sizeof(V) / sizeof(float));
    if (n == 0)
    {
        *minimum = *range = 0.0f;
        return;
    }
    const float* c = components(list);
    // Starting both ends from the first component is what allows the else below: no value can be a
    // new low and a new high at once.
    float lo = c[0], hi = c[0];
    for (int i = 0; i < n; ++i)
    {
        if (c[i] < lo)
            lo = c[i];
        else if (c[i] > hi)
            hi = c[i];
    }
    *minimum = lo;
    *range = hi - lo;
}

// codes must have room for one entry per component, as nothing here checks its size.
template <class V>
void compressRange(const Core::qxTDataList<V>& list, float minimum, float range, unsigned short* codes)
{
    int n = list.getCount() * (int)(sizeof(V) / sizeof(float));
    const float* c = components(list);
    // A zero range means no spread to divide by. Code 0 unpacks to the minimum, which is the value
    // that all components share when the range was measured from the list.
    if (range == 0.0f)
    {
        for (int i = 0; i < n; ++i)
            codes[i] = 0;
        return;
    }
    float scale = 65535.0f / range;
    for (int i = 0; i < n; ++i)
    {
        // The fraction is cut off, not rounded. With minimum -1 and range 2, the value 0 scales to
        // 32767.5 and becomes 32767, which unpacks to about -0.000015, so the loss stays below
        // roughly one step of range / 65535.
        float q = (c[i] - minimum) * scale;
        // Values outside the given range are held at its ends rather than wrapped.
        codes[i] = q <= 0.0f ? 0 : q >= 65535.0f ? 65535 : (unsigned short)(int)q;
    }
}

template <class V> void uncompress(const unsigned short* codes, float minimum, float range, V* out, int count)
{
    const float step = range * (1.0f / 65535.0f);
    float* c = reinterpret_cast<float*>(out);
    int n = count * (int)(sizeof(V) / sizeof(float));
    for (int i = 0; i < n; ++i)
        c[i] = (float)codes[i] * step + minimum;
}
} // namespace

void qxCompression::qxCompressVec3fList(const Math::qxVec3fList& list, unsigned short* codes, float* minimum,
                                        float* range)
{
    // The order matters: the second call reads the minimum and range that the first one stores.
    findRange(list, minimum, range);
    compressRange(list, *minimum, *range, codes);
}

void qxCompression::qxCompressVec4fList(const Math::qxVec4fList& list, unsigned short* codes, float* minimum,
                                        float* range)
{
    findRange(list, minimum, range);
    compressRange(list, *minimum, *range, codes);
}

// With a range supplied by the caller, several lists can share one scale.
void qxCompression::qxCompressVec3fListRange(const Math::qxVec3fList& list, float minimum, float range,
                                             unsigned short* codes)
{
    compressRange(list, minimum, range, codes);
}

void qxCompression::qxCompressVec4fListRange(const Math::qxVec4fList& list, float minimum, float range,
                                             unsigned short* codes)
{
    compressRange(list, minimum, range, codes);
}

void qxCompression::qxUncompressVec3fArray(const unsigned short* codes, float minimum, float range,
                                           Math::qxVec3f* out, int count)
{
    uncompress(codes, minimum, range, out, count);
}

void qxCompression::qxUncompressVec4fArray(const unsigned short* codes, float minimum, float range,
                                           Math::qxVec4f* out, int count)
{
    uncompress(codes, minimum, range, out, count);
}

void qxCompression::qxUncompressVec3fList(const unsigned short* codes, float minimum, float range,
                                          Math::qxVec3fList* list, int count)
{
    uncompress(codes, minimum, range, list->getArray(), count);
}

void qxCompression::qxUncompressVec4fList(const unsigned short* codes, float minimum, float range,
                                          Math::qxVec4fList* list, int count)
{
    uncompress(codes, minimum, range, list->getArray(), count);
}

} // namespace Qon::Utils
