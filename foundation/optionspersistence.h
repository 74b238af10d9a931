// The preference form of option values: each saved option lives under its provider's section and
// its own name, written and read with the profile function of its kind.
#pragma once

#include "foundation/datatypes.h"
#include "foundation/typedvalue.h"

// Reads the preference of an option with its current value as the default and answers the value to
// store back into the option. Kinds without a preference form (times among them) are reported as a
// failed assertion and come back unchanged.
tavrel::utils::CTypedValue ReadOptionPreference(LPCTSTR section, LPCTSTR name,
                                                const tavrel::utils::CTypedValue& current);
// Writes the option's current value under (section, name); kinds without a preference form write
// nothing and are reported as a failed assertion.
void WriteOptionPreference(LPCTSTR section, LPCTSTR name, const tavrel::utils::CTypedValue& value);
