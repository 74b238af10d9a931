// The XML form of attribute dictionaries, as material files embed them: a list element of
// dictionaries, each a list of keyed typed values, all in the types namespace.
#pragma once

class CAttributeContainer;
class CAttributeNamed;
class CEntity;
namespace tavrel
{
class IXMLInput;
class IXMLOutput;
namespace utils
{
class CTypedValue;
}
} // namespace tavrel

void WriteAttributeDictionariesXML(tavrel::IXMLOutput& output, const CAttributeContainer* pContainer);
// Adds every dictionary read to the entity; an absent list is no error, a list without "count" is.
bool ReadAttributeDictionariesXML(tavrel::IXMLInput& input, CEntity* pEntity);
void WriteAttributeDictionaryXML(tavrel::IXMLOutput& output, const CAttributeNamed* pDictionary);
// The next dictionary element as a new dictionary the caller owns; null when there is none.
CAttributeNamed* ReadAttributeDictionaryXML(tavrel::IXMLInput& input);
// Sets "type" and writes the value into the current element.
void WriteTypedValueXML(tavrel::IXMLOutput& output, const tavrel::utils::CTypedValue& value);
// Bytes come back as ints, the further double kinds as doubles and colours opaque.
bool ReadTypedValueXML(tavrel::IXMLInput& input, tavrel::utils::CTypedValue& value);
