// Vectors and matrices to text and back. Two contracts live here: the strict parser, which takes a
// whole text of numbers or nothing, and the formatted scan and print of the registry, which work
// component by component in memory order (a matrix is its 16 elements in storage order).
#pragma once

#include "engine/core/qxStringRef.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{

// ---- The strict parser: all or nothing

// Reads `count` numbers from text into consecutive components of `bytesPerComponent` bytes at `out`:
// floats (4 bytes) or doubles (8 bytes) when `floatingPoint` is set, unsigned bytes (0 to 255)
// otherwise. The numbers are separated by commas or white space and may be enclosed in one pair of
// <>, (), [] or {}. Answers non-zero when the whole text held exactly that many numbers; otherwise 0,
// and `out` is left untouched.
int qxConvertStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint);

// The same numbers read from the start of a longer text: answers the characters used (through the
// closing bracket when there is an opening one), or 0 when the text does not begin with them.
int qxScanStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint);

// ---- The formatted scan and print: component by component

// Scans text with the format (the standard formatted scan) into the components; true exactly when
// every component was assigned, and components scanned before a failure keep their new values.
// A null format uses the strict parser instead: all components or none.
bool qxConvertString(const char* text, qxVec2f& value, const char* format);
bool qxConvertString(const char* text, qxVec2d& value, const char* format);
bool qxConvertString(const char* text, qxVec3f& value, const char* format);
bool qxConvertString(const char* text, qxVec3d& value, const char* format);
bool qxConvertString(const char* text, qxVec3uc& value, const char* format);
bool qxConvertString(const char* text, qxVec4f& value, const char* format);
bool qxConvertString(const char* text, qxVec4d& value, const char* format);
bool qxConvertString(const char* text, qxVec4uc& value, const char* format);
bool qxConvertString(const char* text, qxMatrix44f& value, const char* format);
bool qxConvertString(const char* text, qxMatrix44d& value, const char* format);

// Formats the components in order with the format (float and double components as doubles,
// byte components as ints); a null format gives empty text. The text is cut at a string object's
// buffer length.
Core::qxStringRef qxConvertToString(const qxVec2f& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec2d& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec3f& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec3d& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec3uc& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec4f& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec4d& value, const char* format);
Core::qxStringRef qxConvertToString(const qxVec4uc& value, const char* format);
Core::qxStringRef qxConvertToString(const qxMatrix44f& value, const char* format);
Core::qxStringRef qxConvertToString(const qxMatrix44d& value, const char* format);

} // namespace Qon::Math
