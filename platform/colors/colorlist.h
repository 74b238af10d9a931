// Named colour lists: an ordered set of colours under unique keys, as the colour panel's pickers show
// them. The platform keeps two lists of its own, "System" (colours the platform draws with; never
// offered to the user) and "Basic" (a small palette); neither is editable. Every change of a list's
// content posts "NSColorListDidChangeNotification" with the list (a ColorList*) as object on the
// default centre, and the shared list under "list" in its user info when the list is shared.
//
// The questions and operations below the platform's own ones (order of lists, what may be changed,
// purging) have the behaviour every list shares; the application's lists refine them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/colors/colors.h"

namespace platform
{

class ColorList;
using ColorListRef = std::shared_ptr<ColorList>;

class ColorList : public std::enable_shared_from_this<ColorList>
{
public:
    // initWithName: an empty list, editable.
    explicit ColorList(std::string name);
    virtual ~ColorList();
    ColorList(const ColorList&) = delete;
    ColorList& operator=(const ColorList&) = delete;

    const std::string& name() const { return m_name; }

    // ---- the platform's lists: "Basic", then "System" (made once, shared)
    static std::vector<ColorListRef> availableColorLists();
    // One of them by name; null when none is so named.
    static ColorListRef colorListNamed(const std::string& name);

    // ---- content, in key order
    virtual std::vector<std::string> allKeys();
    // Null when the key is not in the list.
    virtual ColorRef colorWithKey(const std::string& key);
    // Replaces the colour of a key in place, or appends the key.
    virtual void setColor(const ColorRef& color, const std::string& key);
    // Puts the colour under the key at the index (clamped to the end); a key already in the list
    // moves there. A null colour is not inserted.
    virtual void insertColor(const ColorRef& color, const std::string& key, size_t index);
    // Nothing when the key is not in the list.
    virtual void removeColorWithKey(const std::string& key);
    // The platform lists cannot be changed: the operations above leave them as they are.
    virtual bool isEditable() const { return m_bEditable; }

    // Lists that keep their colours somewhere write them there ("" : their own place). A plain list
    // has no file of its own: it answers false and nothing is written.
    virtual bool writeToFile(const std::string& path) { return false; }

    // ---- order of lists: the names compared ignoring case (<0, 0, >0)
    virtual int compare(const ColorList& other) const;

    // ---- what may be changed
    virtual bool canAddColor() { return isEditable(); }
    virtual bool canRemoveColor(const ColorRef& color) { return color != nullptr && isEditable(); }
    virtual bool canEditColor(const ColorRef& color) { return color != nullptr && isEditable(); }
    virtual bool isColorUsed(const ColorRef& color) { return false; }
    virtual bool updateColorNamed(const ColorRef& color, const std::string& name) { return false; }
    // The colour under the old key goes under the new key at the same index; false when the list is
    // not editable or has no such key.
    virtual bool renameColorFrom(const std::string& oldKey, const std::string& newKey);
    virtual bool canRemoveList() { return isEditable(); }

    // ---- purging
    virtual bool canPurgeUnused() { return false; }
    virtual void purgeUnused() {}
    virtual void deleteColorWithKey(const std::string& key) { removeColorWithKey(key); }

protected:
    // Posts the change notification with this list.
    void postChange();
    // Subclasses that fill their content without announcing it append here directly.
    std::vector<std::string> m_keys;
    std::vector<ColorRef> m_colors;
    std::string m_name;
    bool m_bEditable = true;

private:
    long indexOfKey(const std::string& key) const;
};

} // namespace platform

using NSColorList = platform::ColorList;
