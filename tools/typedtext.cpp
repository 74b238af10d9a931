#include "tools/typedtext.h"

#include <charconv>
#include <cmath>

std::string AsciiOf(const CString& text)
{
    std::string ascii;
    ascii.reserve(static_cast<size_t>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const TCHAR ch = text.GetAt(i);
        ascii.push_back(ch < 128 ? static_cast<char>(ch) : '?');
    }
    return ascii;
}

bool ReadTypedNumber(const CString& text, double& value)
{
    const std::string ascii = AsciiOf(text);
    size_t start = ascii.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string::npos)
        return false;
    if (ascii[start] == '+')
        ++start;
    double read = 0.0;
    const auto result = std::from_chars(ascii.data() + start, ascii.data() + ascii.size(), read);
    if (result.ec != std::errc() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}
