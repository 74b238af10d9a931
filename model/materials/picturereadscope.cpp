/*
 * Keeps a per-thread stack of reading scopes that count the decoded bytes and decoding work of
 * pictures. A bitmap notes why it failed, its holder takes that reason and records a dropped
 * picture under a name, and both lists live in the innermost scope. The finished list can be
 * stored per model in a process-wide map guarded by a mutex, where it outlasts the scope.
 */
#include "model/materials/picturereadscope.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
constexpr uint64_t kDefaultModelBudget = 256ull << 20;
constexpr uint64_t kWorkPerBudgetByte = 8;

thread_local CPictureReadScope* t_pInnermostPictures = nullptr;
uint64_t s_modelBudget = kDefaultModelBudget;

// Kept beside the models rather than in them: a few models at most, each with a short list.
struct CDroppedLists
{
    // Guards the map, which is shared between threads, unlike the scope stack. Keys are model
    // addresses, so an entry left behind by a dead model would show up for a new one at the same
    // address.
    std::mutex mutex;
    std::map<const CKorvantaModel*, std::vector<CDroppedPicture>> lists;
};

CDroppedLists& DroppedLists()
{
    // Allocated once and not destroyed, so it can still be used while other static objects are
    // torn down at exit.
    static auto* pLists = new CDroppedLists;
    return *pLists;
}
} // namespace

CString CDroppedPicture::Describe() const
{
    CString text;
    const CString holder = m_holder == kTexture ? CString(u"texture") : CString(u"screen image");
    const CString name = m_name.IsEmpty() ? CString(u"(no name)") : m_name;
    if (m_reason == kOverBudget)
        text.Format(
            u"The picture of the %s \u201C%s\u201D was left out: the model\u2019s pictures would take "
            u"more than %d MB.",
            static_cast<LPCTSTR>(holder), static_cast<LPCTSTR>(name),
            static_cast<int>(CPictureReadScope::GetModelBudget() >> 20));
    else if (m_reason == kOverWork)
        text.Format(u"The picture of the %s \u201C%s\u201D was left out: it would take too long to decode.",
                    static_cast<LPCTSTR>(holder), static_cast<LPCTSTR>(name));
    else
        text.Format(u"The picture of the %s \u201C%s\u201D was left out: it could not be read.",
                    static_cast<LPCTSTR>(holder), static_cast<LPCTSTR>(name));
    return text;
}

// Saves the current top of the stack before the body replaces it. Scopes must end in reverse order
// on the thread that made them, or the destructor restores the wrong one.
CPictureReadScope::CPictureReadScope(uint64_t budget)
    : m_pOuter(t_pInnermostPictures), m_budget(budget), m_work(GetWorkFor(budget))
{
    t_pInnermostPictures = this;
}

CPictureReadScope::~CPictureReadScope()
{
    t_pInnermostPictures = m_pOuter;
}

CPictureReadScope* CPictureReadScope::Current()
{
    return t_pInnermostPictures;
}

bool CPictureReadScope::Take(uint64_t bytes)
{
    // Compares with the remainder because m_taken + bytes could overflow. With 60 of 100 taken, 40
    // fits and 41 is refused; m_taken thus stays within the budget and the subtraction cannot
    // wrap.
    if (bytes > m_budget - m_taken)
        return false;
    m_taken += bytes;
    return true;
}

void CPictureReadScope::Give(uint64_t bytes)
{
    // Stops at 0: giving back 50 when 30 are taken leaves 0 and not a huge unsigned number.
    m_taken -= bytes < m_taken ? bytes : m_taken;
}

void CPictureReadScope::TakeWork(uint64_t samples)
{
    // Adds up to the largest value and stays there instead of wrapping. It refuses nothing; the
    // limit shows through GetWorkLeft.
    m_workDone += std::min(samples, UINT64_MAX - m_workDone);
}

// Keeps at most one entry per bitmap: a later reason overwrites the earlier one, and 0 removes it.
void CPictureReadScope::NoteFailure(const CDib* pDib, int reason)
{
    if (t_pInnermostPictures == nullptr || pDib == nullptr)
        return;
    auto& failures = t_pInnermostPictures->m_failures;
    auto found =
        std::find_if(failures.begin(), failures.end(), [pDib](const auto& f) { return f.first == pDib; });
    if (reason == 0)
    {
        if (found != failures.end())
            failures.erase(found);
    }
    else if (found != failures.end())
        found->second = reason;
    else
        failures.emplace_back(pDib, reason);
}

int CPictureReadScope::TakeFailure(const CDib* pDib)
{
    if (t_pInnermostPictures == nullptr)
        return 0;
    auto& failures = t_pInnermostPictures->m_failures;
    auto found =
        std::find_if(failures.begin(), failures.end(), [pDib](const auto& f) { return f.first == pDib; });
    if (found == failures.end())
        return 0;
    const int reason = found->second;
    // Entries are keyed by address, so removing this one stops a later bitmap at the same address
    // from inheriting the reason.
    failures.erase(found);
    return reason;
}

const std::vector<CDroppedPicture>& CPictureReadScope::GetDroppedPictures(const CKorvantaModel* pModel)
{
    static const std::vector<CDroppedPicture> none;
    CDroppedLists& kept = DroppedLists();
    std::lock_guard<std::mutex> lock(kept.mutex);
    auto found = kept.lists.find(pModel);
    return found != kept.lists.end() ? found->second : none;
}

void CPictureReadScope::KeepDroppedPictures(const CKorvantaModel* pModel,
                                            std::vector<CDroppedPicture> dropped)
{
    CDroppedLists& kept = DroppedLists();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (dropped.empty())
        kept.lists.erase(pModel);
    else
        kept.lists[pModel] = std::move(dropped);
}

void CPictureReadScope::NoteDropped(CDroppedPicture::Holder holder, const CString& name, int reason)
{
    if (t_pInnermostPictures == nullptr)
        return;
    CDroppedPicture dropped;
    dropped.m_holder = holder;
    dropped.m_name = name;
    // A value other than the two limits, 0 included, is recorded as undecodable.
    dropped.m_reason = reason == CDroppedPicture::kOverBudget || reason == CDroppedPicture::kOverWork
                           ? static_cast<CDroppedPicture::Reason>(reason)
                           : CDroppedPicture::kUndecodable;
    t_pInnermostPictures->m_dropped.push_back(dropped);
}

uint64_t CPictureReadScope::GetModelBudget()
{
    return s_modelBudget;
}

void CPictureReadScope::SetModelBudget(uint64_t bytes)
{
    s_modelBudget = bytes;
}

uint64_t CPictureReadScope::GetWorkFor(uint64_t budget)
{
    // Checks by division because the product could overflow. The default budget of 268435456 bytes
    // allows 2147483648 samples.
    return budget > UINT64_MAX / kWorkPerBudgetByte ? UINT64_MAX : budget * kWorkPerBudgetByte;
}
