/*
 * Reads the direct children of a property list's root array or dictionary out of a memory buffer.
 * Both public functions hand a lambda to WithInput, which owns the XML reader, and use EnterRoot
 * to check the root before walking the siblings. Results are added behind what the caller's vector
 * already holds, and a false answer leaves that vector unchanged.
 */
#include "xml/propertylist.h"

#include <limits>

#include "xml/xercesxmlio.h"

namespace tavrel
{

namespace
{

// Takes name and text of the element the reader stands on without moving it; the callers advance
// with NextElement.
PropertyListElement ReadElement(IXMLInput& input)
{
    PropertyListElement element;
    input.GetElementName(element.type);
    input.GetRawText(element.text);
    return element;
}

// Enters the root object when it is of the type; false otherwise.
bool EnterRoot(IXMLInput& input, const char* type)
{
    ustring name;
    if (!input.BeginFirstElement() || !input.GetElementName(name) || name != "plist")
        return false;
    // On success the reader stands on the array or dictionary itself, so the caller needs one more
    // BeginFirstElement to reach its first child.
    return input.BeginFirstElement() && input.GetElementName(name) && name == type;
}

// Runs read on a reader of the bytes; false when they cannot be read or read answers false.
template <typename Read> bool WithInput(const unsigned char* bytes, size_t size, Read read)
{
    // The size check protects the cast below, as the memory reader takes its length as an unsigned
    // int.
    if (bytes == nullptr || size == 0 || size > std::numeric_limits<unsigned int>::max())
        return false;
    IXMLInput* input = CreateXMLInputFromMemory(bytes, static_cast<unsigned int>(size));
    if (input == nullptr)
        return false;
    // The answer is kept in a local so that the reader can be destroyed on both outcomes.
    const bool bRead = read(*input);
    DestroyXMLInput(input);
    return bRead;
}

} // namespace

bool ReadPropertyListArray(const unsigned char* bytes, size_t size,
                           std::vector<PropertyListElement>& elements)
{
    return WithInput(bytes, size,
                     [&](IXMLInput& input)
                     {
                         if (!EnterRoot(input, "array"))
                             return false;
                         // No first child means an empty array, which is a valid list with nothing
                         // to add.
                         if (!input.BeginFirstElement())
                             return true;
                         do
                             elements.push_back(ReadElement(input));
                         while (input.NextElement());
                         return true;
                     });
}

bool ReadPropertyListDictionary(const unsigned char* bytes, size_t size,
                                std::vector<std::pair<ustring, PropertyListElement>>& entries)
{
    // Entries gather here first because a bad pair may turn up late: after one good pair, a lone
    // key at the end returns false and the good pair is dropped too.
    std::vector<std::pair<ustring, PropertyListElement>> read;
    const bool bRead = WithInput(bytes, size,
                                 [&](IXMLInput& input)
                                 {
                                     if (!EnterRoot(input, "dict"))
                                         return false;
                                     if (!input.BeginFirstElement())
                                         return true;
                                     do
                                     {
                                         const PropertyListElement key = ReadElement(input);
                                         // Moves from the key to its value, and fails when the key
                                         // is the last element. For key "a" followed by an integer
                                         // 2, the entry is "a" with type "integer" and text "2".
                                         if (key.type != "key" || !input.NextElement())
                                             return false;
                                         read.emplace_back(key.text, ReadElement(input));
                                     } while (input.NextElement());
                                     return true;
                                 });
    if (bRead)
        entries.insert(entries.end(), read.begin(), read.end());
    return bRead;
}

} // namespace tavrel
