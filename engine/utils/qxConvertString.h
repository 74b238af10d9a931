// Vectors and matrices to text and back, component by component in memory order (a matrix is its
// 16 elements in storage order).
#pragma once

#include "engine/core/qxStringRef.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Utils
{

// Scans text with the format (the standard formatted scan) into the components; true exactly when
// every component was assigned. A null format reads numbers separated by commas or white space,
// optionally in one pair of brackets. Components scanned before a failure keep their new values.
bool qxConvertString(const char* text, Math::qxVec2f& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec2d& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec3f& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec3d& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec3uc& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec4f& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec4d& value, const char* format);
bool qxConvertString(const char* text, Math::qxVec4uc& value, const char* format);
bool qxConvertString(const char* text, Math::qxMatrix44f& value, const char* format);
bool qxConvertString(const char* text, Math::qxMatrix44d& value, const char* format);

// Formats the components in order with the format (float and double components as doubles,
// byte components as ints); the format is required.
Core::qxStringRef qxConvertToString(const Math::qxVec2f& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec2d& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec3f& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec3d& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec3uc& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec4f& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec4d& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxVec4uc& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxMatrix44f& value, const char* format);
Core::qxStringRef qxConvertToString(const Math::qxMatrix44d& value, const char* format);

} // namespace Qon::Utils
