/*
 * Puts the factory record of Variant into the class registry, so the reader can make one by
 * element name.
 */
#include "xml/xmlclasses.h"

#include "xml/Variant.h"
#include "xml/xmlclassinfo.h"

namespace tavrel
{

void RegisterXmlClasses()
{
    RegisterXMLClass(Variant::classInfo);
}

} // namespace tavrel
