#include "model/entity/attributexml.h"

#include "foundation/typedvalue.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "xml/stringconversion.h"
#include "xml/xmlhelpers.h"
#include "xml/xmlio.h"
#include "xml/xmlnamespaces.h"

using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

namespace
{

ustring TypesName(const char* local)
{
    return ustring(tavrel::kTypesNamespace) + ustring(":") + ustring(local);
}

const ustring kCount("count");
const ustring kName("name");
const ustring kKey("key");
const ustring kType("type");
const ustring kPoint("point");
const ustring kVector("vector");
const ustring kUnitVector("unitVector");
const ustring kTransform("transform");

// Geometric kinds travel as one child element of the value's form.
template <typename T>
void WriteGeometry(tavrel::IXMLOutput& output, const ustring& name, const CTypedValue& value,
                   bool (CTypedValue::*get)(T&) const)
{
    T geometry;
    (value.*get)(geometry);
    tavrel::WriteXMLElement(output, name, geometry);
}

// A missing child leaves the starting value, which is stored all the same.
template <typename T>
void ReadGeometry(tavrel::IXMLInput& input, const ustring& name, T geometry, CTypedValue& value)
{
    tavrel::ReadXMLElement(input, name, geometry);
    value = geometry;
}

} // namespace

void WriteAttributeDictionariesXML(tavrel::IXMLOutput& output, const CAttributeContainer* pContainer)
{
    ustring list = TypesName("AttributeDictionaries");
    if (!output.BeginElement(list))
        return;
    int written = 0;
    for (int i = 0; pContainer != nullptr && i < pContainer->GetCount(); ++i)
    {
        CAttribute* pAttribute = pContainer->GetAt(i);
        if (pAttribute == nullptr || !pAttribute->ShouldSave())
            continue;
        auto* pDictionary = dynamic_cast<CAttributeNamed*>(pAttribute);
        if (pDictionary == nullptr)
            continue;
        ++written;
        WriteAttributeDictionaryXML(output, pDictionary);
    }
    output.SetAttribute(kCount, written);
    output.EndElement(list);
}

void WriteAttributeDictionaryXML(tavrel::IXMLOutput& output, const CAttributeNamed* pDictionary)
{
    ustring element = TypesName("AttributeDictionary");
    if (!output.BeginElement(element))
        return;
    output.SetAttribute(kName, CStringToUString(pDictionary->GetName()));
    output.SetAttribute(kCount, static_cast<int>(pDictionary->GetValues().size()));
    ustring entry = TypesName("Attribute");
    for (const auto& [key, value] : pDictionary->GetValues())
    {
        if (!output.BeginElement(entry))
            continue;
        output.SetAttribute(kKey, key);
        WriteTypedValueXML(output, value);
        output.EndElement(entry);
    }
    output.EndElement(element);
}

void WriteTypedValueXML(tavrel::IXMLOutput& output, const CTypedValue& value)
{
    int type = value.GetType();
    output.SetAttribute(kType, type);
    switch (type)
    {
    case tavrel::utils::kVtByte:
        output.WriteText(static_cast<unsigned char>(value.AsByte()));
        break;
    case tavrel::utils::kVtShort:
        output.WriteText(static_cast<short>(value.AsShort()));
        break;
    case tavrel::utils::kVtInt:
        output.WriteText(static_cast<long>(value.AsInt()));
        break;
    case tavrel::utils::kVtFloat:
        output.WriteText(value.AsFloat());
        break;
    case tavrel::utils::kVtDouble:
    case tavrel::utils::kVtDouble12:
    case tavrel::utils::kVtDouble13:
    case tavrel::utils::kVtDouble14:
    case tavrel::utils::kVtDouble15:
    case tavrel::utils::kVtDouble16:
        output.WriteText(value.AsDouble());
        break;
    case tavrel::utils::kVtBool:
        output.WriteText(value.AsBool());
        break;
    case tavrel::utils::kVtColor:
    {
        CColor color;
        value.GetColor(color);
        output.WriteText(static_cast<unsigned long>(color.GetRGBA()));
        break;
    }
    case tavrel::utils::kVtTime:
    {
        time_t time = 0;
        value.GetTime(time);
        output.WriteText(static_cast<long>(time));
        break;
    }
    case tavrel::utils::kVtString:
        output.WriteText(CStringToUString(value.AsString()));
        break;
    case tavrel::utils::kVtPoint3d:
        WriteGeometry<tavrel::geometry::CPoint3d>(output, kPoint, value, &CTypedValue::GetPoint3d);
        break;
    case tavrel::utils::kVtVector3d:
        WriteGeometry<tavrel::geometry::CVector3d>(output, kVector, value, &CTypedValue::GetVector3d);
        break;
    case tavrel::utils::kVtUnitVector3d:
        WriteGeometry<tavrel::geometry::CUnitVector3d>(output, kUnitVector, value,
                                                       &CTypedValue::GetUnitVector3d);
        break;
    case tavrel::utils::kVtTransform:
        WriteGeometry<tavrel::geometry::CTransformation>(output, kTransform, value,
                                                         &CTypedValue::GetTransformation);
        break;
    default:
        break;
    }
}

bool ReadTypedValueXML(tavrel::IXMLInput& input, CTypedValue& value)
{
    int type = 0;
    if (!input.GetAttribute(kType, type))
        return true;
    // Text that holds no number leaves 0.
    switch (type)
    {
    case tavrel::utils::kVtByte:
    {
        unsigned char number = 0;
        input.GetValue(number);
        value = static_cast<int>(number);
        break;
    }
    case tavrel::utils::kVtShort:
    {
        short number = 0;
        input.GetValue(number);
        value.SetShort(number);
        break;
    }
    case tavrel::utils::kVtInt:
    {
        long number = 0;
        input.GetValue(number);
        value = static_cast<int>(number);
        break;
    }
    case tavrel::utils::kVtFloat:
    {
        float number = 0.0f;
        input.GetValue(number);
        value = number;
        break;
    }
    case tavrel::utils::kVtDouble:
    case tavrel::utils::kVtDouble12:
    case tavrel::utils::kVtDouble13:
    case tavrel::utils::kVtDouble14:
    case tavrel::utils::kVtDouble15:
    case tavrel::utils::kVtDouble16:
    {
        double number = 0.0;
        input.GetValue(number);
        value = number;
        break;
    }
    case tavrel::utils::kVtBool:
    {
        bool flag = false;
        input.GetValue(flag);
        value = flag;
        break;
    }
    case tavrel::utils::kVtColor:
    {
        // 64-bit reading keeps the low 32 bits of texts above 2147483647.
        long number = 0;
        input.GetValue(number);
        CColor color;
        color.SetRGBA(static_cast<uint32_t>(number));
        color.SetAlpha(static_cast<unsigned char>(255));
        value = color;
        break;
    }
    case tavrel::utils::kVtTime:
    {
        long number = 0;
        input.GetValue(number);
        value.SetTime(static_cast<time_t>(number));
        break;
    }
    case tavrel::utils::kVtString:
    {
        ustring text;
        input.GetText(text);
        value = UStringToCString(text);
        break;
    }
    case tavrel::utils::kVtPoint3d:
        ReadGeometry(input, kPoint, tavrel::geometry::CPoint3d(0.0, 0.0, 0.0), value);
        break;
    case tavrel::utils::kVtVector3d:
        ReadGeometry(input, kVector, tavrel::geometry::CVector3d(0.0, 0.0, 0.0), value);
        break;
    case tavrel::utils::kVtUnitVector3d:
        ReadGeometry(input, kUnitVector, tavrel::geometry::CUnitVector3d(0.0, 0.0, 1.0), value);
        break;
    case tavrel::utils::kVtTransform:
        ReadGeometry(input, kTransform, tavrel::geometry::CTransformation(), value);
        break;
    default:
        break;
    }
    return true;
}

namespace
{

// The dictionary of the element the reader stands in.
CAttributeNamed* ReadDictionaryContent(tavrel::IXMLInput& input)
{
    ustring name;
    input.GetAttribute(kName, name);
    int count = 0;
    input.GetAttribute(kCount, count);
    auto* pDictionary = new CAttributeNamed(UStringToCString(name));
    ustring entry = TypesName("Attribute");
    if (count <= 0 || !input.BeginElement(entry))
        return pDictionary;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && !input.NextElement(entry))
            break;
        ustring key;
        input.GetAttribute(kKey, key);
        CTypedValue value;
        ReadTypedValueXML(input, value);
        // The stored list ends at its first empty key, so an entry without one is left out here.
        if (!key.empty())
            pDictionary->SetValue(UStringToCString(key), value);
    }
    input.EndElement(entry);
    return pDictionary;
}

} // namespace

CAttributeNamed* ReadAttributeDictionaryXML(tavrel::IXMLInput& input)
{
    ustring element = TypesName("AttributeDictionary");
    if (!input.BeginElement(element))
        return nullptr;
    CAttributeNamed* pDictionary = ReadDictionaryContent(input);
    input.EndElement(element);
    return pDictionary;
}

bool ReadAttributeDictionariesXML(tavrel::IXMLInput& input, CEntity* pEntity)
{
    ustring list = TypesName("AttributeDictionaries");
    if (!input.BeginElement(list))
        return true;
    int count = 0;
    bool found = input.GetAttribute(kCount, count);
    ustring element = TypesName("AttributeDictionary");
    if (count > 0 && input.BeginElement(element))
    {
        for (int i = 0; i < count; ++i)
        {
            if (i > 0 && !input.NextElement(element))
                break;
            CAttributeNamed* pDictionary = ReadDictionaryContent(input);
            if (pEntity != nullptr)
                pEntity->AddAttribute(pDictionary);
            else
                delete pDictionary;
        }
        input.EndElement(element);
    }
    input.EndElement(list);
    return found;
}
