// What the decodes on one thread may spend while an allowance is installed there: the bytes held at
// once (the bitmaps made while it lives and the decoders' own buffers) and the work of decoding, in
// samples (a sample counted again for every scan that visits it). A decoder asks before it takes
// memory or starts work, and fails with PL_ERRNO_MEMORY when it is refused; the allowance remembers
// that it refused. Allowances nest, the innermost one on the thread is asked; without one only the
// library's own limits hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class PLDecodeAllowance
{
public:
    // The counts behind an allowance. What took bytes from it keeps it and gives them back when it
    // lets them go, also after the allowance was removed, or on another thread (only the held bytes
    // change there).
    class Account
    {
    public:
        Account(uint64_t bytes, uint64_t work) : m_bytes(bytes), m_work(work) {}

        // False, taking nothing, when the bytes do not fit in what is left.
        bool TakeBytes(uint64_t bytes);
        void GiveBytes(uint64_t bytes);
        // False when the work does not fit; the work is counted either way, as it is about to be done.
        bool TakeWork(uint64_t samples);

        uint64_t GetBytes() const { return m_bytes; }
        uint64_t GetBytesHeld() const { return m_held; }
        uint64_t GetBytesLeft() const;
        uint64_t GetPeakBytes() const { return m_peak; }
        uint64_t GetWorkDone() const { return m_workDone; }
        uint64_t GetWorkLeft() const;
        bool HasRefusedBytes() const { return m_refusedBytes; }
        bool HasRefusedWork() const { return m_refusedWork; }

    private:
        const uint64_t m_bytes;
        const uint64_t m_work;
        std::atomic<uint64_t> m_held{0};
        uint64_t m_peak = 0;
        uint64_t m_workDone = 0;
        bool m_refusedBytes = false;
        bool m_refusedWork = false;
    };

    PLDecodeAllowance(uint64_t bytes, uint64_t work);
    ~PLDecodeAllowance();
    PLDecodeAllowance(const PLDecodeAllowance&) = delete;
    PLDecodeAllowance& operator=(const PLDecodeAllowance&) = delete;

    // The innermost allowance's account on this thread, or null.
    static std::shared_ptr<Account> Current();

    Account& Get() const { return *m_pAccount; }

private:
    std::shared_ptr<Account> m_pAccount;
    PLDecodeAllowance* m_pOuter;
};

// Bytes a decoder holds while it works: taken from the current allowance, if any, and given back when
// this goes. Take throws PL_ERRNO_MEMORY, taking nothing, when they do not fit.
class PLHeldBytes
{
public:
    PLHeldBytes();
    ~PLHeldBytes();
    PLHeldBytes(const PLHeldBytes&) = delete;
    PLHeldBytes& operator=(const PLHeldBytes&) = delete;

    void Take(uint64_t bytes);
    void GiveAll();
    // The account asked, or null.
    PLDecodeAllowance::Account* GetAccount() const { return m_pAccount.get(); }

private:
    std::shared_ptr<PLDecodeAllowance::Account> m_pAccount;
    uint64_t m_Held = 0;
};
