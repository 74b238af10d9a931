#pragma once

#include "engine/core/qxDataList.h"

namespace Qon::Core
{

class qxMetaField;
class qxObject;

// The open-addressed index that the string, call-stack, location and symbol tables keep beside
// their records: slots holding record numbers (or positions), -1 where empty, probed forward from
// the slot a key hashes to. Each table supplies its hash and its comparison; the probing is here,
// and so is the readying of an index that a table makes on first need.
struct qxHashSlots
{
    static int count(const qxIntList* slots) { return slots ? slots->getCount() : 0; }

    // Readies the owner's index (held through indexField, null until first needed) for `size` slots,
    // all empty, making it in the owner's pool on first need; a size of 0 or less lets the index go.
    // The index to fill, or null when there is none: none wanted, or no memory for it (an index whose
    // slots did not fit is left empty).
    static qxIntList* readyIndex(qxObject* owner, qxMetaField* indexField, qxIntList* index, int size);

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
