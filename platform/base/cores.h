// The cores work may be spread over.
#pragma once

namespace platform
{

// The cores this process may run on (what taskset or a container leaves it), at least 1.
unsigned UsableCores();

} // namespace platform
