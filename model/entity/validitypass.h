// CValidityPass: the scope of one validity run over a model. Entity checks are live only inside it
// (outside, the suspension switch makes them answer 0 at once), and an entity that a repair would
// erase is only detached during the run and erased when the run ends, so that the code walking the
// model never meets a deleted object.
#pragma once

#include <cstddef>
#include <vector>

class CComponent;
class CEntity;

class CValidityPass
{
public:
    CValidityPass();
    // Erases what the run set aside (in the order it was set aside), then restores the switch.
    ~CValidityPass();
    CValidityPass(const CValidityPass&) = delete;
    CValidityPass& operator=(const CValidityPass&) = delete;

    static bool IsRunning() { return s_pCurrent != nullptr; }
    // Inside a run: sets the entity aside for the end of the run (once); outside: erases it now.
    static void Erase(CEntity* pEntity);
    // Removes the element from its component now and erases it as Erase does.
    static void EraseFrom(CEntity* pEntity, CComponent* pComponent);
    // True while the entity waits for the end of the run; a walk of the model skips such entities.
    static bool IsErasePending(const CEntity* pEntity)
    {
        // Asked of every element a run walks, while nearly every run sets nothing aside.
        return s_nPending != 0 && IsErasePendingSlow(pEntity);
    }
    // The number of the running run, 0 outside one. What a run learnt of an entity holds while the
    // model stays as it was: a repair moves the run on to a new number.
    static unsigned int GetRunNumber() { return s_pCurrent != nullptr ? s_nRun : 0; }
    static void ModelRepaired() { NextRun(); }

    // Reading a model: what the reader proves of the entities it makes while the scope lasts holds for
    // the run that checks them once the read is complete (the first run to start after that, when no
    // other runs and none ran while reading), and for no other. A read inside another read or inside
    // a run proves nothing.
    class CReadScope
    {
    public:
        CReadScope();
        ~CReadScope()
        {
            s_nReadRun = 0;
            s_bReadComplete = false;
        }
        CReadScope(const CReadScope&) = delete;
        CReadScope& operator=(const CReadScope&) = delete;
    };
    // The read is over: only now may a run take its proofs over (one started while reading would
    // meet entities whose neighbours are yet to be read).
    static void ReadComplete() { s_bReadComplete = true; }
    // The number of the run the scope's proofs are for; 0 when what is read now proves nothing.
    static unsigned int GetReadRun() { return s_nReadRun; }
    // Something read (or made) inside the scope is not vouched for, and a proof of its neighbours may
    // count on it: the run after the read looks at everything.
    static void SpoilReadProofs() { s_nReadRun = 0; }

    // An entity keeps twice the number (and a bit) in this many bits and one more, beside its other
    // flags: numbers stay below 2^kRunBits.
    static constexpr unsigned int kRunBits = 25;

private:
    static void NextRun()
    {
        if (++s_nRun >= (1u << kRunBits))
            s_nRun = 1;
    }

    static bool IsErasePendingSlow(const CEntity* pEntity);

    static CValidityPass* s_pCurrent;
    static unsigned int s_nRun;
    static unsigned int s_nReadRun;
    static bool s_bReadComplete;
    // What every running pass has set aside, together.
    static size_t s_nPending;
    CValidityPass* m_pOuter;
    bool m_bSavedSuspension;
    std::vector<CEntity*> m_pending;
};
