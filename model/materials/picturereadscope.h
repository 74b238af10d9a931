// CPictureReadScope: while a model is read, its pictures share one budget of decoded bytes, which also
// holds what their decoders take while they work, and one allowance of decoding work. A picture that
// does not decode, or would take more than is left, is left out alone: its holder keeps no bitmap and
// names it here, and the model says which pictures it left out once it is read. Scopes live on the
// reading thread and nest; the innermost one takes the pictures.
#pragma once

#include "foundation/CString.h"

#include <cstdint>
#include <utility>
#include <vector>

class CDib;
class CKorvantaModel;

struct CDroppedPicture
{
    enum Reason
    {
        kUndecodable = 1,
        kOverBudget = 2,
        kOverWork = 3
    };
    enum Holder
    {
        kTexture,
        kScreenImage
    };
    Holder m_holder = kTexture;
    CString m_name;
    Reason m_reason = kUndecodable;

    // One line that names the picture and says why it was left out.
    CString Describe() const;
    bool operator==(const CDroppedPicture& other) const = default;
};

class CPictureReadScope
{
public:
    explicit CPictureReadScope(uint64_t budget = GetModelBudget());
    ~CPictureReadScope();
    CPictureReadScope(const CPictureReadScope&) = delete;
    CPictureReadScope& operator=(const CPictureReadScope&) = delete;

    // The innermost scope on this thread, or null: outside a model's read pictures have no budget.
    static CPictureReadScope* Current();

    // Takes the decoded bytes of a picture from what is left; false, taking nothing, when they do not
    // fit. Give moves bytes taken back.
    bool Take(uint64_t bytes);
    void Give(uint64_t bytes);
    uint64_t GetTaken() const { return m_taken; }
    uint64_t GetBudget() const { return m_budget; }
    uint64_t GetLeft() const { return m_budget - m_taken; }
    // Decoding work, in samples decoded (a sample again for every scan that visits it): done is done,
    // whether its picture was kept or not.
    void TakeWork(uint64_t samples);
    uint64_t GetWorkDone() const { return m_workDone; }
    uint64_t GetWorkLeft() const { return m_work - (m_workDone < m_work ? m_workDone : m_work); }

    // Why a bitmap decoded in the scope was left without its picture (a CDroppedPicture reason), noted
    // by the bitmap and taken by its holder once: 0 for a bitmap that stored none.
    static void NoteFailure(const CDib* pDib, int reason);
    static int TakeFailure(const CDib* pDib);
    // Called by the holder of a bitmap read without its picture.
    static void NoteDropped(CDroppedPicture::Holder holder, const CString& name, int reason);
    const std::vector<CDroppedPicture>& GetDropped() const { return m_dropped; }

    // The pictures the model's last read left out, in the order read; kept from the end of the read
    // until the next read or the model's end.
    static const std::vector<CDroppedPicture>& GetDroppedPictures(const CKorvantaModel* pModel);
    static void KeepDroppedPictures(const CKorvantaModel* pModel, std::vector<CDroppedPicture> dropped);

    // Decoded bytes all pictures of one model may take: 256 MB.
    static uint64_t GetModelBudget();
    static void SetModelBudget(uint64_t bytes);
    // The decoding work a budget allows: eight samples for each of its bytes, which every picture it
    // can hold, at the scans real encoders write, stays well within.
    static uint64_t GetWorkFor(uint64_t budget);

private:
    CPictureReadScope* m_pOuter;
    uint64_t m_budget;
    uint64_t m_taken = 0;
    uint64_t m_work;
    uint64_t m_workDone = 0;
    std::vector<CDroppedPicture> m_dropped;
    std::vector<std::pair<const CDib*, int>> m_failures;
};
