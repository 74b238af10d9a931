// The attribute library's entries for the engine: the registration of all its classes, and (in
// qxAttrsLibraryEntry.cpp, with plain-C linkage) createLibraryObject, the library object whose
// registration function is libQXAttrs_dazRegister.
#pragma once

namespace Qon
{
// Registers every class of the library in the library's fixed order; registering again does
// nothing further.
void libQXAttrs_dazRegister();
} // namespace Qon
