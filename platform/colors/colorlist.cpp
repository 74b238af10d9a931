/*
 * Stores an ordered list of colours as two parallel vectors, one of keys and one of colours, where
 * the same index names the same entry. Lookups turn a key into an index, and the changing
 * operations check that the list is editable, alter both vectors together and then post the
 * change. The platform's own lists go through the same setters while they are being filled and are
 * closed to changes afterwards.
 */
#include "platform/colors/colorlist.h"

#include <algorithm>
#include <any>

#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/string.h"

namespace platform
{

namespace
{

struct NamedComponents
{
    const char* name;
    double red;
    double green;
    double blue;
};

// The small palette offered to the user.
const NamedComponents kBasicColors[] = {
    {"Black", 0.0, 0.0, 0.0},  {"Blue", 0.0, 0.0, 1.0},   {"Brown", 0.6, 0.4, 0.2},
    {"Cyan", 0.0, 1.0, 1.0},   {"Green", 0.0, 1.0, 0.0},  {"Magenta", 1.0, 0.0, 1.0},
    {"Orange", 1.0, 0.5, 0.0}, {"Purple", 0.5, 0.0, 0.5}, {"Red", 1.0, 0.0, 0.0},
    {"Yellow", 1.0, 1.0, 0.0}, {"White", 1.0, 1.0, 1.0},  {"Gray", 0.5, 0.5, 0.5},
};

// The colours the platform draws its controls with.
const NamedComponents kSystemColors[] = {
    {"controlColor", 0.91, 0.91, 0.91},
    {"controlTextColor", 0.0, 0.0, 0.0},
    {"selectedControlColor", 0.71, 0.84, 1.0},
    {"textBackgroundColor", 1.0, 1.0, 1.0},
    {"textColor", 0.0, 0.0, 0.0},
    {"windowBackgroundColor", 0.91, 0.91, 0.91},
};

// A list of the platform's: filled once, then closed to changes.
template <size_t N> ColorListRef MakePlatformList(const char* name, const NamedComponents (&colors)[N])
{
    auto list = std::make_shared<ColorList>(name);
    // The list is still editable here, which setColor needs; on a closed list these calls would do
    // nothing.
    for (const NamedComponents& c : colors)
        list->setColor(Color::colorWithCatalogName(name, c.name, c.red, c.green, c.blue, 1.0), c.name);
    return list;
}

class PlatformLists
{
public:
    PlatformLists()
    {
        m_lists.push_back(MakePlatformList("Basic", kBasicColors));
        m_lists.push_back(MakePlatformList("System", kSystemColors));
    }
    std::vector<ColorListRef> m_lists;
};

} // namespace

ColorList::ColorList(std::string name) : m_name(std::move(name)) {}

ColorList::~ColorList() = default;

std::vector<ColorListRef> ColorList::availableColorLists()
{
    // The lists are built on the first call and not destroyed, so they stay usable while other
    // static objects are torn down.
    static const PlatformLists* s_lists = []
    {
        auto* lists = new PlatformLists;
        // Closing comes after the filling and inside a ColorList member, since the flag is
        // protected.
        for (const ColorListRef& list : lists->m_lists)
            list->m_bEditable = false;
        return lists;
    }();
    // The caller gets its own vector, but the pointers in it lead to the same shared lists.
    return s_lists->m_lists;
}

ColorListRef ColorList::colorListNamed(const std::string& name)
{
    for (const ColorListRef& list : availableColorLists())
        if (list->name() == name)
            return list;
    return nullptr;
}

long ColorList::indexOfKey(const std::string& key) const
{
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : static_cast<long>(it - m_keys.begin());
}

std::vector<std::string> ColorList::allKeys()
{
    return m_keys;
}

ColorRef ColorList::colorWithKey(const std::string& key)
{
    const long index = indexOfKey(key);
    return index < 0 ? nullptr : m_colors[static_cast<size_t>(index)];
}

void ColorList::setColor(const ColorRef& color, const std::string& key)
{
    if (!isEditable() || color == nullptr)
        return;
    const long index = indexOfKey(key);
    // A new key is appended to both vectors, which must stay equal in length; a known key keeps
    // its position and only its colour changes.
    if (index < 0)
    {
        m_keys.push_back(key);
        m_colors.push_back(color);
    }
    else
        m_colors[static_cast<size_t>(index)] = color;
    postChange();
}

void ColorList::insertColor(const ColorRef& color, const std::string& key, size_t index)
{
    if (!isEditable() || color == nullptr)
        return;
    const long old = indexOfKey(key);
    if (old >= 0)
    {
        m_keys.erase(m_keys.begin() + old);
        m_colors.erase(m_colors.begin() + old);
    }
    // The index counts positions after the old entry has gone. With keys A, B, C, inserting A at 2
    // first leaves B, C and then gives B, C, A; an index of 9 would be clamped to 2 with the same
    // result.
    index = std::min(index, m_keys.size());
    m_keys.insert(m_keys.begin() + static_cast<long>(index), key);
    m_colors.insert(m_colors.begin() + static_cast<long>(index), color);
    postChange();
}

void ColorList::removeColorWithKey(const std::string& key)
{
    const long index = indexOfKey(key);
    if (!isEditable() || index < 0)
        return;
    m_keys.erase(m_keys.begin() + index);
    m_colors.erase(m_colors.begin() + index);
    postChange();
}

int ColorList::compare(const ColorList& other) const
{
    return String::fromUTF8(m_name).caseInsensitiveCompare(String::fromUTF8(other.m_name));
}

bool ColorList::renameColorFrom(const std::string& oldKey, const std::string& newKey)
{
    if (!isEditable())
        return false;
    const std::vector<std::string> keys = allKeys();
    const auto it = std::find(keys.begin(), keys.end(), oldKey);
    if (it == keys.end())
        return false;
    const size_t index = static_cast<size_t>(it - keys.begin());
    // The colour is fetched before its key is removed, as it could not be looked up afterwards.
    const ColorRef color = colorWithKey(oldKey);
    removeColorWithKey(oldKey);
    // A new key already in the list is replaced by the renamed entry. With A, B, C, renaming C to
    // A removes C, then the old A, and clamps index 2 to 1, leaving B, A. In a plain list the
    // removal and the insertion each post a change.
    insertColor(color, newKey, index);
    return true;
}

void ColorList::postChange()
{
    // Observers that keep lists by reference find the shared list beside the sender.
    std::map<std::string, std::any> info;
    // The lock gives null when no shared_ptr owns the list, for instance one on the stack; the
    // notification then goes out without the "list" entry.
    if (ColorListRef self = std::const_pointer_cast<ColorList>(weak_from_this().lock()))
        info["list"] = self;
    NotificationCenter::defaultCenter().postNotificationName(
        notification::kColorListDidChange, static_cast<const ColorList*>(this), std::move(info));
}

} // namespace platform
