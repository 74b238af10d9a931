#pragma once

// Result of engine operations that can fail. The two constants are variables because the
// engine sets them again at its first start; code compares against them, never against 0 or 1.
typedef int qxResult;

namespace Qon
{
extern qxResult kSuccess;
extern qxResult kFailure;
} // namespace Qon
