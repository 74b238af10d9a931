#pragma once

#include <initializer_list>

#include "engine/core/qxDataList.h"

namespace Qon::Core
{

class qxFieldDeclarations;
class qxMetaObject;

// The open-addressed index that the string, call-stack, location and symbol tables keep beside
// their records: slots holding record numbers (or positions), -1 where empty, probed forward from
// the slot a key hashes to. Each table supplies its hash and its comparison; the probing is here,
// and so is the declaration of the references the tables hold.
struct qxHashSlots
{
    // One reference a table holds (its records, its index, a table of names): the class it refers
    // to, and whether the table makes it when it is made. An index that rehash makes on demand is
    // not; the table releases whatever it holds.
    struct Reference
    {
        qxMetaObject* kind;
        bool made;
    };
    // Configures the reference fields of a table's declaration, `first` and those after it, one for
    // each of `references` in order.
    static void declareReferences(const qxFieldDeclarations& declared, int first,
                                  std::initializer_list<Reference> references);

    static int count(const qxIntList* slots) { return slots ? slots->getCount() : 0; }

    // Enters `record` in the first empty slot among half the slots from `start` (at least one).
    // When all of those are taken, the owner rebuilds its index twice as large, which enters
    // every record, this one included; false then. True also when the owner keeps no index.
    template <class Owner> static bool enter(Owner* owner, qxIntList* slots, int start, int record)
    {
        int n = count(slots);
        if (n <= 0)
            return true;
        int probes = n / 2 > 1 ? n / 2 : 1;
        for (int k = 0; k < probes; ++k)
        {
            int& slot = (*slots)[(start + k) % n];
            if (slot == -1)
            {
                slot = record;
                return true;
            }
        }
        owner->rehash(2 * n);
        return false;
    }

    // The first record from `start` on that `matches` accepts, up to the first empty slot; -1
    // when none does. *sawEmpty (when given) tells whether an empty slot ended the search.
    template <class Matches>
    static int find(const qxIntList* slots, int start, Matches matches, bool* sawEmpty = nullptr)
    {
        int n = count(slots);
        if (sawEmpty)
            *sawEmpty = false;
        for (int k = 0; k < n; ++k)
        {
            int record = (*slots)[(start + k) % n];
            if (record == -1)
            {
                if (sawEmpty)
                    *sawEmpty = true;
                return -1;
            }
            if (matches(record))
                return record;
        }
        return -1;
    }
};

} // namespace Qon::Core
