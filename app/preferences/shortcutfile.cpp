#include "app/preferences/shortcutfile.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>

#include "foundation/ustring.h"
#include "platform/base/files.h"
#include "xml/propertylist.h"
#include "xml/xercesxmlio.h"

namespace
{

enum class ElementKind
{
    kString,
    kInteger,
    kOther,
};

struct Element
{
    ElementKind kind = ElementKind::kOther;
    ustring text;
    unsigned number = 0;
};

// Plain decimal digits only: a sign, a fraction or a value past 32 bits is no modifier mask.
bool ParseUnsigned(const ustring& text, unsigned& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long parsed = 0;
    for (char16_t c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
        parsed = parsed * 10 + static_cast<unsigned>(c - u'0');
    }
    if (parsed > std::numeric_limits<unsigned>::max())
        return false;
    value = static_cast<unsigned>(parsed);
    return true;
}

Element ToElement(const tavrel::PropertyListElement& read)
{
    Element element;
    if (read.type == "string")
    {
        element.kind = ElementKind::kString;
        element.text = read.text;
    }
    else if (read.type == "integer" && ParseUnsigned(read.text, element.number))
        element.kind = ElementKind::kInteger;
    return element;
}

// Text an XML document can carry and give back unchanged: no control characters but tab and line
// feed (a carriage return would come back as a line feed), no unpaired surrogates, no non-characters.
bool IsWritable(const char16_t* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t c = text[i];
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
    }
    return true;
}

} // namespace

bool ReadShortcutTriples(const unsigned char* bytes, size_t size, std::vector<ShortcutFileTriple>& triples)
{
    if (bytes == nullptr || size == 0 || size > kMaxShortcutFileSize)
        return false;
    std::vector<tavrel::PropertyListElement> read;
    if (!tavrel::ReadPropertyListArray(bytes, size, read) || read.size() < 3)
        return false;
    std::vector<Element> elements;
    for (const tavrel::PropertyListElement& element : read)
        elements.push_back(ToElement(element));

    for (size_t i = 0; i + 2 < elements.size(); i += 3)
    {
        const Element& key = elements[i];
        const Element& flags = elements[i + 1];
        const Element& command = elements[i + 2];
        if (key.kind != ElementKind::kString || key.text.empty() || flags.kind != ElementKind::kInteger ||
            command.kind != ElementKind::kString)
            continue;
        // Only what the file can give back: a key of one unit (half of a pair is none) and a command
        // the writer keeps, so that saving the shortcuts read loses none of them.
        if (!IsWritable(key.text.c_str(), 1) || !IsWritable(command.text.c_str(), command.text.size()))
            continue;
        ShortcutFileTriple triple;
        triple.key = key.text[0];
        triple.flags = flags.number;
        triple.command = CString(command.text.c_str(), static_cast<int>(command.text.size()));
        triples.push_back(triple);
    }
    return true;
}

bool ReadShortcutFile(const std::filesystem::path& path, std::vector<ShortcutFileTriple>& triples)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxShortcutFileSize)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof())
        return false;
    return ReadShortcutTriples(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), triples);
}

std::string FormatShortcutFile(const std::vector<ShortcutFileTriple>& triples)
{
    std::ostringstream stream;
    tavrel::IXMLOutput* output = tavrel::CreateXMLOutput(&stream, ustring("plist"), ustring(), ustring());
    if (output == nullptr)
        return std::string();
    output->SetAttribute(ustring("version"), "1.0");
    output->BeginElement(ustring("array"));
    for (const ShortcutFileTriple& triple : triples)
    {
        const ustring command(static_cast<LPCTSTR>(triple.command),
                              static_cast<size_t>(triple.command.GetLength()));
        // A key or command the file cannot hold is left out, as it could not be read back.
        if (triple.key == 0 || !IsWritable(&triple.key, 1) || !IsWritable(command.c_str(), command.size()))
            continue;
        output->WriteRawElement(ustring("string"), ustring(1, triple.key));
        output->WriteElement(ustring("integer"), triple.flags);
        output->WriteRawElement(ustring("string"), command);
    }
    output->EndElement(ustring("array"));
    tavrel::DestroyXMLOutput(output);
    return stream.str();
}

bool WriteShortcutFile(const std::filesystem::path& path, const std::vector<ShortcutFileTriple>& triples)
{
    const std::string bytes = FormatShortcutFile(triples);
    return !bytes.empty() && platform::FileManager::writeAtomically(path, bytes);
}
