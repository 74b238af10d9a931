// The XML layer's registration: the classes its reader makes by element name, registered once as a
// program of the layer starts (the model through its own registration, the layer's tests before their
// first test). Registering again registers the same.
#pragma once

namespace tavrel
{

void RegisterXmlClasses();

} // namespace tavrel
