// CModelReadCounts: what a model file read counts on its way, so that the checks after it can tell
// whether they have anything to do without walking the whole model again.
#pragma once

#include <cstddef>

struct CModelReadCounts
{
    size_t m_nEdgesRead = 0;   // edges created by reading
    size_t m_nEdgesListed = 0; // edges a component's element list took while reading

    // The counts of the reads running on this thread.
    static CModelReadCounts& Current()
    {
        thread_local CModelReadCounts t_counts;
        return t_counts;
    }
};
