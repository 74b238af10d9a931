// Commands of the material panels that act on a texture's picture.
#pragma once

#include "foundation/CString.h"

class CDib;

namespace MaterialCmds
{

// Saving a picture to a file is not offered: the command says so in the log and beeps.
void SaveTexture(CDib* pDib, const CString& fileName);

} // namespace MaterialCmds
