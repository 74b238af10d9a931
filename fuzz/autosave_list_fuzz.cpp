// Fuzz target of the autosave list as the user defaults hand it back: any text must split into
// entries that join to the same text, every entry must be found whole at or after the first equal
// one, and removing an entry must leave it out of the list, never with a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/document/autosavelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The list as 16-bit units, as the defaults return it; at most 64 KiB.
    if (size > 65536)
        return 0;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    autosave_list::Entries entries = autosave_list::Split(text);
    if (autosave_list::Join(entries) != text)
        __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int found = autosave_list::Find(entries, entries[i]);
        if (!entries[i].empty() && (found < 0 || found > static_cast<int>(i) || entries[found] != entries[i]))
            __builtin_trap();
        const int prefixed = autosave_list::FindPrefix(entries, entries[i]);
        if (!entries[i].empty() && (prefixed < 0 || prefixed > static_cast<int>(i)))
            __builtin_trap();
    }
    if (!entries.empty())
    {
        const size_t index = text.size() % entries.size();
        const std::u16string removed = entries[index];
        const size_t count = entries.size();
        autosave_list::Remove(entries, static_cast<int>(index));
        if (entries.size() + 1 < count || entries.size() > count)
            __builtin_trap();
        size_t remaining = 0;
        for (const std::u16string& entry : entries)
            remaining += entry == removed ? 1 : 0;
        size_t before = 0;
        for (const std::u16string& entry : autosave_list::Split(text))
            before += entry == removed ? 1 : 0;
        if (!removed.empty() && remaining + 1 != before)
            __builtin_trap();
    }
    return 0;
}
