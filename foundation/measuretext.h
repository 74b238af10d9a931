// The size a text takes on screen in a font face, style and size, in whole pixels.
#pragma once

#include "foundation/CString.h"

// (0, 0) when no font answers or the size is not positive.
void MeasureText(const CString& text, const CString& face, bool bold, bool italic, int size, int& width,
                 int& height);
