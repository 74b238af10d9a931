/*
 * Turns inch and square-inch values into field text and back through CLengthFormatter. Values that
 * arrive as std::any are first reduced to a double by one shared helper and then take the same
 * path as plain numbers. Lengths can be parsed again; areas are refused with an error text. The
 * last function asks whichever formatter a field carries to tell whether the field still shows a
 * value.
 */
#include "app/common/kvrlengthformatter.h"

#include <cstdint>
#include <string>

#include "foundation/lengthformatter.h"
#include "platform/base/bundle.h"

namespace
{

// any_cast matches the exact stored type and converts nothing, so each numeric type needs its own
// try. *result is written only on a match.
template <typename T> bool ReadLengthNumberAs(const std::any& object, double* result)
{
    if (const T* number = std::any_cast<T>(&object))
    {
        *result = static_cast<double>(*number);
        return true;
    }
    return false;
}

// The double value of a number or string object, as a formatter takes its objects; none otherwise.
std::optional<double> FormatterObjectDouble(const std::any& object)
{
    // A stored int 3 fails the double and float tries and is read by the int one as 3.0. A short
    // matches nothing here or below and ends as no value.
    double result = 0.0;
    if (ReadLengthNumberAs<double>(object, &result) || ReadLengthNumberAs<float>(object, &result) ||
        ReadLengthNumberAs<int>(object, &result) || ReadLengthNumberAs<long>(object, &result) ||
        ReadLengthNumberAs<long long>(object, &result) || ReadLengthNumberAs<unsigned>(object, &result) ||
        ReadLengthNumberAs<unsigned long>(object, &result) ||
        ReadLengthNumberAs<unsigned long long>(object, &result) || ReadLengthNumberAs<bool>(object, &result))
        return result;
    if (const platform::String* text = std::any_cast<platform::String>(&object))
        return text->doubleValue();
    if (const std::u16string* text = std::any_cast<std::u16string>(&object))
        return platform::String(*text).doubleValue();
    if (const std::string* text = std::any_cast<std::string>(&object))
        return platform::String::fromUTF8(*text).doubleValue();
    return std::nullopt;
}

} // namespace

std::shared_ptr<KvrLengthFormatter> KvrLengthFormatter::formatter()
{
    return std::make_shared<KvrLengthFormatter>();
}

std::optional<platform::String> KvrLengthFormatter::stringForObjectValue(double inches) const
{
    const CString text = CLengthFormatter().Format(inches);
    platform::String shown(text.GetString());
    // With the mark switched off, "~ 3.5" becomes "3.5": the first unit is cut, then the space
    // behind it. A lone "~" is kept.
    if (!m_bShowApproximate && shown.length() > 1 && shown.units()[0] == u'~')
        shown = platform::String(shown.units().substr(1)).stringByTrimmingWhitspace();
    return shown;
}

std::optional<platform::String> KvrLengthFormatter::stringForObjectValue(const std::any& object) const
{
    const std::optional<double> inches = FormatterObjectDouble(object);
    // *inches is a double, so the double overload is chosen and this one does not call itself.
    return inches ? stringForObjectValue(*inches) : std::nullopt;
}

std::optional<double> KvrLengthFormatter::getObjectValue(const platform::String& text,
                                                         platform::String& error) const
{
    double inches = 0.0;
    if (CLengthFormatter().Parse(text.c_str(), &inches))
        return inches;
    error = platform::Bundle::main().localizedString(u"Error parsing length string");
    return std::nullopt;
}

std::shared_ptr<KvrAreaFormatter> KvrAreaFormatter::formatter()
{
    return std::make_shared<KvrAreaFormatter>();
}

std::optional<platform::String> KvrAreaFormatter::stringForObjectValue(double squareInches) const
{
    return platform::String(CLengthFormatter().FormatArea(squareInches, true).GetString());
}

std::optional<platform::String> KvrAreaFormatter::stringForObjectValue(const std::any& object) const
{
    const std::optional<double> squareInches = FormatterObjectDouble(object);
    return squareInches ? stringForObjectValue(*squareInches) : std::nullopt;
}

std::optional<double> KvrAreaFormatter::getObjectValue(const platform::String&, platform::String& error) const
{
    error = u"Cannot read area strings";
    return std::nullopt;
}

bool IsFieldTextChanged(const platform::TextField& control, double value)
{
    if (control.stringValue().empty() || !control.formatter())
        return true;
    const std::optional<platform::String> text = control.formatter()->stringForObjectValue(value);
    // Texts are compared, not numbers: two values that format alike count as unchanged.
    return !text || *text != control.stringValue();
}
