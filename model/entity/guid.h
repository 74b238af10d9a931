// The model names its identifiers CGuid; the value type itself lives in the foundation, beneath
// the XML helpers that read and write it.
#pragma once

#include "foundation/guid.h"
