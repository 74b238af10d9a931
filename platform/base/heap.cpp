#include "platform/base/heap.h"

#include <malloc.h>

#include <mutex>

void KeepFreedHeapResident()
{
    static std::once_flag s_once;
    std::call_once(s_once,
                   []
                   {
                       // The largest threshold glibc takes (32 MB on 64-bit): blocks below it come from
                       // the heap and stay there when freed; the fixed value also stops glibc from
                       // moving the threshold itself.
                       mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
                       // Free memory at the heap's top is never given back.
                       mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
                   });
}
