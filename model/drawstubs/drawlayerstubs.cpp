/*
 * Answers that no drawing layer is present, and gives the stubs one shared way to stop the
 * program.
 */
#include "model/drawstubs/drawlayerstubs.h"

#include <cstdio>
#include <cstdlib>

#include "model/entity/drawlayer.h"

bool HasDrawingLayer()
{
    return false;
}

void DrawingLayerMissing(const char* member)
{
    std::fprintf(stderr, "the model's drawing layer is not linked: %s\n", member);
    // Flushed before the abort, because abort need not write out open streams.
    std::fflush(stderr);
    std::abort();
}
