#include "platform/text/attributedstring.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform
{

namespace
{

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

void AppendUTF8(std::string& out, unsigned long code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character reference at the start of text (after "&"); the bytes it used, 0 when it is none.
size_t DecodeReference(std::string_view text, std::string& out)
{
    const size_t end = text.find(';');
    if (end == std::string_view::npos || end == 0 || end > 10)
        return 0;
    const std::string name(text.substr(0, end));
    if (name[0] == '#')
    {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty() ||
            !std::all_of(digits.begin(), digits.end(),
                         [hex](unsigned char c) { return hex ? std::isxdigit(c) : std::isdigit(c); }))
            return 0;
        AppendUTF8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        return end + 1;
    }
    static const struct
    {
        const char* name;
        unsigned long code;
    } kNamed[] = {{"amp", '&'},   {"lt", '<'},    {"gt", '>'},   {"quot", '"'},    {"apos", '\''},
                  {"nbsp", 0xA0}, {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122}};
    for (const auto& entry : kNamed)
        if (Lower(name) == entry.name)
        {
            AppendUTF8(out, entry.code);
            return end + 1;
        }
    return 0;
}

// Character references decoded; a "&" that starts none stays.
std::string DecodeReferences(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const size_t used = text[i] == '&' ? DecodeReference(text.substr(i + 1), out) : 0;
        if (used > 0)
            i += used;
        else
            out += text[i];
    }
    return out;
}

// The value of an attribute of a tag's text ("a href=\"x\""), its references decoded; empty when
// missing.
std::string AttributeValue(std::string_view tag, std::string_view attribute)
{
    const std::string lower = Lower(tag);
    size_t at = 0;
    while ((at = lower.find(attribute, at)) != std::string::npos)
    {
        const bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(lower[at - 1]));
        size_t i = at + attribute.size();
        at = i;
        if (!startsWord)
            continue;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\''))
        {
            const char quote = tag[i];
            const size_t close = tag.find(quote, i + 1);
            return DecodeReferences(
                tag.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
        }
        size_t j = i;
        while (j < tag.size() && !std::isspace(static_cast<unsigned char>(tag[j])) && tag[j] != '>')
            ++j;
        return DecodeReferences(tag.substr(i, j - i));
    }
    return std::string();
}

std::string EscapeHTML(std::string_view text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Collects the text piece by piece with the attributes in force.
class Builder
{
public:
    void text(std::string_view bytes, const TextAttributes& attributes)
    {
        for (char c : bytes)
        {
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                // The space belongs where it was written, not to what follows it.
                if (!m_bSpace)
                    m_spaceAttributes = attributes;
                m_bSpace = true;
                continue;
            }
            if (m_bSpace && !empty() && !endsWithBreak())
                put(" ", m_spaceAttributes);
            m_bSpace = false;
            put(std::string_view(&c, 1), attributes);
        }
    }
    void decoded(const std::string& bytes, const TextAttributes& attributes)
    {
        if (m_bSpace && !empty() && !endsWithBreak())
            put(" ", m_spaceAttributes);
        m_bSpace = false;
        put(bytes, attributes);
    }
    void lineBreak(bool bOnlyAfterText)
    {
        m_bSpace = false;
        if (bOnlyAfterText && (empty() || endsWithBreak()))
            return;
        put("\n", TextAttributes());
    }
    AttributedString finish()
    {
        flush();
        return std::move(m_result);
    }

private:
    bool empty() const { return m_pending.empty() && m_result.length() == 0; }
    bool endsWithBreak() const
    {
        if (!m_pending.empty())
            return m_pending.back() == '\n';
        return m_result.length() == 0 || m_result.string().units().back() == u'\n';
    }
    void put(std::string_view bytes, const TextAttributes& attributes)
    {
        if (!(attributes == m_attributes))
        {
            flush();
            m_attributes = attributes;
        }
        m_pending += bytes;
    }
    void flush()
    {
        if (m_pending.empty())
            return;
        m_result.replaceCharactersInRange(m_result.length(), 0,
                                          AttributedString(String::fromUTF8(m_pending), m_attributes));
        m_pending.clear();
    }

    AttributedString m_result;
    std::string m_pending;
    TextAttributes m_attributes;
    TextAttributes m_spaceAttributes;
    bool m_bSpace = false;
};

bool IsBlockEnd(const std::string& name)
{
    static const char* const kBlocks[] = {"p",  "div", "li", "tr", "h1",    "h2",         "h3",  "h4",
                                          "h5", "h6",  "ul", "ol", "table", "blockquote", "pre", "title"};
    return std::any_of(std::begin(kBlocks), std::end(kBlocks),
                       [&](const char* block) { return name == block; });
}

} // namespace

AttributedString::AttributedString(const String& text, const TextAttributes& attributes) : m_text(text)
{
    if (!text.empty())
        m_runs.push_back({text.length(), attributes});
}

AttributedString AttributedString::fromHTML(std::string_view html)
{
    Builder builder;
    TextAttributes attributes;
    size_t i = 0;
    while (i < html.size())
    {
        const char c = html[i];
        if (c == '&')
        {
            std::string decoded;
            const size_t used = DecodeReference(html.substr(i + 1), decoded);
            if (used > 0)
            {
                builder.decoded(decoded, attributes);
                i += used + 1;
                continue;
            }
            builder.text("&", attributes);
            ++i;
            continue;
        }
        if (c != '<')
        {
            const size_t next = html.find_first_of("<&", i);
            const size_t end = next == std::string_view::npos ? html.size() : next;
            builder.text(html.substr(i, end - i), attributes);
            i = end;
            continue;
        }
        if (html.substr(i, 4) == "<!--")
        {
            const size_t close = html.find("-->", i + 4);
            i = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        const size_t close = html.find('>', i + 1);
        if (close == std::string_view::npos)
        {
            // An unterminated tag ends the document.
            break;
        }
        const std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool bClosing = !tag.empty() && tag[0] == '/';
        size_t nameEnd = bClosing ? 1 : 0;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        const std::string name = Lower(tag.substr(bClosing ? 1 : 0, nameEnd - (bClosing ? 1 : 0)));
        if (!bClosing && (name == "script" || name == "style" || name == "head"))
        {
            // Their content is no text of the document.
            const std::string lower = Lower(html.substr(i));
            const size_t endTag = lower.find("</" + name);
            if (endTag == std::string::npos)
                break;
            const size_t endClose = html.find('>', i + endTag);
            i = endClose == std::string_view::npos ? html.size() : endClose + 1;
            continue;
        }
        if (name == "br")
            builder.lineBreak(false);
        else if (name == "a")
            attributes.link = bClosing ? String() : String::fromUTF8(AttributeValue(tag, "href"));
        else if (bClosing && IsBlockEnd(name))
            builder.lineBreak(true);
    }
    return builder.finish();
}

TextAttributes AttributedString::attributesAtIndex(size_t index) const
{
    size_t start = 0;
    for (const Run& run : m_runs)
    {
        if (index < start + run.length)
            return run.attributes;
        start += run.length;
    }
    return TextAttributes();
}

void AttributedString::replaceCharactersInRange(size_t location, size_t length,
                                                const AttributedString& replacement)
{
    if (location > m_text.length())
        return;
    length = std::min(length, m_text.length() - location);
    std::vector<Run> runs;
    size_t start = 0;
    for (const Run& run : m_runs)
    {
        const size_t end = start + run.length;
        if (start < location)
            runs.push_back({std::min(end, location) - start, run.attributes});
        start = end;
    }
    runs.insert(runs.end(), replacement.m_runs.begin(), replacement.m_runs.end());
    start = 0;
    for (const Run& run : m_runs)
    {
        const size_t end = start + run.length;
        if (end > location + length)
            runs.push_back({end - std::max(start, location + length), run.attributes});
        start = end;
    }
    std::u16string text = m_text.units();
    text.replace(location, length, replacement.m_text.units());
    m_text = String(std::move(text));
    m_runs = std::move(runs);
    normalize();
}

void AttributedString::setAttributes(const TextAttributes& attributes, size_t location, size_t length)
{
    if (location > m_text.length())
        return;
    length = std::min(length, m_text.length() - location);
    replaceCharactersInRange(location, length,
                             AttributedString(String(m_text.units().substr(location, length)), attributes));
}

void AttributedString::normalize()
{
    std::vector<Run> runs;
    for (const Run& run : m_runs)
    {
        if (run.length == 0)
            continue;
        if (!runs.empty() && runs.back().attributes == run.attributes)
            runs.back().length += run.length;
        else
            runs.push_back(run);
    }
    m_runs = std::move(runs);
}

std::string AttributedString::toHTML() const
{
    std::string html;
    size_t start = 0;
    for (const Run& run : m_runs)
    {
        std::string piece = EscapeHTML(String(m_text.units().substr(start, run.length)).utf8());
        start += run.length;
        const TextAttributes& a = run.attributes;
        if (!a.foregroundColor.empty())
            piece = "<span style=\"color:" + EscapeHTML(a.foregroundColor) + "\">" + piece + "</span>";
        if (a.underlineStyle != 0)
            piece = "<u>" + piece + "</u>";
        if (!a.link.empty())
            piece = "<a href=\"" + EscapeHTML(a.link.utf8()) + "\">" + piece + "</a>";
        html += piece;
    }
    return html;
}

} // namespace platform
