// Formatters of text fields that show lengths and areas (inches and square inches inside the
// program) in the units options of the current model, and a check of whether a formatted field
// still shows a value.
#pragma once

#include <any>
#include <memory>
#include <optional>

#include "platform/views/textfield.h"

class KvrLengthFormatter : public platform::Formatter
{
public:
    static std::shared_ptr<KvrLengthFormatter> formatter();

    // On, a length that is not exact at the precision keeps its "~ " mark.
    bool showApproximate() const { return m_bShowApproximate; }
    void setShowApproximate(bool show) { m_bShowApproximate = show; }

    std::optional<platform::String> stringForObjectValue(double inches) const override;
    // A number object, or a string read as its leading number; nil for anything else.
    std::optional<platform::String> stringForObjectValue(const std::any& object) const;
    // Units, feet and inches and fractions as the user types them; the value in inches.
    std::optional<double> getObjectValue(const platform::String& text,
                                         platform::String& error) const override;

private:
    bool m_bShowApproximate = true;
};

class KvrAreaFormatter : public platform::Formatter
{
public:
    static std::shared_ptr<KvrAreaFormatter> formatter();

    std::optional<platform::String> stringForObjectValue(double squareInches) const override;
    std::optional<platform::String> stringForObjectValue(const std::any& object) const;
    // Areas are shown only: every text is refused.
    std::optional<double> getObjectValue(const platform::String& text,
                                         platform::String& error) const override;
};

// True when the field would show something else for the value: it has no text or no formatter, or
// its formatter's text for the value differs from the field's.
bool IsFieldTextChanged(const platform::TextField& control, double value);
