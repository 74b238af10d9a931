#pragma once

#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxStringRefList;
class qxIntList;

// The run-time description of an enumeration: its name and the names and values of its members,
// in declaration order (two lists of the same length). Meta enums are made once by their getters
// and owned by the engine core.
class qxMetaEnum : public qxObject
{
    QX_DECLARE_CLASS(qxMetaEnum)
public:
    qxMetaEnum() {}

    static qxMetaEnum* createMetaEnum(const char* name, const char* const* names, const int* values,
                                      int count);
    // The getter pattern: made on the first call, remembered in *slot.
    static qxMetaEnum* getOrCreate(qxMetaEnum** slot, const char* name, const char* const* names,
                                   const int* values, int count);

    const char* getName() const { return _name.c_str(); }
    int getEnumCount() const;
    qxStringRef getIndexedEnumName(int i) const;
    int getIndexedEnumValue(int i) const;
    qxStringRef getEnumName(int value) const;
    qxResult getEnumValue(const char* name, int& value) const;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_name = nullptr;
    static inline qxMetaField* k_names = nullptr;
    static inline qxMetaField* k_values = nullptr;

    qxStringRef _name;
    qxStringRefList* _names;
    qxIntList* _values;
};

} // namespace Qon::Core

namespace Qon
{
// A shared enumeration without a name or members.
Core::qxMetaEnum* getqxEnumMetaEnum();
} // namespace Qon
