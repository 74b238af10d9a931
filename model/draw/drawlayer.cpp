/*
 * Answers true on every call, with no condition or state behind it.
 */
#include "model/entity/drawlayer.h"

bool HasDrawingLayer()
{
    return true;
}
