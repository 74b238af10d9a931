// "glcards.dat": the graphics cards whose drivers are too slow at copying the front buffer for fast
// feedback. One entry a line, "system|vendor|version", compared upper-cased: a system of "YES" applies
// only to system 10.4.3; the vendor text must occur in the upper-cased GL_VENDOR; the version text is
// "ANY" or must occur in GL_VERSION as the driver reports it. A line with "//" anywhere is a comment.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// The running system as the entries are matched against it.
struct GLCardsSystem
{
    unsigned systemVersionBCD = 0; // 10.4.3 is 0x100403
    std::string vendor;            // upper-cased
    std::string version;           // as reported
};

// Lines are read with a buffer of this many bytes: longer lines go on as further lines.
constexpr int kGLCardsLineBuffer = 120;

std::string GLCardsUpper(std::string_view text);
// One line, without its line end.
bool GLCardLineMatches(std::string_view line, const GLCardsSystem& system);
// Reads every line of the text, or of the file to its end, and calls onMatch for each entry that
// matches; answers how many did. A NUL byte ends the text of its line.
int ScanGLCards(std::string_view contents, const GLCardsSystem& system, const std::function<void()>& onMatch);
int ScanGLCards(std::FILE* file, const GLCardsSystem& system, const std::function<void()>& onMatch);
