// The XML reader and writer interfaces, the interface of objects stored as XML elements, and
// their reference-counted base.
//
// Names are either plain (no colon, used unchanged) or in the program form: a namespace URI, a
// colon and the local name, split at the last colon. Writers turn the program form into prefixed
// names; readers match it against the document after converting older namespace URIs.
//
// Text forms of typed values: double "%.13lg", float "%.7g", int "%d", long "%ld", unsigned long
// "%lu", unsigned int "%u", short "%hd", unsigned short "%hu", char "%d", unsigned char "%u",
// bool 1 or 0, identifiers "id%lu", byte lists "%u" items joined by commas.
//
// Escaping writers turn "<" and ">" into "&lt;" and "&gt;" before the text enters the document;
// unescaping readers undo that. Text written with one must be read with the other.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/ustring.h"
#include "xml/xmlclassinfo.h"

namespace tavrel
{

class IXMLInput;
class IXMLOutput;

class IXMLSerializableObject
{
public:
    virtual ~IXMLSerializableObject() {}
    virtual const XMLClassInfo* GetXMLClassInfo() = 0;
    virtual bool WriteXML(IXMLOutput& output) = 0;
    virtual bool ReadXML(IXMLInput& input) = 0;
    virtual bool ShouldWrite(const ustring& context) = 0;
};

class IRefCount
{
public:
    virtual ~IRefCount() {}
    virtual unsigned long AddRef() = 0;
    // Destroys the object when the count is (or becomes) zero.
    virtual unsigned long Release() = 0;
    virtual unsigned long GetRefCount() = 0;
};

// A new object has count 0: its first holder calls AddRef, and the last Release destroys it.
class XMLSerializableObjectBase : public IXMLSerializableObject, public IRefCount
{
public:
    XMLSerializableObjectBase() : m_refCount(0) {}
    XMLSerializableObjectBase(const XMLSerializableObjectBase&) : m_refCount(0) {}
    XMLSerializableObjectBase& operator=(const XMLSerializableObjectBase&) { return *this; }
    ~XMLSerializableObjectBase() override {}

    bool ShouldWrite(const ustring& context) override;
    unsigned long AddRef() override;
    unsigned long Release() override;
    unsigned long GetRefCount() override;

private:
    uint32_t m_refCount;
};

class IXMLInput
{
public:
    virtual ~IXMLInput() {}

    virtual bool GetElementName(ustring& name) = 0;

    virtual bool GetValue(double& value) = 0;
    virtual bool GetValue(float& value) = 0;
    virtual bool GetValue(short& value) = 0;
    virtual bool GetValue(unsigned short& value) = 0;
    virtual bool GetValue(char& value) = 0;
    virtual bool GetValue(int& value) = 0;
    virtual bool GetValue(unsigned int& value) = 0;
    virtual bool GetValue(unsigned long& value) = 0;
    virtual bool GetValue(unsigned char& value) = 0;
    virtual bool GetValue(long& value) = 0;
    virtual bool GetValue(bool& value) = 0;
    virtual bool GetText(ustring& text) = 0;
    virtual bool GetRawText(ustring& text) = 0;
    virtual bool GetDateTime(ustring& text) = 0;

    virtual bool BeginElement(const ustring& name) = 0;
    virtual bool BeginFirstElement() = 0;
    virtual bool EndElement(const ustring& name) = 0;
    virtual bool NextElement(const ustring& name) = 0;
    virtual bool NextElement() = 0;

    virtual bool GetAttribute(const ustring& name, ustring& value) = 0;
    virtual bool GetAttribute(const ustring& name, double& value) = 0;
    virtual bool GetAttribute(const ustring& name, float& value) = 0;
    virtual bool GetAttribute(const ustring& name, int& value) = 0;
    virtual bool GetAttribute(const ustring& name, short& value) = 0;
    virtual bool GetAttribute(const ustring& name, unsigned short& value) = 0;
    virtual bool GetAttribute(const ustring& name, char& value) = 0;
    virtual bool GetAttribute(const ustring& name, long& value) = 0;
    virtual bool GetAttribute(const ustring& name, unsigned int& value) = 0;
    virtual bool GetAttribute(const ustring& name, unsigned long& value) = 0;
    virtual bool GetAttribute(const ustring& name, unsigned char& value) = 0;
    virtual bool GetAttribute(const ustring& name, bool& value) = 0;
    virtual bool GetRawAttribute(const ustring& name, ustring& value) = 0;
    virtual bool GetDateTimeAttribute(const ustring& name, ustring& value) = 0;
    virtual bool GetIdAttribute(const ustring& name, unsigned long& id) = 0;
    // The typed readers material and texture documents use.
    bool ReadStringAttribute(const ustring& name, ustring& value) { return GetAttribute(name, value); }
    bool ReadIntAttribute(const ustring& name, int& value) { return GetAttribute(name, value); }
    bool ReadUnsignedAttribute(const ustring& name, unsigned long& value)
    {
        return GetAttribute(name, value);
    }
    bool ReadDoubleAttribute(const ustring& name, double& value) { return GetAttribute(name, value); }
    // Written as an integer: any value above 0 is true.
    bool ReadBoolAttribute(const ustring& name, bool& value)
    {
        int number = 0;
        if (!GetAttribute(name, number))
            return false;
        value = number > 0;
        return true;
    }

    virtual bool GetElementText(const ustring& name, ustring& text) = 0;
    virtual bool GetElementValue(const ustring& name, double& value) = 0;
    virtual bool GetElementValue(const ustring& name, float& value) = 0;
    virtual bool GetElementValue(const ustring& name, int& value) = 0;
    virtual bool GetElementValue(const ustring& name, short& value) = 0;
    virtual bool GetElementValue(const ustring& name, unsigned short& value) = 0;
    virtual bool GetElementValue(const ustring& name, char& value) = 0;
    virtual bool GetElementValue(const ustring& name, unsigned int& value) = 0;
    virtual bool GetElementValue(const ustring& name, unsigned long& value) = 0;
    virtual bool GetElementValue(const ustring& name, unsigned char& value) = 0;
    virtual bool GetElementValue(const ustring& name, long& value) = 0;
    virtual bool GetElementValue(const ustring& name, bool& value) = 0;
    virtual bool GetElementValue(const ustring& name, std::vector<unsigned char>& bytes) = 0;
    virtual bool GetElementRawText(const ustring& name, ustring& text) = 0;
    virtual bool GetElementDateTime(const ustring& name, ustring& text) = 0;

    virtual bool ReadObject(IXMLSerializableObject* object) = 0;
    virtual bool ReadObject(IXMLSerializableObject* object, ustring& name) = 0;
    // The new object belongs to the caller, also when reading it fails.
    virtual bool ReadObject(IXMLSerializableObject*& object, const XMLClassInfo& info) = 0;
    virtual bool ReadAnyObject(IXMLSerializableObject*& object) = 0;

    virtual bool AddNamespaceConversions(const std::map<ustring, ustring>& conversions) = 0;
    virtual bool SetUserData(void* data) = 0;
    virtual void* GetUserData() = 0;
    virtual bool SetUserString(const ustring& text) = 0;
    virtual ustring GetUserString() = 0;
};

// The reader's list of the problems a parse found.
class IXMLError
{
public:
    virtual ~IXMLError() {}
    virtual unsigned int GetErrorCount() = 0;
    virtual void GetError(unsigned int index, ustring* message, long* line, long* column) = 0;
};

class IXMLOutput
{
public:
    // The implementation writes the document out here.
    virtual ~IXMLOutput() {}

    virtual bool BeginElement(const ustring& name) = 0;
    virtual bool BeginElement(const ustring& name, const ustring& text) = 0;
    virtual bool BeginElement(const ustring& name, const char* text) = 0;
    virtual bool BeginElement(const ustring& name, double value) = 0;
    virtual bool BeginElement(const ustring& name, float value) = 0;
    virtual bool BeginElement(const ustring& name, int value) = 0;
    virtual bool BeginElement(const ustring& name, long value) = 0;
    virtual bool BeginElement(const ustring& name, unsigned long value) = 0;
    virtual bool BeginElement(const ustring& name, bool value) = 0;
    virtual void EndElement(const ustring& name) = 0;

    virtual void SetAttribute(const ustring& name, const ustring& value) = 0;
    virtual void SetAttribute(const ustring& name, double value) = 0;
    virtual void SetAttribute(const ustring& name, float value) = 0;
    virtual void SetAttribute(const ustring& name, int value) = 0;
    virtual void SetAttribute(const ustring& name, short value) = 0;
    virtual void SetAttribute(const ustring& name, unsigned short value) = 0;
    virtual void SetAttribute(const ustring& name, char value) = 0;
    virtual void SetAttribute(const ustring& name, const char* value) = 0;
    virtual void SetAttribute(const ustring& name, long value) = 0;
    virtual void SetAttribute(const ustring& name, unsigned int value) = 0;
    virtual void SetAttribute(const ustring& name, unsigned long value) = 0;
    virtual void SetAttribute(const ustring& name, unsigned char value) = 0;
    virtual void SetAttribute(const ustring& name, bool value) = 0;
    virtual void SetRawAttribute(const ustring& name, const ustring& value) = 0;
    virtual void SetIdAttribute(const ustring& name, unsigned long id) = 0;
    // The typed writers material and texture documents use; a flag is written as 1 or 0.
    void WriteStringAttribute(const ustring& name, const ustring& value) { SetAttribute(name, value); }
    void WriteIntAttribute(const ustring& name, int value) { SetAttribute(name, value); }
    void WriteUnsignedAttribute(const ustring& name, unsigned long value) { SetAttribute(name, value); }
    void WriteDoubleAttribute(const ustring& name, double value) { SetAttribute(name, value); }
    void WriteBoolAttribute(const ustring& name, bool value) { SetAttribute(name, value); }

    virtual ustring DeclareDefaultNamespace(const ustring& uri) = 0;
    virtual ustring DeclareNamespace(const ustring& uri, const ustring& prefix) = 0;

    virtual void WriteText(const ustring& text) = 0;
    virtual void WriteText(double value) = 0;
    virtual void WriteText(float value) = 0;
    virtual void WriteText(int value) = 0;
    virtual void WriteText(short value) = 0;
    virtual void WriteText(unsigned short value) = 0;
    virtual void WriteText(char value) = 0;
    virtual void WriteText(const char* text) = 0;
    virtual void WriteText(long value) = 0;
    virtual void WriteText(unsigned int value) = 0;
    virtual void WriteText(unsigned long value) = 0;
    virtual void WriteText(unsigned char value) = 0;
    virtual void WriteText(bool value) = 0;
    virtual void WriteRawText(const ustring& text) = 0;

    virtual void WriteElement(const ustring& name, const ustring& text) = 0;
    virtual void WriteElement(const ustring& name, double value) = 0;
    virtual void WriteElement(const ustring& name, float value) = 0;
    virtual void WriteElement(const ustring& name, int value) = 0;
    virtual void WriteElement(const ustring& name, short value) = 0;
    virtual void WriteElement(const ustring& name, unsigned short value) = 0;
    virtual void WriteElement(const ustring& name, char value) = 0;
    virtual void WriteElement(const ustring& name, const char* text) = 0;
    virtual void WriteElement(const ustring& name, long value) = 0;
    virtual void WriteElement(const ustring& name, unsigned int value) = 0;
    virtual void WriteElement(const ustring& name, unsigned long value) = 0;
    virtual void WriteElement(const ustring& name, unsigned char value) = 0;
    virtual void WriteElement(const ustring& name, bool value) = 0;
    virtual void WriteElement(const ustring& name, const std::vector<unsigned char>& bytes) = 0;
    virtual void WriteRawElement(const ustring& name, const ustring& text) = 0;

    virtual bool WriteObject(IXMLSerializableObject* object) = 0;
    virtual bool WriteObject(IXMLSerializableObject* object, ustring& name) = 0;

    virtual ustring GetXMLText() = 0;

    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() = 0;
    virtual void SetUserData2(void* data) = 0;
    virtual void* GetUserData2() = 0;
    virtual void SetWriteContext(const ustring& context) = 0;
    virtual ustring GetWriteContext() = 0;
};

// The text forms shared by the reader and the writer.
namespace xmltext
{

ustring Format(double value);
ustring Format(float value);
ustring Format(int value);
ustring Format(long value);
ustring Format(unsigned long value);
ustring Format(unsigned int value);
ustring Format(short value);
ustring Format(unsigned short value);
ustring Format(char value);
ustring Format(unsigned char value);
ustring FormatId(unsigned long id);
ustring FormatBytes(const std::vector<unsigned char>& bytes);

// Scans a number; false when the text holds none (the value is then unchanged).
bool Parse(const std::string& text, double& value);
bool Parse(const std::string& text, float& value);
bool Parse(const std::string& text, int& value);
bool Parse(const std::string& text, long& value);
bool Parse(const std::string& text, unsigned long& value);
bool Parse(const std::string& text, unsigned int& value);
bool Parse(const std::string& text, short& value);
bool Parse(const std::string& text, unsigned short& value);
bool Parse(const std::string& text, char& value);
bool Parse(const std::string& text, unsigned char& value);
bool Parse(const std::string& text, bool& value);
bool ParseId(const std::string& text, unsigned long& id);
// Appends the items; false when an item is longer than four characters.
bool ParseBytes(const std::string& text, std::vector<unsigned char>& bytes);

ustring Escape(const ustring& text);
ustring Unescape(const ustring& text);

} // namespace xmltext

} // namespace tavrel
