// The built-in command table: for a command id, the selector of the action that carries the command
// out and the images that show it in a toolbar. Filled once before main runs; read-only afterwards
// except through SetBuiltinCommandID.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

struct BuiltinCommandInfo
{
    // The command the record describes; differs from its key only in the alias rows.
    UINT m_nID = 0;
    UINT m_nResource1 = 0;
    UINT m_nResource2 = 0;
    // "PNG" or "VPNG".
    CString m_strImageType;
    CString m_strSmallImage;
    CString m_strLargeImage;
};

// The selector of the id; empty when the table has none. Lookups never add rows.
CString GetBuiltinCommandSelector(UINT nID);
// A copy of the id's record; the empty record when there is none.
BuiltinCommandInfo GetBuiltinCommandInfo(UINT nID);
// The id of the selector (compared ordinally, case-sensitive); 0 when there is none.
UINT GetBuiltinCommandID(const CString& selector);
void SetBuiltinCommandID(const CString& selector, UINT nID);

// Row counts of the three maps, for checks that lookups leave them alone.
struct BuiltinCommandTableSizes
{
    size_t ids;
    size_t selectors;
    size_t infos;
};
BuiltinCommandTableSizes GetBuiltinCommandTableSizes();
