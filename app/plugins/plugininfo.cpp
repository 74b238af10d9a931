/*
 * Turns the raw bytes of an information list into a library name and a function name, or into
 * nothing. The checks run from cheap to strict: size, parsing, one string per wanted key, then the
 * form of both names.
 */
#include "app/plugins/plugininfo.h"

#include <utility>
#include <vector>

#include "xml/propertylist.h"

namespace
{

// A file of the bundle itself: no way out of it and no way down into other folders.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool IsIdentifier(const std::string& name)
{
    // A leading digit is refused, as in C: "3dExport" fails, "export3d" passes. Bytes above 127
    // fail in the loop below.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

} // namespace

std::optional<PluginInfo> ReadPluginInfo(const unsigned char* bytes, size_t size)
{
    if (size > kMaxPluginInfoSize)
        return std::nullopt;
    std::vector<std::pair<ustring, tavrel::PropertyListElement>> entries;
    if (!tavrel::ReadPropertyListDictionary(bytes, size, entries))
        return std::nullopt;
    std::optional<std::string> executable;
    std::optional<std::string> principalClass;
    for (const auto& [key, value] : entries)
    {
        // The variable this key fills, null for other keys. Those are skipped before the checks
        // below, so they may repeat or hold other types.
        std::optional<std::string>* slot = key == "Executable"       ? &executable
                                           : key == "PrincipalClass" ? &principalClass
                                                                     : nullptr;
        if (slot == nullptr)
            continue;
        // Two answers to one question: neither is taken.
        if (slot->has_value() || value.type != "string")
            return std::nullopt;
        *slot = value.text.utf8();
    }
    if (!executable || !principalClass || !IsPlainFileName(*executable) || !IsIdentifier(*principalClass))
        return std::nullopt;
    return PluginInfo{*executable, *principalClass};
}
