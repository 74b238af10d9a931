/*
 * Walks a table of rows, one per reference field of the string, call-stack, location and symbol
 * tables, and checks what the metadata records about it. A row names the owning class, the field,
 * the class it must refer to and whether the owner makes that object itself. The loop compares
 * these with the field's `_metaObject` and `_construct`, and expects `_destruct` to be set
 * throughout.
 */
#include "engine/core/qxHashSlots.h"

#include <gtest/gtest.h>

#include "engine/core/qxCallStack.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxStringTable.h"
#include "engine/core/qxSymbolTable.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

using HashSlotsTest = qxEngineTest;

} // namespace

// What each table makes with itself and what it only releases decides what a stored table holds:
// the tables that build their index in rehash leave it unmade.
TEST_F(HashSlotsTest, EveryTableDeclaresTheReferencesItHolds)
{
    struct Case
    {
        const char* name;
        qxMetaObject* table;
        // Holds the address of the class's static pointer, so its value is read in the loop, after
        // the rows have asked for their classes.
        qxMetaField** field;
        qxMetaObject* kind;
        bool made;
    };
    const Case cases[] = {
        {"strings", qxStringTable::getClassTypeSafe(), &qxStringTable::k_strings,
         qxCharList::getClassTypeSafe(), true},
        {"string index", qxStringTable::getClassTypeSafe(), &qxStringTable::k_hashIndex,
         qxIntList::getClassTypeSafe(), false},
        {"call stacks", qxCallStackTable::getClassTypeSafe(), &qxCallStackTable::k_callStacks,
         qxUnsignedLongList::getClassTypeSafe(), true},
        {"call-stack index", qxCallStackTable::getClassTypeSafe(), &qxCallStackTable::k_hashIndex,
         qxIntList::getClassTypeSafe(), false},
        {"locations", qxLocationTable::getClassTypeSafe(), &qxLocationTable::k_locations,
         qxUnsignedLongList::getClassTypeSafe(), true},
        {"location index", qxLocationTable::getClassTypeSafe(), &qxLocationTable::k_hashIndex,
         qxIntList::getClassTypeSafe(), true},
        {"location names", qxLocationTable::getClassTypeSafe(), &qxLocationTable::k_symbolNames,
         qxStringTable::getClassTypeSafe(), true},
        {"location files", qxLocationTable::getClassTypeSafe(), &qxLocationTable::k_sourceFileNames,
         qxStringTable::getClassTypeSafe(), true},
        {"symbols", qxSymbolTable::getClassTypeSafe(), &qxSymbolTable::k_symbols,
         qxUnsignedIntList::getClassTypeSafe(), true},
        {"symbol index", qxSymbolTable::getClassTypeSafe(), &qxSymbolTable::k_hashIndex,
         qxIntList::getClassTypeSafe(), true},
        {"symbol names", qxSymbolTable::getClassTypeSafe(), &qxSymbolTable::k_symbolNames,
         qxStringTable::getClassTypeSafe(), true},
        {"symbol files", qxSymbolTable::getClassTypeSafe(), &qxSymbolTable::k_sourceFileNames,
         qxStringTable::getClassTypeSafe(), true},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure message, since the checks below are the same lines for
        // each row.
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.table, nullptr);
        ASSERT_NE(*c.field, nullptr);
        // The cast is unchecked, so a row may only name a field that is an object reference;
        // another kind of field would be read with the wrong layout.
        const auto* field = static_cast<const qxObjectRefMetaField*>(*c.field);
        EXPECT_EQ(field->_metaObject, c.kind);
        EXPECT_EQ(field->_construct, c.made);
        // Holds for the two rows with `made` false as well: an index built later by rehash is
        // still released by its table.
        EXPECT_TRUE(field->_destruct);
    }
}

} // namespace Qon::Core
