// CKeptBeside: what the drawing layer makes for a model object that is no GL object - a picture
// prepared for its textures, the cut of a section plane - kept beside its owner rather than in it, so
// that the core holds no drawing state. One object for each owner, good in every GL context (GL
// objects go to CGLObjectTable, which keeps them per context). Made once and never destroyed:
// owners that outlive static destruction still let go of theirs.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

template <typename Owner, typename T> class CKeptBeside
{
public:
    // The owner's object; null when there is none.
    T* Find(const Owner* pOwner)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_kept.find(pOwner);
        return found != m_kept.end() ? found->second.get() : nullptr;
    }
    // Keeps the object for the owner in place of one kept before, which goes; the object kept.
    T* Keep(const Owner* pOwner, std::unique_ptr<T> object)
    {
        std::unique_ptr<T> gone;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<T>& kept = m_kept[pOwner];
        gone = std::move(kept);
        kept = std::move(object);
        return kept.get();
    }
    // Deletes what the owner keeps, if anything.
    void Release(const Owner* pOwner)
    {
        std::unique_ptr<T> gone;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_kept.find(pOwner);
        if (found == m_kept.end())
            return;
        gone = std::move(found->second);
        m_kept.erase(found);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<const Owner*, std::unique_ptr<T>> m_kept;
};
