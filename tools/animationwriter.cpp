/*
 * Supplies the fallback view lookup, which asserts and returns null.
 */
#include "tools/animationwriter.h"

#include "foundation/cexception.h"

ISketchView* CAnimationWriter::GetView()
{
    AfxAssertFailedLine("tools/animationwriter", __LINE__, "0");
    return nullptr;
}
