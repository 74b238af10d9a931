// Fuzz target of the autosave list as the user defaults hand it back: any text must split into
// entries that join to the same text, every entry must be found by its path at or after the first one
// naming it, an entry's parts (its run, its model, the stamps of its writes) must read back from the
// entry written of them, and removing an entry must leave it out of the list; the same input as the
// bytes of a stored list (the settings, the file beside the autosaves) must come back byte for byte
// from the entries read of it. Never a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/pathtext.h"
#include "tools/document/autosavelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The list as 16-bit units, as the defaults return it; at most 64 KiB.
    if (size > 65536)
        return 0;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    // The bytes as a stored list holds them: every path keeps its bytes, a name that is not UTF-8 too.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const autosave_list::Entries stored = autosave_list::Split(platform::pathStringFromBytes(bytes).units());
    if (platform::pathBytesFromUnits(autosave_list::Join(stored)) != bytes)
        __builtin_trap();
    for (const std::u16string& entry : stored)
    {
        const autosave_list::Record record = autosave_list::ParseEntry(entry);
        if (autosave_list::ParseEntry(autosave_list::FormatEntry(record)) != record)
            __builtin_trap();
    }

    autosave_list::Entries entries = autosave_list::Split(text);
    if (autosave_list::Join(entries) != text)
        __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const autosave_list::Record record = autosave_list::ParseEntry(entries[i]);
        if (autosave_list::ParseEntry(autosave_list::FormatEntry(record)) != record)
            __builtin_trap();
        const int found = autosave_list::Find(entries, record.path);
        if (!record.path.empty() &&
            (found < 0 || found > static_cast<int>(i) ||
             autosave_list::ParseEntry(entries[static_cast<size_t>(found)]).path != record.path))
            __builtin_trap();
        const int prefixed = autosave_list::FindPrefix(entries, record.path);
        if (!record.path.empty() && (prefixed < 0 || prefixed > static_cast<int>(i)))
            __builtin_trap();
    }
    if (!entries.empty())
    {
        const size_t index = text.size() % entries.size();
        const std::u16string removed = autosave_list::ParseEntry(entries[index]).path;
        const size_t count = entries.size();
        autosave_list::Remove(entries, static_cast<int>(index));
        if (entries.size() + 1 < count || entries.size() > count)
            __builtin_trap();
        size_t remaining = 0;
        for (const std::u16string& entry : entries)
            remaining += autosave_list::ParseEntry(entry).path == removed ? 1 : 0;
        size_t before = 0;
        for (const std::u16string& entry : autosave_list::Split(text))
            before += autosave_list::ParseEntry(entry).path == removed ? 1 : 0;
        if (!removed.empty() && remaining + 1 != before)
            __builtin_trap();
    }
    return 0;
}
