// CGLObjectTable: the GL objects the drawing layer makes for model objects - a texture's GL texture,
// the shadow settings' display lists, the text cache of a text or a dimension, a screen image's
// texture, the stroke textures of edge settings, a background image's tiles, the clip plane a
// section plane holds - kept beside them, not in them, so that the core holds no GL state. An object
// is kept under its owner, what it is for and the GL context it was made in: each context asks only
// for its own, as a name of one context means nothing, or something else, in another. Released
// objects of the current context go at once; those of another context when that context is current
// again, or with the context when it is destroyed.
#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

class CGLImageBase;
class CKvFont;
class IGLTextCache;

class CGLObjectTable
{
public:
    // What an owner keeps: one object (or one set of names) each, per context.
    enum Slot
    {
        kTexture,      // a GL texture name
        kModelList,    // a display list
        kShadowList,   // a display list
        kTextCache,    // an IGLTextCache, owned by the table
        kContentsList, // a display list
        kTextures,     // several GL texture names, made together
        kImage,        // a CGLImageBase, owned by the table
        kClipPlane     // a GL user clip plane in use: a state, not an object, so nothing is deleted
    };

    // The table of the program; it lives to the end of the process.
    static CGLObjectTable& Get();

    // The name the owner keeps in the slot in the current context; 0 when there is none.
    unsigned GetName(const void* pOwner, Slot slot);
    // Keeps a name made in the current context (0 keeps none); one kept before in the slot goes.
    void KeepName(const void* pOwner, Slot slot, unsigned name);
    // Of names made together: how many the owner keeps in the slot in the current context, and the
    // one at the index (0 past the end).
    size_t GetNameCount(const void* pOwner, Slot slot);
    unsigned GetName(const void* pOwner, Slot slot, size_t index);
    // Keeps names made together in the current context (none keeps none); those kept before go.
    void KeepNames(const void* pOwner, Slot slot, std::vector<unsigned> names);
    // The owner's GL image in the current context; null when there is none.
    CGLImageBase* GetImage(const void* pOwner);
    // Keeps an image for the current context (null keeps none); one kept before goes.
    void KeepImage(const void* pOwner, CGLImageBase* pImage);
    // The owner's text cache in the current context; null when there is none.
    IGLTextCache* GetTextCache(const void* pOwner);
    // The same, of the font's kind: one of another kind goes for a new one (CKvFont::GetTextCache).
    IGLTextCache* GetTextCache(const void* pOwner, const CKvFont& font);
    // The cache out of the table, the caller's from now on; null when there is none.
    IGLTextCache* TakeTextCache(const void* pOwner);
    // Keeps a cache for the current context (null keeps none); one kept before goes.
    void KeepTextCache(const void* pOwner, IGLTextCache* pCache);
    // Empties the owner's text caches of their GL objects: that of the current context stays to be
    // built again, those of other contexts go.
    void ClearTextCaches(const void* pOwner);

    // Lets go of what the owner keeps in the slot, or in every slot, in every context.
    void Release(const void* pOwner, Slot slot);
    void ReleaseAll(const void* pOwner);
    // Takes what the owner keeps in the slot out of the table without deleting it: its GL objects
    // stay until their context goes.
    void Forget(const void* pOwner, Slot slot);

    // How many objects are kept, and how many wait for their context to be current to be deleted.
    size_t GetKeptCount();
    size_t GetWaitingCount();

private:
    struct Entry
    {
        void* context;
        Slot slot;
        std::vector<unsigned> names;
        IGLTextCache* pCache;
        CGLImageBase* pImage;
        bool IsNone() const { return names.empty() && pCache == nullptr && pImage == nullptr; }
    };
    CGLObjectTable() = default;
    static void OnContextEnd(void* context);
    // The rest is called with the lock held. The current context's waiting objects are deleted first
    // by every call that works in it.
    void DeleteWaiting(void* current);
    Entry* Find(const void* pOwner, Slot slot, void* context);
    // Takes the owner's entries that the predicate answers true for out of the table.
    template <typename Predicate> void Erase(const void* pOwner, Predicate erases);
    // The kept object in place of one kept before in its slot and context, which goes.
    void Keep(const void* pOwner, Entry kept);
    // Deletes the entry's object at once in the current context; forgets it when it was made without
    // a context; keeps it waiting for its context otherwise.
    void Let(const Entry& entry, void* current);
    // Deletes the object with its context current, or forgets it without a GL call.
    static void Delete(const Entry& entry, bool bContextCurrent);

    std::mutex m_mutex;
    std::unordered_map<const void*, std::vector<Entry>> m_entries;
    std::unordered_map<void*, std::vector<Entry>> m_waiting;
    size_t m_waitingCount = 0;
};
