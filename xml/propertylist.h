// XML property lists ("<plist>" around one root object) as plain readers see them: the elements of a
// root array, or the entries of a root dictionary, each element as its name ("string", "integer",
// "dict"...) and its text. A nested container is an element like any other; its contents are not
// read. External entities and DTDs are never loaded.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/ustring.h"

namespace tavrel
{

struct PropertyListElement
{
    ustring type;
    ustring text;
};

// False when the bytes are no property list whose root object is an array.
bool ReadPropertyListArray(const unsigned char* bytes, size_t size,
                           std::vector<PropertyListElement>& elements);

// False when the bytes are no property list whose root object is a dictionary, or the dictionary is
// not made of pairs of a "key" element and a value element. The entries come in the file's order,
// repeated keys included.
bool ReadPropertyListDictionary(const unsigned char* bytes, size_t size,
                                std::vector<std::pair<ustring, PropertyListElement>>& entries);

} // namespace tavrel
