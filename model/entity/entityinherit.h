// CEntityInherit: what every entity class would otherwise write out alike, written once: its type code,
// its undo snapshot, the swap with that snapshot, and the opening of its validity check. A class derives
// from CEntityInherit<Base, itself, its type code> in place of Base, as a scene-graph class derives from
// Inherit<Base, Derived>, and keeps only what is its own, in members the template finds by name in the
// class (declared private, with the template a friend):
//   void SwapOwn(Derived& other)        its own fields, once its bases have swapped theirs
//   void SwapMismatched()               what it reports when asked to swap with another class
//   int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
//                                       its own check, once the opening passed and its bases found it sound
// The template's own versions do nothing (and answer 0), and they hide the base's: a class without
// fields or checks of its own declares none, and each base's are run by the base's part of the chain.
#pragma once

#include <type_traits>

#include "foundation/cexception.h"
#include "model/entity/entity.h"

// How a class's undo snapshot is made: a copy by its copy constructor, or none (CEntity's answer, for
// the lists whose changes their members record).
enum class EEntitySnapshot
{
    Copy,
    None
};

// What a class with Base derives from: a direct subclass of CEntity keeps its parent as a member, but
// for the classes of the millions whose parent their neighbours tell (edge uses, loops, vertices).
template <class Base, EKvrEntityType nType>
using CEntityStorage = std::conditional_t<std::is_same_v<Base, CEntity> && nType != KVR_EdgeUse &&
                                              nType != KVR_Loop && nType != KVR_Vertex,
                                          CEntityWithParent, Base>;

template <class Base, class Derived, EKvrEntityType nType, EEntitySnapshot snapshot = EEntitySnapshot::Copy>
class CEntityInherit : public CEntityStorage<Base, nType>
{
    using Storage = CEntityStorage<Base, nType>;

public:
    using Storage::Storage;

    int GetEntityType() const override { return nType; }

    CEntity* Clone() const override
    {
        if constexpr (snapshot == EEntitySnapshot::Copy)
            return new Derived(static_cast<const Derived&>(*this));
        else
            return Base::Clone();
    }

    // Undo swaps an entity with its snapshot: the bases' fields first, then the class's own.
    void Swap(CEntity& other) override
    {
        Base::Swap(other);
        if (auto* pOther = dynamic_cast<Derived*>(&other))
            Self().SwapOwn(*pOther);
        else
            Self().SwapMismatched();
    }

    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override
    {
        int status = 0;
        if (IsCheckSettled(pStatuses, status))
            return status;
        return CheckPastOpening(mode, pStatuses);
    }

protected:
    // The opening of the class's check: true, with the answer in status, when the check is over before
    // it starts.
    bool IsCheckSettled(CValidityStatusMap* pStatuses, int& status)
    {
        return this->IsValidityCheckSettled(pStatuses, Derived::GetThisClass(), status);
    }

    // The check once its opening passed: the bases' checks, then the class's own; a check that throws
    // leaves the entity reported corrupt.
    int CheckPastOpening(int mode, CValidityStatusMap* pStatuses)
    {
        return CheckGuarded(pStatuses,
                            [&]
                            {
                                const int status = CheckBases(mode, pStatuses);
                                if (status != 0)
                                    return SetValidityStatus(this, status, pStatuses);
                                return Self().CheckOwnValidity(mode, pStatuses);
                            });
    }

    // The bases' checks past their openings: the class's opening proved what theirs ask (nothing settled
    // yet, and an object of their class), so they are not asked again.
    int CheckBases(int mode, CValidityStatusMap* pStatuses)
    {
        if constexpr (std::is_same_v<Base, CEntity>)
            return this->IsPlainSound(mode) ? 0 : CEntity::CheckValidity(mode, pStatuses);
        else
            return Base::CheckPastOpening(mode, pStatuses);
    }

    template <class TCheck> int CheckGuarded(CValidityStatusMap* pStatuses, TCheck&& check)
    {
        try
        {
            return check();
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (...)
        {
        }
        return this->ReportFailedCheck(pStatuses);
    }

    void SwapOwn(Derived&) {}
    void SwapMismatched() {}
    int CheckOwnValidity(int, CValidityStatusMap*) { return 0; }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};
