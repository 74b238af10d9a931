// Text with attributes on its ranges, as far as the application uses them: links, underline and a
// foreground colour. It reads the text of an HTML document (links become link runs; other markup
// only shapes the line breaks) and writes itself back as HTML for the widgets that show rich text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/string.h"

namespace platform
{

struct TextAttributes
{
    // The URL of a link; empty for none.
    String link;
    // 0 none, 1 single.
    int underlineStyle = 0;
    // A colour name ("blue"); empty for the default colour.
    std::string foregroundColor;

    bool operator==(const TextAttributes& other) const = default;
};

class AttributedString
{
public:
    AttributedString() = default;
    explicit AttributedString(const String& text, const TextAttributes& attributes = TextAttributes());
    // The document's text: tags dropped, character references decoded, white space collapsed, a
    // line break for <br> and at the end of each paragraph, heading, list item and division.
    static AttributedString fromHTML(std::string_view html);

    const String& string() const { return m_text; }
    size_t length() const { return m_text.length(); }
    // The default attributes outside the text.
    TextAttributes attributesAtIndex(size_t index) const;
    // A range reaching past the end is cut at the end; a location past the end changes nothing.
    void replaceCharactersInRange(size_t location, size_t length, const AttributedString& replacement);
    void setAttributes(const TextAttributes& attributes, size_t location, size_t length);
    // Edits between these are one change for observers; they only count here.
    void beginEditing() { ++m_editing; }
    void endEditing() { --m_editing; }
    int editingDepth() const { return m_editing; }

    // Escaped text; link runs as anchors, underline and colour as spans; line breaks as <br>.
    std::string toHTML() const;

    struct Run
    {
        size_t length;
        TextAttributes attributes;
    };
    const std::vector<Run>& runs() const { return m_runs; }

private:
    // Joins neighbours of equal attributes and drops empty runs.
    void normalize();

    String m_text;
    std::vector<Run> m_runs;
    int m_editing = 0;
};

} // namespace platform
