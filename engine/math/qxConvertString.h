// Parsing of vectors and matrices written as text.
#pragma once

namespace Qon::Math
{

// Reads `count` numbers from text into consecutive components of `bytesPerComponent` bytes at `out`:
// floats (4 bytes) or doubles (8 bytes) when `floatingPoint` is set, unsigned bytes (0 to 255)
// otherwise. The numbers are separated by commas or white space and may be enclosed in one pair of
// <>, (), [] or {}. Answers non-zero when the whole text held exactly that many numbers; otherwise 0,
// and `out` is left untouched.
int qxConvertStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint);

// The same numbers read from the start of a longer text: answers the characters used (through the
// closing bracket when there is an opening one), or 0 when the text does not begin with them.
int qxScanStringToArray(const char* text, void* out, int count, int bytesPerComponent, bool floatingPoint);

} // namespace Qon::Math
