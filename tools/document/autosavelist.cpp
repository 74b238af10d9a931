#include "tools/document/autosavelist.h"

#include "foundation/CString.h"
#include "foundation/profile.h"

namespace autosave_list
{

Entries Split(const std::u16string& text)
{
    Entries entries;
    if (text.empty())
        return entries;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
        {
            entries.push_back(text.substr(start));
            return entries;
        }
        entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::u16string Join(const Entries& entries)
{
    std::u16string text;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            text += u';';
        text += entries[i];
    }
    return text;
}

int Find(const Entries& entries, const std::u16string& path)
{
    if (path.empty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == path)
            return static_cast<int>(i);
    return -1;
}

int FindPrefix(const Entries& entries, const std::u16string& prefix)
{
    if (prefix.empty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

void Remove(Entries& entries, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return;
    if (index > 0)
        entries.erase(entries.begin() + index);
    else if (entries.size() > 1)
        entries[0].clear();
    else
        entries.clear();
}

Entries Read()
{
    const CString stored = GetProfileString(u"AutoSave", u"AutoSaveFile", u"");
    return Split(std::u16string(static_cast<LPCTSTR>(stored)));
}

void Write(const Entries& entries)
{
    WriteProfileString(u"AutoSave", u"AutoSaveFile", Join(entries).c_str());
}

} // namespace autosave_list
