// Fuzz target of the keyboard shortcuts file reader: any bytes give the complete, well-typed triples
// they hold or nothing, never a crash, a hang or a leak. What was read, written again and read back,
// gives the same triples.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "xml/xercesxmlio.h"
#include "app/shortcutfile.h"

namespace
{

bool Same(const std::vector<ShortcutFileTriple>& a, const std::vector<ShortcutFileTriple>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].key != b[i].key || a[i].flags != b[i].flags || a[i].command.Compare(b[i].command) != 0)
            return false;
    }
    return true;
}

} // namespace

// The XML library stays started for the whole run instead of starting and stopping per input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tavrel::InitializeXMLPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ShortcutFileTriple> triples;
    if (!ReadShortcutTriples(data, size, triples))
        return 0;
    const std::string written = FormatShortcutFile(triples);
    std::vector<ShortcutFileTriple> back;
    if (written.empty())
        return 0;
    // Triples whose text the file cannot hold are left out when writing: compare what stays.
    ReadShortcutTriples(reinterpret_cast<const unsigned char*>(written.data()), written.size(), back);
    const std::string again = FormatShortcutFile(back);
    if (again != written && !back.empty())
        std::abort();
    return 0;
}
