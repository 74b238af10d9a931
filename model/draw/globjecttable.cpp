/*
 * Looks up, stores and deletes GL objects under an owner's address, a slot and a GL context. The
 * methods that work in the current context first delete what waits for it, then go through Find,
 * Erase and Keep under the mutex. A released or replaced object passes through Let, which deletes
 * it, forgets it or files it under its context in the waiting map; OnContextEnd empties both maps
 * for a context that ends. Entries hold raw pointers, so erasing one frees nothing: its cache or
 * image must be deleted or handed over as well.
 */
#include "model/draw/globjecttable.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "model/draw/glimage.h"
#include "model/draw/gltextcache.h"
#include "model/text/font.h"
#include "platform/gl/glcontext.h"

CGLObjectTable& CGLObjectTable::Get()
{
    // Never destroyed: model objects that outlive static destruction still let go of their entries.
    static CGLObjectTable* pTable = []
    {
        // Registered inside the initializer of the static pointer, so it happens once and before
        // anything can be kept.
        platform::gl::addContextEndHandler(&CGLObjectTable::OnContextEnd);
        return new CGLObjectTable;
    }();
    return *pTable;
}

unsigned CGLObjectTable::GetName(const void* pOwner, Slot slot)
{
    return GetName(pOwner, slot, 0);
}

void CGLObjectTable::KeepName(const void* pOwner, Slot slot, unsigned name)
{
    // Name 0 becomes an empty list, which Entry::IsNone counts as nothing, so keeping 0 drops the
    // name held so far.
    KeepNames(pOwner, slot, name != 0 ? std::vector<unsigned>{name} : std::vector<unsigned>());
}

size_t CGLObjectTable::GetNameCount(const void* pOwner, Slot slot)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    const Entry* pEntry = Find(pOwner, slot, current);
    return pEntry != nullptr ? pEntry->names.size() : 0;
}

unsigned CGLObjectTable::GetName(const void* pOwner, Slot slot, size_t index)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    const Entry* pEntry = Find(pOwner, slot, current);
    return pEntry != nullptr && index < pEntry->names.size() ? pEntry->names[index] : 0;
}

void CGLObjectTable::KeepNames(const void* pOwner, Slot slot, std::vector<unsigned> names)
{
    Keep(pOwner, Entry{platform::gl::currentContext(), slot, std::move(names), nullptr, nullptr});
}

CGLImageBase* CGLObjectTable::GetImage(const void* pOwner)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    const Entry* pEntry = Find(pOwner, kImage, current);
    return pEntry != nullptr ? pEntry->pImage : nullptr;
}

void CGLObjectTable::KeepImage(const void* pOwner, CGLImageBase* pImage)
{
    Keep(pOwner, Entry{platform::gl::currentContext(), kImage, {}, nullptr, pImage});
}

IGLTextCache* CGLObjectTable::GetTextCache(const void* pOwner)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    const Entry* pEntry = Find(pOwner, kTextCache, current);
    return pEntry != nullptr ? pEntry->pCache : nullptr;
}

IGLTextCache* CGLObjectTable::GetTextCache(const void* pOwner, const CKvFont& font)
{
    IGLTextCache* pCache = GetTextCache(pOwner);
    if (pCache != nullptr && pCache->GetKind() == font.GetTextCacheKind())
        return pCache;
    // The cache leaves the table before the font gets it; otherwise the table would still hold the
    // pointer, and KeepTextCache would delete a cache already handed over. No lock is held here,
    // because each of these calls locks the mutex itself and one thread cannot lock a std::mutex
    // twice.
    pCache = font.GetTextCache(TakeTextCache(pOwner));
    KeepTextCache(pOwner, pCache);
    return pCache;
}

IGLTextCache* CGLObjectTable::TakeTextCache(const void* pOwner)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    const Entry* pEntry = Find(pOwner, kTextCache, current);
    IGLTextCache* pCache = pEntry != nullptr ? pEntry->pCache : nullptr;
    // Only the entry goes: the cache keeps its GL objects, and the caller must delete it or give
    // it back through KeepTextCache.
    Erase(pOwner, [&](const Entry& entry) { return entry.slot == kTextCache && entry.context == current; });
    return pCache;
}

void CGLObjectTable::KeepTextCache(const void* pOwner, IGLTextCache* pCache)
{
    Keep(pOwner, Entry{platform::gl::currentContext(), kTextCache, {}, pCache, nullptr});
}

void CGLObjectTable::ClearTextCaches(const void* pOwner)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    if (Entry* pEntry = Find(pOwner, kTextCache, current))
        pEntry->pCache->Clear();
    Erase(pOwner,
          [&](const Entry& entry)
          {
              if (entry.slot != kTextCache || entry.context == current)
                  return false;
              Let(entry, current);
              return true;
          });
}

void CGLObjectTable::Release(const void* pOwner, Slot slot)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    Erase(pOwner,
          [&](const Entry& entry)
          {
              if (entry.slot != slot)
                  return false;
              Let(entry, current);
              return true;
          });
}

// Owners are known by address alone. Entries left behind by an owner that has ended would be found
// by a new object at the same address as its own.
void CGLObjectTable::ReleaseAll(const void* pOwner)
{
    void* current = platform::gl::currentContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(current);
    Erase(pOwner,
          [&](const Entry& entry)
          {
              Let(entry, current);
              return true;
          });
}

void CGLObjectTable::Forget(const void* pOwner, Slot slot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase(pOwner,
          [&](const Entry& entry)
          {
              if (entry.slot != slot)
                  return false;
              // Passing false means no GL call: names are just dropped, while a cache or image
              // object is still destroyed after its Forget.
              Delete(entry, false);
              return true;
          });
}

size_t CGLObjectTable::GetKeptCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Entries are counted, not names: an owner with four textures in one kTextures entry adds 1.
    size_t count = 0;
    for (const auto& owner : m_entries)
        count += owner.second.size();
    return count;
}

size_t CGLObjectTable::GetWaitingCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitingCount;
}

void CGLObjectTable::OnContextEnd(void* context)
{
    CGLObjectTable& table = Get();
    std::lock_guard<std::mutex> lock(table.m_mutex);
    for (auto owner = table.m_entries.begin(); owner != table.m_entries.end();)
    {
        std::vector<Entry>& entries = owner->second;
        const auto gone = [context](const Entry& entry) { return entry.context == context; };
        // The owned objects go before remove_if runs, as it moves entries about and leaves the
        // tail unspecified, so its pointers could not be relied on afterwards.
        for (const Entry& entry : entries)
            if (gone(entry))
                Delete(entry, false);
        entries.erase(std::remove_if(entries.begin(), entries.end(), gone), entries.end());
        // An owner with nothing left is removed too. erase returns the next position, since the
        // iterator to the removed element is no longer valid.
        owner = entries.empty() ? table.m_entries.erase(owner) : std::next(owner);
    }
    auto waiting = table.m_waiting.find(context);
    if (waiting == table.m_waiting.end())
        return;
    for (const Entry& entry : waiting->second)
        Delete(entry, false);
    table.m_waitingCount -= waiting->second.size();
    table.m_waiting.erase(waiting);
}

void CGLObjectTable::DeleteWaiting(void* current)
{
    // Let files nothing under a null context, so without a current one there is nothing to look
    // for.
    if (m_waitingCount == 0 || current == nullptr)
        return;
    auto waiting = m_waiting.find(current);
    if (waiting == m_waiting.end())
        return;
    for (const Entry& entry : waiting->second)
        Delete(entry, true);
    m_waitingCount -= waiting->second.size();
    m_waiting.erase(waiting);
}

template <typename Predicate> void CGLObjectTable::Erase(const void* pOwner, Predicate erases)
{
    auto found = m_entries.find(pOwner);
    if (found == m_entries.end())
        return;
    std::vector<Entry>& entries = found->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(), erases), entries.end());
    if (entries.empty())
        m_entries.erase(found);
}

CGLObjectTable::Entry* CGLObjectTable::Find(const void* pOwner, Slot slot, void* context)
{
    auto found = m_entries.find(pOwner);
    if (found == m_entries.end())
        return nullptr;
    for (Entry& entry : found->second)
        if (entry.slot == slot && entry.context == context)
            return &entry;
    return nullptr;
}

void CGLObjectTable::Let(const Entry& entry, void* current)
{
    if (entry.context == current || entry.context == nullptr)
    {
        Delete(entry, entry.context != nullptr);
        return;
    }
    m_waiting[entry.context].push_back(entry);
    ++m_waitingCount;
}

void CGLObjectTable::Keep(const void* pOwner, Entry kept)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteWaiting(kept.context);
    if (Entry* pEntry = Find(pOwner, kept.slot, kept.context))
    {
        // Keeping the same object again must change nothing: Let would delete it, and the table
        // would then hold a deleted name or pointer.
        if (pEntry->names == kept.names && pEntry->pCache == kept.pCache && pEntry->pImage == kept.pImage)
            return;
        Let(*pEntry, kept.context);
        if (!kept.IsNone())
        {
            *pEntry = std::move(kept);
            return;
        }
        // Let has already dealt with the old object and nothing replaces it, so its entry must go
        // too, or Find would still hand it out.
        Erase(pOwner,
              [&](const Entry& entry) { return entry.slot == kept.slot && entry.context == kept.context; });
        return;
    }
    if (!kept.IsNone())
        m_entries[pOwner].push_back(std::move(kept));
}

void CGLObjectTable::Delete(const Entry& entry, bool bContextCurrent)
{
    if (entry.pCache != nullptr)
    {
        // Without the context, Forget must come before delete, because a destructor may clear as
        // well: CGLFontOutlineCacheBase::Forget zeroes its display list, so the Clear in its
        // destructor makes no GL call. The mutex is held here, so neither call may come back into
        // the table.
        if (bContextCurrent)
            entry.pCache->Clear();
        else
            entry.pCache->Forget();
        delete entry.pCache;
        return;
    }
    if (entry.pImage != nullptr)
    {
        if (bContextCurrent)
            entry.pImage->Unload();
        else
            entry.pImage->Forget();
        delete entry.pImage;
        return;
    }
    if (entry.names.empty() || !bContextCurrent || entry.slot == kClipPlane)
        return;
    if (entry.slot == kTexture || entry.slot == kTextures)
    {
        glDeleteTextures(static_cast<GLsizei>(entry.names.size()), entry.names.data());
        return;
    }
    // The names of an entry need not be consecutive, and glDeleteLists takes a range, so each list
    // is deleted on its own.
    for (GLuint name : entry.names)
        glDeleteLists(name, 1);
}
