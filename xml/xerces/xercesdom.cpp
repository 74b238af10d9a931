// The XML reader and writer over the Xerces-C DOM, built as a module of its own that the xml layer
// loads when a document is first read or written (xml/xercesxmlio.cpp). Its one exported function
// answers the table of its entry points; what it shares with the layer (text conversions, the class
// registry) it takes from the program that loads it.
#include "xml/xmliomodule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLDateTime.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>

#include "foundation/cexception.h"
#include "xml/xmlclassinfo.h"

using namespace xercesc;

namespace tavrel
{

namespace
{

// The source name that the assertion calls below report, together with their own __LINE__.
const char* const kSource = "common/xml/xercesxmlio";

// Entity expansions allowed in one document. The program's own parts use none; a document that
// nests entities to blow up in memory is refused early.
const XMLSize_t kEntityExpansionLimit = 100;

// X and U hand one type's memory over as the other's without converting it, so a difference in
// unit size would garble every string that crosses into the library.
static_assert(sizeof(ustring::value_type) == sizeof(XMLCh), "ustring and XMLCh are both UTF-16");

// Borrows the buffer of `s`, so the pointer holds while `s` lives unchanged. A temporary, as in
// X(Resolve(name)), lasts to the end of the full expression, which is enough for a call that
// compares or copies the text.
const XMLCh* X(const ustring& s)
{
    return reinterpret_cast<const XMLCh*>(s.c_str());
}

// Makes a copy that no longer depends on the DOM node it came from. Null, which the DOM uses for
// "no value", becomes an empty string; callers that must tell the two apart test the pointer
// first.
ustring U(const XMLCh* text)
{
    ustring result;
    if (!text)
        return result;
    XMLSize_t length = XMLString::stringLen(text);
    result.resize(length);
    if (length)
        memcpy(&result[0], text, length * sizeof(XMLCh));
    return result;
}

// Tags are matched without regard to case throughout the reader, so asking for "Item" also finds a
// tag "item".
bool SameIgnoringCase(const XMLCh* a, const XMLCh* b)
{
    return XMLString::compareIString(a, b) == 0;
}

// Names in program form are split at the last colon because a namespace URI may hold colons
// itself: in "urn:a:item" the answer is 5, which leaves "urn:a" before it and "item" after it.
size_t LastColon(const ustring& name)
{
    return name.rfind(static_cast<ustring::value_type>(':'));
}

// Substrings and joins built in place, so that every result is a ustring.
ustring Sub(const ustring& text, size_t pos, size_t count = ustring::npos)
{
    ustring result;
    // A start at or past the end gives an empty string rather than an exception, so a name that
    // ends in its colon has an empty local part.
    if (pos >= text.size())
        return result;
    // The count is cut to what is left: for "xmlns:p" from position 6, npos becomes 1 and the
    // result is "p".
    count = std::min(count, text.size() - pos);
    result.resize(count);
    std::copy(text.begin() + pos, text.begin() + pos + count, result.begin());
    return result;
}

ustring Join(const ustring& a, const char* separator, const ustring& b)
{
    ustring result(a);
    ustring middle(separator);
    result.append(middle);
    result.append(b);
    return result;
}

ustring Plain(const char* text)
{
    return ustring(text);
}

// C strings from callers are UTF-8; malformed text counts as absent, since no operation throws.
bool FromUtf8(const char* text, ustring& result)
{
    if (!text)
        return false;
    try
    {
        // The conversion finishes before the assignment, so when it throws `result` keeps its
        // earlier value. Utf8OrEmpty relies on this to answer an empty string.
        result = ustring(text);
    }
    catch (const std::length_error&)
    {
        return false;
    }
    return true;
}

// The library counts its initialisations, so this may be called once for each reader and writer.
// Each success needs one TerminateXMLPlatform; a failure needs none.
bool InitializeXMLPlatform()
{
    try
    {
        XMLPlatformUtils::Initialize();
    }
    catch (const XMLException& e)
    {
        ustring message = U(e.getMessage());
        (void)message;
        return false;
    }
    return true;
}

// Swallows whatever the library throws, so that the destroy functions can call it last without an
// exception leaving them.
void TerminateXMLPlatform()
{
    try
    {
        XMLPlatformUtils::Terminate();
    }
    catch (...)
    {
    }
}

// ---------------------------------------------------------------------------------------------
// Reader

struct ParseProblem
{
    ustring message;
    // Line and column are both 0 when the failure carried no position, as with an XMLException or
    // a DOMException.
    long line;
    long column;
};

// A validating reader keeps every problem. A plain reader keeps none and lets a fatal error end
// the parse, so that a malformed document leaves the reader without a document.
class xerces_error_handler : public ErrorHandler
{
public:
    // Must be set before the parse starts, since it decides whether a fatal error is recorded here
    // or thrown.
    void SetCollecting(bool collecting) { m_collecting = collecting; }

    void warning(const SAXParseException& e) override { Collect(e); }
    void error(const SAXParseException& e) override { Collect(e); }
    void fatalError(const SAXParseException& e) override
    {
        // Travels out through parse() to the reader's constructor, whose catch block records it
        // with the public Add. A plain reader that failed therefore has this one problem to
        // report, and no document.
        if (!m_collecting)
            throw e;
        // Returning lets parse() end normally, so the constructor goes on to take the document
        // from the parser even though a fatal error was recorded.
        Add(e);
    }
    // Does nothing, so a reset asked for by the parser cannot drop problems already collected. One
    // handler serves one parse, so nothing stale can build up.
    void resetErrors() override {}

    // Open to the constructor, which reports here the failures that reach it as exceptions instead
    // of handler calls.
    void Add(const ustring& message, long line, long column)
    {
        m_problems.push_back({message, line, column});
    }
    const std::vector<ParseProblem>& Problems() const { return m_problems; }

private:
    void Collect(const SAXParseException& e)
    {
        if (m_collecting)
            Add(e);
    }
    void Add(const SAXParseException& e)
    {
        Add(U(e.getMessage()), static_cast<long>(e.getLineNumber()), static_cast<long>(e.getColumnNumber()));
    }

    std::vector<ParseProblem> m_problems;
    bool m_collecting = false;
};

// Documents are untrusted: nothing they name is fetched. Only the schemas that the program itself
// named in the schema location are loaded.
class trusted_schema_resolver : public XMLEntityResolver
{
public:
    explicit trusted_schema_resolver(const std::string& schemaLocation)
    {
        // A schema location is a whitespace-separated list of namespace and location pairs. Only
        // the locations are kept; a last namespace without a location ends the loop and is
        // ignored, so "urn:a a.xsd urn:b" allows just "a.xsd".
        std::istringstream pairs(schemaLocation);
        std::string uri, location;
        while (pairs >> uri >> location)
            m_locations.insert(location);
    }

    // The parser asks here before it opens anything that a document or schema refers to. It takes
    // over the returned source and deletes it. Null means "not opened", because the constructor
    // turns the parser's default resolution off.
    InputSource* resolveEntity(XMLResourceIdentifier* resource) override
    {
        // The four schema kinds go on to the check of the location; external entities, DTDs and
        // anything else end in the default case.
        switch (resource->getResourceIdentifierType())
        {
        case XMLResourceIdentifier::SchemaGrammar:
        case XMLResourceIdentifier::SchemaImport:
        case XMLResourceIdentifier::SchemaInclude:
        case XMLResourceIdentifier::SchemaRedefine:
            break;
        default:
            return nullptr;
        }
        const XMLCh* systemId = resource->getSystemId();
        // The location is compared as written, not as a resolved path. A schema that a listed
        // schema imports or includes is therefore refused unless its own location is listed in the
        // same spelling.
        if (!systemId || m_locations.count(U(systemId).utf8()) == 0)
            return nullptr;
        // Tells URLs from file paths by the position of the first colon: "http:" has it at 4 and
        // is a URL, a drive letter as in "C:" has it at 1, and a plain relative path gives -1. The
        // last two are opened as local files.
        if (XMLString::indexOf(systemId, chColon) > 1)
            return new URLInputSource(resource->getBaseURI(), systemId);
        return new LocalFileInputSource(resource->getBaseURI(), systemId);
    }

private:
    std::set<std::string> m_locations;
};

// A cursor over the parsed document. m_stack holds the path from the document node to the current
// element; BeginElement goes one level down, NextElement sideways and EndElement up. The getters
// first fetch a Text from the current element, an attribute or a child, and then convert it in
// ReadText, ReadNumber or ReadDateTime. The element getters enter the child and leave it again, so
// the cursor stays where it was.
class xerces_xml_input : public IXMLInput, public IXMLError
{
public:
    xerces_xml_input(const InputSource* source, const ustring& schemaLocation);
    ~xerces_xml_input() override;

    bool GetElementName(ustring& name) override;

    bool GetValue(double& value) override { return ReadNumber(value); }
    bool GetValue(float& value) override { return ReadNumber(value); }
    bool GetValue(short& value) override { return ReadNumber(value); }
    bool GetValue(unsigned short& value) override { return ReadNumber(value); }
    bool GetValue(char& value) override { return ReadNumber(value); }
    bool GetValue(int& value) override { return ReadNumber(value); }
    bool GetValue(unsigned int& value) override { return ReadNumber(value); }
    bool GetValue(unsigned long& value) override { return ReadNumber(value); }
    bool GetValue(unsigned char& value) override { return ReadNumber(value); }
    bool GetValue(long& value) override { return ReadNumber(value); }
    bool GetValue(bool& value) override { return ReadNumber(value); }
    // Text read this way passes through xmltext::Unescape, while the raw getters hand over what
    // the parser produced. A value should be read the way it was written, since the writer's raw
    // calls skip xmltext::Escape in the same manner.
    bool GetText(ustring& text) override { return ReadText(CurrentText(), text, true); }
    bool GetRawText(ustring& text) override { return ReadText(CurrentText(), text, false); }
    bool GetDateTime(ustring& text) override { return ReadDateTime(CurrentText(), text); }

    bool BeginElement(const ustring& name) override;
    bool BeginFirstElement() override;
    bool EndElement(const ustring& name) override;
    bool NextElement(const ustring& name) override;
    bool NextElement() override;

    bool GetAttribute(const ustring& name, ustring& value) override
    {
        return ReadText(Attribute(name), value, true);
    }
    bool GetAttribute(const ustring& name, double& value) override { return AttributeNumber(name, value); }
    bool GetAttribute(const ustring& name, float& value) override { return AttributeNumber(name, value); }
    bool GetAttribute(const ustring& name, int& value) override { return AttributeNumber(name, value); }
    bool GetAttribute(const ustring& name, short& value) override { return AttributeNumber(name, value); }
    bool GetAttribute(const ustring& name, unsigned short& value) override
    {
        return AttributeNumber(name, value);
    }
    bool GetAttribute(const ustring& name, char& value) override { return AttributeNumber(name, value); }
    bool GetAttribute(const ustring& name, long& value) override { return AttributeNumber(name, value); }
    bool GetAttribute(const ustring& name, unsigned int& value) override
    {
        return AttributeNumber(name, value);
    }
    bool GetAttribute(const ustring& name, unsigned long& value) override
    {
        return AttributeNumber(name, value);
    }
    bool GetAttribute(const ustring& name, unsigned char& value) override
    {
        return AttributeNumber(name, value);
    }
    bool GetAttribute(const ustring& name, bool& value) override { return AttributeNumber(name, value); }
    bool GetRawAttribute(const ustring& name, ustring& value) override
    {
        return ReadText(Attribute(name), value, false);
    }
    bool GetDateTimeAttribute(const ustring& name, ustring& value) override
    {
        return ReadDateTime(Attribute(name), value);
    }
    bool GetIdAttribute(const ustring& name, unsigned long& id) override;

    bool GetElementText(const ustring& name, ustring& text) override;
    bool GetElementValue(const ustring& name, double& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, float& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, int& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, short& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, unsigned short& value) override
    {
        return ChildNumber(name, value);
    }
    bool GetElementValue(const ustring& name, char& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, unsigned int& value) override
    {
        return ChildNumber(name, value);
    }
    bool GetElementValue(const ustring& name, unsigned long& value) override
    {
        return ChildNumber(name, value);
    }
    bool GetElementValue(const ustring& name, unsigned char& value) override
    {
        return ChildNumber(name, value);
    }
    bool GetElementValue(const ustring& name, long& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, bool& value) override { return ChildNumber(name, value); }
    bool GetElementValue(const ustring& name, std::vector<unsigned char>& bytes) override;
    bool GetElementRawText(const ustring& name, ustring& text) override;
    bool GetElementDateTime(const ustring& name, ustring& text) override;

    bool ReadObject(IXMLSerializableObject* object) override;
    bool ReadObject(IXMLSerializableObject* object, ustring& name) override;
    bool ReadObject(IXMLSerializableObject*& object, const XMLClassInfo& info) override;
    bool ReadAnyObject(IXMLSerializableObject*& object) override;

    bool AddNamespaceConversions(const std::map<ustring, ustring>& conversions) override;
    bool SetUserData(void* data) override
    {
        m_userData = data;
        return true;
    }
    void* GetUserData() override { return m_userData; }
    bool SetUserString(const ustring& text) override
    {
        m_userString = text;
        return true;
    }
    ustring GetUserString() override { return m_userString; }

    unsigned int GetErrorCount() override
    {
        return static_cast<unsigned int>(m_errorHandler.Problems().size());
    }
    void GetError(unsigned int index, ustring* message, long* line, long* column) override;

private:
    // A text that may be absent.
    struct Text
    {
        // Keeps "not there" apart from "there but empty": the text getters succeed on an empty
        // value, the number getters fail on both.
        bool present = false;
        ustring value;
    };

    // Null when the parse left no document. On a fresh reader this is the document node, so the
    // first BeginElement looks for the root element.
    DOMNode* Current() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    void Enter(DOMNode* node);
    void Leave();
    ustring Resolve(const ustring& name) const;
    ustring Expand(const ustring& qualifiedName) const;
    bool EnterChild(const ustring& name);
    DOMNode* FirstChildElement(DOMNode* node);
    DOMNode* NextSiblingElement(DOMNode* node);

    Text CurrentText() const;
    Text Attribute(const ustring& name) const;
    Text ChildText(const ustring& name);

    static bool ReadText(const Text& text, ustring& target, bool unescape);
    static bool ReadDateTime(const Text& text, ustring& target);
    template <typename T> static bool ReadNumber(const Text& text, T& value)
    {
        // Absent and empty text both answer false and leave `value` alone, so a caller can preset
        // a default. True means that there was text to hand to xmltext::Parse.
        if (!text.present || text.value.empty())
            return false;
        xmltext::Parse(text.value.utf8(), value);
        return true;
    }
    template <typename T> bool ReadNumber(T& value) { return ReadNumber(CurrentText(), value); }
    template <typename T> bool AttributeNumber(const ustring& name, T& value)
    {
        return ReadNumber(Attribute(name), value);
    }
    template <typename T> bool ChildNumber(const ustring& name, T& value)
    {
        return ReadNumber(ChildText(name), value);
    }

    bool ReadEntered(IXMLSerializableObject* object, const ustring& name);

    // The parser keeps plain pointers to the handler, the resolver and the security manager. They
    // are declared before it, so they are destroyed after it; keep this order.
    xerces_error_handler m_errorHandler;
    std::unique_ptr<trusted_schema_resolver> m_resolver;
    std::unique_ptr<SecurityManager> m_securityManager;
    std::unique_ptr<XercesDOMParser> m_parser;
    // One walker serves all searches. It holds no position between calls, since the two helpers
    // set its current node each time.
    DOMTreeWalker* m_walker = nullptr;
    DOMDocument* m_document = nullptr;
    // The path from the document node, at the bottom, to the current element. The document node
    // has no scopes, so m_prefixScopes and m_uriScopes are one entry shorter than this; Enter and
    // Leave must change all three together.
    std::vector<DOMNode*> m_stack;
    ustring m_schemaLocation;
    // Namespace declarations for each entered element, innermost last: from prefix to URI here,
    // which Expand uses, and from URI to prefix in m_uriScopes, which Resolve uses. An empty
    // prefix stands for the default namespace.
    std::vector<std::map<ustring, ustring>> m_prefixScopes;
    std::vector<std::map<ustring, ustring>> m_uriScopes;
    // Maps a URI found in a document to the URI that callers will use for it.
    std::map<ustring, ustring> m_conversions;
    void* m_userData = nullptr;
    ustring m_userString;
};

// Parses at once. No parse failure leaves the constructor: it is recorded as a problem and the
// reader stays without a document, in which state the Begin, Next and Get calls for elements and
// attributes answer false. Callers learn the reason from GetErrorCount and GetError.
xerces_xml_input::xerces_xml_input(const InputSource* source, const ustring& schemaLocation)
    : m_schemaLocation(schemaLocation)
{
    const bool validating = !schemaLocation.empty();
    std::string location = schemaLocation.utf8();
    m_resolver.reset(new trusted_schema_resolver(validating ? location : std::string()));
    m_securityManager.reset(new SecurityManager);
    m_securityManager->setEntityExpansionLimit(kEntityExpansionLimit);

    m_parser.reset(new XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr));
    // Without schemas nothing is validated: a document type that names an outside DTD would turn
    // validation on and make the parser fetch that DTD, which is never loaded, and fail the document.
    m_parser->setValidationScheme(validating ? XercesDOMParser::Val_Auto : XercesDOMParser::Val_Never);
    // Without schemas the parser does no namespace work, and "p:item" is just a tag with a colon
    // in it. Enter reads the declarations itself, so lookups work the same way in both modes.
    m_parser->setDoNamespaces(validating);
    m_parser->setDoSchema(validating);
    m_parser->setValidationSchemaFullChecking(validating);
    if (validating)
        m_parser->setExternalSchemaLocation(location.c_str());
    // Without this a validating reader would stop at the first fatal error by exception and would
    // drop plain validation errors.
    m_errorHandler.SetCollecting(validating);
    m_parser->setErrorHandler(&m_errorHandler);
    m_parser->setLoadExternalDTD(false);
    m_parser->setXMLEntityResolver(m_resolver.get());
    // Makes a null answer from the resolver final. Otherwise the parser would fall back to opening
    // the location on its own.
    m_parser->setDisableDefaultEntityResolution(true);
    m_parser->setSecurityManager(m_securityManager.get());

    bool parsed = false;
    try
    {
        // CreateFileInput passes null when it could not make a source. That counts as not parsed,
        // with no problem recorded.
        if (source)
        {
            m_parser->parse(*source);
            parsed = true;
        }
    }
    catch (const SAXParseException& e)
    {
        m_errorHandler.Add(
            Join(Plain("An error occurred during parsing\n   Message:"), " ", U(e.getMessage())),
            static_cast<long>(e.getLineNumber()), static_cast<long>(e.getColumnNumber()));
    }
    catch (const XMLException& e)
    {
        m_errorHandler.Add(
            Join(Plain("An error occurred during parsing\n   Message:"), " ", U(e.getMessage())), 0, 0);
    }
    catch (const DOMException& e)
    {
        char text[96];
        snprintf(text, sizeof text, "A DOM error occurred during parsing\n   DOMException code: %d",
                 static_cast<int>(e.code));
        m_errorHandler.Add(Plain(text), 0, 0);
    }
    catch (...)
    {
        m_errorHandler.Add(Plain("An error occurred during parsing"), 0, 0);
    }
    // After an exception the parser may hold part of a tree, which is never taken up.
    if (!parsed)
        return;

    m_document = m_parser->getDocument();
    if (m_document)
    {
        // The walker shows elements and nothing else, so white space and comments between tags do
        // not get in the way of the child and sibling searches.
        m_walker = m_document->createTreeWalker(m_document, DOMNodeFilter::SHOW_ELEMENT, nullptr, true);
        // A new walker stands on its root, here the document node. It goes on the stack directly
        // and not through Enter, as it has no declarations to record.
        m_stack.push_back(m_walker->getCurrentNode());
    }
}

xerces_xml_input::~xerces_xml_input()
{
    // The parser owns the document and the walker made on it.
    m_parser.reset();
}

// Makes `node` current and records the namespaces it declares. The scopes are pushed before the
// early return for a node without attributes, so that Leave always finds one of each to pop.
void xerces_xml_input::Enter(DOMNode* node)
{
    m_stack.push_back(node);
    m_prefixScopes.emplace_back();
    m_uriScopes.emplace_back();
    DOMNamedNodeMap* attributes = node->getAttributes();
    if (!attributes)
        return;
    static const XMLCh xmlns[] = {chLatin_x, chLatin_m, chLatin_l, chLatin_n, chLatin_s, chNull};
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
    {
        DOMNode* attribute = attributes->item(i);
        const XMLCh* attributeName = attribute->getNodeName();
        if (!XMLString::startsWith(attributeName, xmlns))
            continue;
        ustring name = U(attributeName);
        ustring prefix;
        // "xmlns:" is 6 units long, so "xmlns:p" gives the prefix "p". A bare "xmlns" has no colon
        // and leaves the prefix empty, for the default namespace.
        if (LastColon(name) != ustring::npos)
            prefix = Sub(name, 6);
        ustring uri = U(attribute->getNodeValue());
        // Converted while the element is entered, so that both maps hold the caller's URI and the
        // lookups need not know of conversions. Elements entered earlier keep what they recorded.
        auto conversion = m_conversions.find(uri);
        if (conversion != m_conversions.end())
            uri = conversion->second;
        m_prefixScopes.back()[prefix] = uri;
        // If an element declares two prefixes for one URI, the later one in map order stays here
        // while m_prefixScopes keeps both. This is why EndElement also compares expanded names.
        m_uriScopes.back()[uri] = prefix;
    }
}

void xerces_xml_input::Leave()
{
    // The document node is never popped, so surplus EndElement calls leave the reader at the top
    // of the document.
    if (m_stack.size() <= 1)
        return;
    m_stack.pop_back();
    m_prefixScopes.pop_back();
    m_uriScopes.pop_back();
}

// Turns a program-form name into the tag expected at the current position. With the prefix "p"
// declared for "urn:a", "urn:a:item" becomes "p:item"; with "urn:a" as the default namespace it
// becomes "item". The innermost declaration of the URI wins.
ustring xerces_xml_input::Resolve(const ustring& name) const
{
    size_t colon = LastColon(name);
    if (colon == ustring::npos)
        return name;
    ustring uri = Sub(name, 0, colon);
    // An undeclared URI stays in place as if it were a prefix, so the name comes back unchanged.
    // Names that already carry a plain prefix pass through in this way.
    ustring prefix = uri;
    for (auto scope = m_uriScopes.rbegin(); scope != m_uriScopes.rend(); ++scope)
    {
        auto found = scope->find(uri);
        if (found != scope->end())
        {
            prefix = found->second;
            break;
        }
    }
    ustring local = Sub(name, colon + 1);
    if (prefix.empty())
        return local;
    return Join(prefix, ":", local);
}

// The reverse of Resolve: "p:item" becomes "urn:a:item" by the innermost declaration of "p". The
// result has the form that callers and the class registry use for names.
ustring xerces_xml_input::Expand(const ustring& qualifiedName) const
{
    size_t colon = LastColon(qualifiedName);
    ustring prefix = colon == ustring::npos ? ustring() : Sub(qualifiedName, 0, colon);
    ustring local = colon == ustring::npos ? qualifiedName : Sub(qualifiedName, colon + 1);
    ustring uri;
    bool found = false;
    for (auto scope = m_prefixScopes.rbegin(); scope != m_prefixScopes.rend() && !found; ++scope)
    {
        auto entry = scope->find(prefix);
        if (entry != scope->end())
        {
            uri = entry->second;
            found = true;
        }
    }
    // Without a colon the empty prefix was looked up, which is the default namespace. If there is
    // none, or its URI is empty, the tag stands as it is.
    if (colon == ustring::npos)
        return uri.empty() ? qualifiedName : Join(uri, ":", local);
    // An undeclared prefix is kept, so "q:item" stays "q:item".
    if (!found)
        uri = prefix;
    return Join(uri, ":", local);
}

DOMNode* xerces_xml_input::FirstChildElement(DOMNode* node)
{
    // Dereferences the walker without a test; callers check m_document first, and the two are set
    // together.
    m_walker->setCurrentNode(node);
    return m_walker->firstChild();
}

DOMNode* xerces_xml_input::NextSiblingElement(DOMNode* node)
{
    m_walker->setCurrentNode(node);
    return m_walker->nextSibling();
}

// Goes to the first child element that answers to `name` by either of two tests, and leaves the
// cursor where it was if there is none. On true the caller owes one EndElement.
bool xerces_xml_input::EnterChild(const ustring& name)
{
    DOMNode* current = Current();
    if (!m_document || !current)
        return false;
    // Resolved before any child is entered, so it reflects the declarations in force around the
    // children.
    ustring resolved = Resolve(name);
    for (DOMNode* child = FirstChildElement(current); child; child = NextSiblingElement(child))
    {
        if (SameIgnoringCase(child->getNodeName(), X(resolved)))
        {
            Enter(child);
            return true;
        }
        // The child's own declarations may give its name the namespace asked for.
        Enter(child);
        if (SameIgnoringCase(X(Expand(U(child->getNodeName()))), X(name)))
            return true;
        // Undoes the trial Enter, so that the next child is judged without this one's
        // declarations.
        Leave();
    }
    return false;
}

bool xerces_xml_input::GetElementName(ustring& name)
{
    DOMNode* current = Current();
    if (!current)
        return false;
    // The expanded name, whatever prefix the document chose for the namespace.
    name = Expand(U(current->getNodeName()));
    return true;
}

bool xerces_xml_input::BeginElement(const ustring& name)
{
    return EnterChild(name);
}

// Enters the first child element whatever its name is; GetElementName then tells what was found,
// as ReadAnyObject does.
bool xerces_xml_input::BeginFirstElement()
{
    DOMNode* current = Current();
    if (!m_document || !current)
        return false;
    DOMNode* child = FirstChildElement(current);
    if (!child)
        return false;
    Enter(child);
    return true;
}

bool xerces_xml_input::EndElement(const ustring& name)
{
    DOMNode* current = Current();
    // Also as BeginElement finds a child, by namespace and local name: a prefix the element itself
    // declares for its namespace again names it as well as the one its tag carries.
    if (!name.empty() && current && !SameIgnoringCase(X(Resolve(name)), current->getNodeName()) &&
        !SameIgnoringCase(X(Expand(U(current->getNodeName()))), X(name)))
        AfxAssertFailedLine(kSource, __LINE__, "0");
    // The cursor goes up even when the name did not match or was empty. The name serves as a check
    // on the nesting and never picks the element to close. It was tested before this step because
    // the element's own declarations end here.
    Leave();
    return true;
}

// Moves on to the nearest later sibling with this tag, skipping others in between. If there is
// none the current element stays current, so a loop still ends with one EndElement.
bool xerces_xml_input::NextElement(const ustring& name)
{
    DOMNode* current = Current();
    if (!m_document || !current)
        return false;
    ustring resolved = Resolve(name);
    for (DOMNode* sibling = NextSiblingElement(current); sibling; sibling = NextSiblingElement(sibling))
    {
        if (SameIgnoringCase(sibling->getNodeName(), X(resolved)))
        {
            // Leave before Enter, so that the sibling takes the current element's place at the
            // same depth and does not inherit its declarations.
            Leave();
            Enter(sibling);
            return true;
        }
    }
    return false;
}

bool xerces_xml_input::NextElement()
{
    DOMNode* current = Current();
    if (!m_document || !current)
        return false;
    DOMNode* sibling = NextSiblingElement(current);
    // The document node has no siblings, so this also ends a call made before any element was
    // entered.
    if (!sibling)
        return false;
    Leave();
    Enter(sibling);
    return true;
}

// Reads the first child node of the current element and no further: "12" followed by a child
// element gives "12", while an element that starts with a child element gives an empty text.
xerces_xml_input::Text xerces_xml_input::CurrentText() const
{
    Text text;
    DOMNode* current = Current();
    // On the document node there is no text to speak of, and the result stays absent.
    if (!current || current->getNodeType() != DOMNode::ELEMENT_NODE)
        return text;
    // The element exists: its text counts as present, even when it has none.
    text.present = true;
    DOMNode* child = current->getFirstChild();
    if (child && child->getNodeValue())
        text.value = U(child->getNodeValue());
    return text;
}

xerces_xml_input::Text xerces_xml_input::Attribute(const ustring& name) const
{
    Text text;
    DOMNode* current = Current();
    if (!current || current->getNodeType() != DOMNode::ELEMENT_NODE)
        return text;
    // Asks for the node and not for the value, since getAttribute answers an empty string for a
    // missing attribute too. The cast holds because the node type was checked above.
    DOMAttr* attribute = static_cast<DOMElement*>(current)->getAttributeNode(X(Resolve(name)));
    if (!attribute)
        return text;
    text.present = true;
    text.value = U(attribute->getValue());
    return text;
}

// Enters the child, reads it and leaves it, so the cursor is back at the parent. Without such a
// child the text is absent and nothing has moved.
xerces_xml_input::Text xerces_xml_input::ChildText(const ustring& name)
{
    Text text;
    if (!EnterChild(name))
        return text;
    text = CurrentText();
    // The child exists: its text counts as present, even when it is empty.
    text.present = true;
    EndElement(name);
    return text;
}

bool xerces_xml_input::ReadText(const Text& text, ustring& target, bool unescape)
{
    if (!text.present)
        return false;
    target = unescape ? xmltext::Unescape(text.value) : text.value;
    return true;
}

// Accepts text of at least 19 units: 10 for the date, 1 for the separator and 8 for the time to
// the second. Shorter text fails without touching `target`.
bool xerces_xml_input::ReadDateTime(const Text& text, ustring& target)
{
    if (!text.present || text.value.size() < 19)
        return false;
    // Exactly 19 units leave no room for a fraction or a time zone, so there is nothing to
    // normalise and the text is copied without being parsed.
    if (text.value.size() == 19)
    {
        target = text.value;
        return true;
    }
    try
    {
        // Longer text is brought to the library's canonical form, which is in UTC: a time of
        // 12:00:00+02:00 comes back as 10:00:00Z.
        XMLDateTime dateTime(X(text.value), XMLPlatformUtils::fgMemoryManager);
        dateTime.parseDateTime();
        XMLCh* canonical = dateTime.getDateTimeCanonicalRepresentation(XMLPlatformUtils::fgMemoryManager);
        if (!canonical)
        {
            target.clear();
            return false;
        }
        target = U(canonical);
        // The canonical text was allocated from this memory manager for the caller, who must give
        // it back to the same one.
        XMLPlatformUtils::fgMemoryManager->deallocate(canonical);
        return true;
    }
    catch (...)
    {
        // The library throws on text that is no date and time. `target` then still has its old
        // value.
        return false;
    }
}

// Like the number getters, but the text goes through xmltext::ParseId, the counterpart of the
// FormatId call in the writer's SetIdAttribute. Missing or empty leaves `id` alone.
bool xerces_xml_input::GetIdAttribute(const ustring& name, unsigned long& id)
{
    Text text = Attribute(name);
    if (!text.present || text.value.empty())
        return false;
    xmltext::ParseId(text.value.utf8(), id);
    return true;
}

bool xerces_xml_input::GetElementText(const ustring& name, ustring& text)
{
    return ReadText(ChildText(name), text, true);
}

bool xerces_xml_input::GetElementRawText(const ustring& name, ustring& text)
{
    return ReadText(ChildText(name), text, false);
}

bool xerces_xml_input::GetElementDateTime(const ustring& name, ustring& text)
{
    return ReadDateTime(ChildText(name), text);
}

bool xerces_xml_input::GetElementValue(const ustring& name, std::vector<unsigned char>& bytes)
{
    ustring text;
    // A missing child leaves `text` empty, so ParseBytes decides the result for a missing and an
    // empty element alike.
    GetElementText(name, text);
    return xmltext::ParseBytes(text.utf8(), bytes);
}

// The object reads itself with the cursor on its element. EndElement follows whether or not that
// worked, so the caller can go on from the parent; for this ReadXML must end each element it
// begins.
bool xerces_xml_input::ReadEntered(IXMLSerializableObject* object, const ustring& name)
{
    if (!BeginElement(name))
        return false;
    bool result = object->ReadXML(*this);
    EndElement(name);
    return result;
}

bool xerces_xml_input::ReadObject(IXMLSerializableObject* object)
{
    if (!object)
        return false;
    const XMLClassInfo* info = object->GetXMLClassInfo();
    if (!info)
        return false;
    return ReadEntered(object, ustring(info->qualifiedName));
}

bool xerces_xml_input::ReadObject(IXMLSerializableObject* object, ustring& name)
{
    if (!object)
        return false;
    // An empty name is filled in from the class information, and the caller gets it back through
    // the reference.
    if (name.empty())
    {
        const XMLClassInfo* info = object->GetXMLClassInfo();
        if (!info)
            return false;
        name = ustring(info->qualifiedName);
    }
    return ReadEntered(object, name);
}

// Creates the object once its element has been found, so a missing element leaves `object`
// untouched. After that the caller holds the new object, even if ReadXML failed and the result is
// false; nothing here deletes it.
bool xerces_xml_input::ReadObject(IXMLSerializableObject*& object, const XMLClassInfo& info)
{
    ustring name(info.qualifiedName);
    if (!BeginElement(name))
        return false;
    object = CreateXMLObject(&info);
    bool result = object && object->ReadXML(*this);
    EndElement(name);
    return result;
}

// Lets the document choose the class: the expanded name of the first child element is the key into
// the class registry. It looks at that one child only and returns to the parent afterwards.
bool xerces_xml_input::ReadAnyObject(IXMLSerializableObject*& object)
{
    if (!BeginFirstElement())
        return false;
    ustring name;
    GetElementName(name);
    object = CreateXMLObject(FindXMLClassInfo(name.utf8()));
    bool result = object && object->ReadXML(*this);
    // The element was entered without a given name, so there is none to check; an empty name skips
    // the comparison.
    EndElement(ustring());
    return result;
}

bool xerces_xml_input::AddNamespaceConversions(const std::map<ustring, ustring>& conversions)
{
    // insert keeps existing entries, so the first conversion given for a URI stays. Call this
    // before entering the elements that declare the URI, because Enter applies the conversions.
    m_conversions.insert(conversions.begin(), conversions.end());
    return true;
}

void xerces_xml_input::GetError(unsigned int index, ustring* message, long* line, long* column)
{
    // A missing output pointer or an index past the last problem leaves all outputs as they were.
    if (!message || !line || !column || index >= GetErrorCount())
        return;
    const ParseProblem& problem = m_errorHandler.Problems()[index];
    *message = problem.message;
    *line = problem.line;
    *column = problem.column;
}

IXMLInput* CreateInput(const InputSource* source, const ustring& schemaLocation)
{
    return new xerces_xml_input(source, schemaLocation);
}

IXMLInput* CreateFileInput(const ustring& path, const ustring& schemaLocation)
{
    // Lives to the end of this function, which is enough: the reader's constructor parses at once
    // and keeps no pointer to the source.
    std::unique_ptr<InputSource> source;
    try
    {
        source.reset(new LocalFileInputSource(X(path)));
    }
    catch (...)
    {
    }
    return CreateInput(source.get(), schemaLocation);
}

// ---------------------------------------------------------------------------------------------
// Writer

class xerces_xml_output : public IXMLOutput
{
public:
    // Builds the document in memory. Nothing reaches the stream or the path until the destructor
    // runs, so the stream is borrowed and must outlive the writer.
    xerces_xml_output(std::ostream* stream, const ustring& path, const ustring& rootName,
                      const ustring& namespaceURI, const ustring& prefix);
    ~xerces_xml_output() override;

    bool BeginElement(const ustring& name) override { return Begin(name, nullptr); }
    bool BeginElement(const ustring& name, const ustring& text) override { return Begin(name, &text); }
    bool BeginElement(const ustring& name, const char* text) override
    {
        ustring value;
        // Null or malformed text answers false before any element is opened, so the caller must
        // not end one. WriteElement with a C string differs: it writes the element with empty
        // text.
        return FromUtf8(text, value) && Begin(name, &value);
    }
    bool BeginElement(const ustring& name, double value) override { return BeginFormatted(name, value); }
    bool BeginElement(const ustring& name, float value) override { return BeginFormatted(name, value); }
    bool BeginElement(const ustring& name, int value) override { return BeginFormatted(name, value); }
    bool BeginElement(const ustring& name, long value) override { return BeginFormatted(name, value); }
    bool BeginElement(const ustring& name, unsigned long value) override
    {
        return BeginFormatted(name, value);
    }
    // Booleans are written as 1 or 0 by passing an int on to the int overload, here and in the
    // attribute, text and element calls.
    bool BeginElement(const ustring& name, bool value) override { return BeginElement(name, value ? 1 : 0); }
    void EndElement(const ustring& name) override;

    // The serialiser escapes markup by itself. xmltext::Escape is a layer above that, which the
    // reader's GetText, GetAttribute and GetElementText take off again with xmltext::Unescape.
    void SetAttribute(const ustring& name, const ustring& value) override
    {
        Attribute(name, xmltext::Escape(value));
    }
    void SetAttribute(const ustring& name, double value) override { Attribute(name, xmltext::Format(value)); }
    void SetAttribute(const ustring& name, float value) override { Attribute(name, xmltext::Format(value)); }
    void SetAttribute(const ustring& name, int value) override { Attribute(name, xmltext::Format(value)); }
    void SetAttribute(const ustring& name, short value) override { Attribute(name, xmltext::Format(value)); }
    void SetAttribute(const ustring& name, unsigned short value) override
    {
        Attribute(name, xmltext::Format(value));
    }
    void SetAttribute(const ustring& name, char value) override { Attribute(name, xmltext::Format(value)); }
    void SetAttribute(const ustring& name, const char* value) override
    {
        ustring text;
        // Null or malformed text sets no attribute at all, rather than an empty one.
        if (FromUtf8(value, text))
            Attribute(name, text);
    }
    void SetAttribute(const ustring& name, long value) override { Attribute(name, xmltext::Format(value)); }
    void SetAttribute(const ustring& name, unsigned int value) override
    {
        Attribute(name, xmltext::Format(value));
    }
    void SetAttribute(const ustring& name, unsigned long value) override
    {
        Attribute(name, xmltext::Format(value));
    }
    void SetAttribute(const ustring& name, unsigned char value) override
    {
        Attribute(name, xmltext::Format(value));
    }
    void SetAttribute(const ustring& name, bool value) override { SetAttribute(name, value ? 1 : 0); }
    void SetRawAttribute(const ustring& name, const ustring& value) override { Attribute(name, value); }
    void SetIdAttribute(const ustring& name, unsigned long id) override
    {
        Attribute(name, xmltext::FormatId(id));
    }

    ustring DeclareDefaultNamespace(const ustring& uri) override;
    ustring DeclareNamespace(const ustring& uri, const ustring& prefix) override;

    void WriteText(const ustring& text) override { Text(xmltext::Escape(text)); }
    void WriteText(double value) override { Text(xmltext::Format(value)); }
    void WriteText(float value) override { Text(xmltext::Format(value)); }
    void WriteText(int value) override { Text(xmltext::Format(value)); }
    void WriteText(short value) override { Text(xmltext::Format(value)); }
    void WriteText(unsigned short value) override { Text(xmltext::Format(value)); }
    void WriteText(char value) override { Text(xmltext::Format(value)); }
    void WriteText(const char* text) override { Text(Utf8OrEmpty(text)); }
    void WriteText(long value) override { Text(xmltext::Format(value)); }
    void WriteText(unsigned int value) override { Text(xmltext::Format(value)); }
    void WriteText(unsigned long value) override { Text(xmltext::Format(value)); }
    void WriteText(unsigned char value) override { Text(xmltext::Format(value)); }
    void WriteText(bool value) override { WriteText(value ? 1 : 0); }
    void WriteRawText(const ustring& text) override { Text(text); }

    void WriteElement(const ustring& name, const ustring& text) override
    {
        Leaf(name, xmltext::Escape(text));
    }
    void WriteElement(const ustring& name, double value) override { Leaf(name, xmltext::Format(value)); }
    void WriteElement(const ustring& name, float value) override { Leaf(name, xmltext::Format(value)); }
    void WriteElement(const ustring& name, int value) override { Leaf(name, xmltext::Format(value)); }
    void WriteElement(const ustring& name, short value) override { Leaf(name, xmltext::Format(value)); }
    void WriteElement(const ustring& name, unsigned short value) override
    {
        Leaf(name, xmltext::Format(value));
    }
    void WriteElement(const ustring& name, char value) override { Leaf(name, xmltext::Format(value)); }
    void WriteElement(const ustring& name, const char* text) override { Leaf(name, Utf8OrEmpty(text)); }
    void WriteElement(const ustring& name, long value) override { Leaf(name, xmltext::Format(value)); }
    void WriteElement(const ustring& name, unsigned int value) override
    {
        Leaf(name, xmltext::Format(value));
    }
    void WriteElement(const ustring& name, unsigned long value) override
    {
        Leaf(name, xmltext::Format(value));
    }
    void WriteElement(const ustring& name, unsigned char value) override
    {
        Leaf(name, xmltext::Format(value));
    }
    void WriteElement(const ustring& name, bool value) override { WriteElement(name, value ? 1 : 0); }
    void WriteElement(const ustring& name, const std::vector<unsigned char>& bytes) override
    {
        WriteElement(name, xmltext::FormatBytes(bytes));
    }
    void WriteRawElement(const ustring& name, const ustring& text) override { Leaf(name, text); }

    bool WriteObject(IXMLSerializableObject* object) override;
    bool WriteObject(IXMLSerializableObject* object, ustring& name) override;

    ustring GetXMLText() override;

    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() override { return m_userData; }
    void SetUserData2(void* data) override { m_userData2 = data; }
    void* GetUserData2() override { return m_userData2; }
    // Handed to ShouldWrite by WriteObject, so set it before the objects it should affect are
    // written.
    void SetWriteContext(const ustring& context) override { m_writeContext = context; }
    ustring GetWriteContext() override { return m_writeContext; }

    bool HasDocument() const { return m_document != nullptr; }

private:
    DOMElement* Current() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    // For calls that have no result to report a bad text with: null and malformed input turn into
    // an empty string.
    static ustring Utf8OrEmpty(const char* text)
    {
        ustring result;
        FromUtf8(text, result);
        return result;
    }
    ustring Resolve(const ustring& name);
    DOMElement* NewElement(const ustring& name);
    bool Begin(const ustring& name, const ustring* text);
    template <typename T> bool BeginFormatted(const ustring& name, T value)
    {
        ustring text = xmltext::Format(value);
        return Begin(name, &text);
    }
    void Attribute(const ustring& name, const ustring& value);
    void Text(const ustring& text);
    void Leaf(const ustring& name, const ustring& text);
    bool WriteNamed(IXMLSerializableObject* object, const ustring& name);
    // Serialises the document into bytes; throws what the library throws.
    std::string Serialize();
    void WriteOut();

    DOMDocument* m_document = nullptr;
    // The open elements, root first. The root is put here by the constructor, so content can be
    // written straight away.
    std::vector<DOMElement*> m_stack;
    std::ostream* m_stream;
    ustring m_path;
    // From URI to prefix, one scope for each entry of m_stack, innermost last. Begin and
    // EndElement must change both together.
    std::vector<std::map<ustring, ustring>> m_uriScopes;
    // Counts through the whole document and is never reset, so two generated prefixes are never
    // the same.
    unsigned long m_prefixCounter = 0;
    void* m_userData = nullptr;
    void* m_userData2 = nullptr;
    ustring m_writeContext;
};

// On failure the writer is left without a document and without an open element. Each writing call
// then does nothing or answers false, and the destructor writes no output.
xerces_xml_output::xerces_xml_output(std::ostream* stream, const ustring& path, const ustring& rootName,
                                     const ustring& namespaceURI, const ustring& prefix)
    : m_stream(stream), m_path(path)
{
    static const XMLCh core[] = {chLatin_C, chLatin_o, chLatin_r, chLatin_e, chNull};
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(core);
    if (!implementation)
        return;
    ustring qualifiedName = prefix.empty() ? rootName : Join(prefix, ":", rootName);
    // Every element, the root included, is made without namespace information of the library's
    // own: the declarations are plain attributes, and the serialiser adds none of its own.
    try
    {
        m_document = implementation->createDocument();
        m_document->appendChild(m_document->createElement(X(qualifiedName)));
    }
    catch (...)
    {
        // The document may exist although its root could not be made, for example when the root
        // name is not a valid XML name. It belongs to this class and is released by hand.
        if (m_document)
            m_document->release();
        m_document = nullptr;
        return;
    }
    m_stack.push_back(m_document->getDocumentElement());
    m_uriScopes.emplace_back();
    // The root is in its namespace, declared on the root itself.
    if (!namespaceURI.empty())
    {
        ustring attribute = prefix.empty() ? Plain("xmlns") : Join(Plain("xmlns"), ":", prefix);
        m_document->getDocumentElement()->setAttribute(X(attribute), X(namespaceURI));
    }
    m_uriScopes.back()[namespaceURI] = ustring();
}

xerces_xml_output::~xerces_xml_output()
{
    // Has to come before the release, as it serialises the document. WriteOut handles its own
    // errors, because an exception must not leave a destructor.
    WriteOut();
    if (m_document)
        m_document->release();
}

// Turns a program-form name into a tag or attribute name. Whatever stands before the last colon is
// taken as a URI; if no open element declares it, a prefix is made up and declared. This can
// therefore add an attribute to the current element.
ustring xerces_xml_output::Resolve(const ustring& name)
{
    size_t colon = LastColon(name);
    if (colon == ustring::npos)
        return name;
    ustring uri = Sub(name, 0, colon);
    ustring local = Sub(name, colon + 1);
    bool found = false;
    ustring prefix;
    for (auto scope = m_uriScopes.rbegin(); scope != m_uriScopes.rend() && !found; ++scope)
    {
        auto entry = scope->find(uri);
        if (entry != scope->end())
        {
            prefix = entry->second;
            found = true;
        }
    }
    if (!found)
    {
        char generated[32];
        snprintf(generated, sizeof generated, "n%lu", m_prefixCounter++);
        // Declared on the current element. For a new child that is its parent: the first
        // "urn:a:item" puts xmlns:n0 on the parent and gets the tag "n0:item", and later siblings
        // find "n0" instead of making another.
        prefix = DeclareNamespace(uri, Plain(generated));
    }
    if (prefix.empty())
        return local;
    return Join(prefix, ":", local);
}

// Adds the element to the current one without opening it: Begin goes on to push it, Leaf leaves it
// closed. Null means that nothing is open or that the library refused the name.
DOMElement* xerces_xml_output::NewElement(const ustring& name)
{
    DOMElement* parent = Current();
    if (!parent)
        return nullptr;
    ustring qualifiedName = Resolve(name);
    try
    {
        DOMElement* element = m_document->createElement(X(qualifiedName));
        parent->appendChild(element);
        return element;
    }
    catch (const DOMException&)
    {
        return nullptr;
    }
}

bool xerces_xml_output::Begin(const ustring& name, const ustring* text)
{
    DOMElement* element = NewElement(name);
    if (!element)
        return false;
    // Empty text adds no node, so the element stays without content until something is written
    // into it.
    if (text && !text->empty())
        element->appendChild(m_document->createTextNode(X(*text)));
    m_stack.push_back(element);
    // An empty scope for what the new element will declare. The element's own tag was resolved
    // before this, in the scopes of its parent.
    m_uriScopes.emplace_back();
    return true;
}

// Closes the current element whatever `name` says; a wrong name is asserted after the element has
// been popped. An empty name skips the check, and with nothing open the call does nothing.
void xerces_xml_output::EndElement(const ustring& name)
{
    DOMElement* current = Current();
    if (!current)
        return;
    // The tag was named in its parent, before the element's own declarations, which end with it: the
    // name is resolved there again.
    m_uriScopes.pop_back();
    m_stack.pop_back();
    if (!name.empty() && !SameIgnoringCase(X(Resolve(name)), current->getTagName()))
        AfxAssertFailedLine(kSource, __LINE__, "0");
}

void xerces_xml_output::Attribute(const ustring& name, const ustring& value)
{
    if (!Current())
        return;
    // May declare a generated prefix on this same element, so the declaration and the attribute
    // that needs it end up together.
    ustring qualifiedName = Resolve(name);
    try
    {
        // Setting a name a second time replaces the earlier value. A name that the library refuses
        // is dropped without a report, as the setters have no result.
        Current()->setAttribute(X(qualifiedName), X(value));
    }
    catch (const DOMException&)
    {
    }
}

// Writes the declaration as a plain attribute of the current element and records it for Resolve.
// Call it after BeginElement and before the attributes and children that use the URI; the
// element's own tag is already fixed by then.
ustring xerces_xml_output::DeclareNamespace(const ustring& uri, const ustring& prefix)
{
    ustring attribute = prefix.empty() ? Plain("xmlns") : Join(Plain("xmlns"), ":", prefix);
    if (DOMElement* current = Current())
    {
        try
        {
            current->setAttribute(X(attribute), X(uri));
        }
        catch (const DOMException&)
        {
        }
    }
    // Declaring the same URI again on one element replaces the prefix used for later names; names
    // already written keep the earlier prefix, whose attribute stays.
    if (!m_uriScopes.empty())
        m_uriScopes.back()[uri] = prefix;
    return prefix;
}

ustring xerces_xml_output::DeclareDefaultNamespace(const ustring& uri)
{
    DeclareNamespace(uri, ustring());
    // The empty prefix tells the caller that names in this namespace are written without one.
    return ustring();
}

// Appends a new text node after what the element already holds, so repeated calls add up and do
// not overwrite.
void xerces_xml_output::Text(const ustring& text)
{
    if (DOMElement* current = Current())
        current->appendChild(m_document->createTextNode(X(text)));
}

// Writes a complete element in one step and leaves the current element as it was, so no EndElement
// follows. If the element could not be made, the text is dropped with it.
void xerces_xml_output::Leaf(const ustring& name, const ustring& text)
{
    if (DOMElement* element = NewElement(name))
        element->appendChild(m_document->createTextNode(X(text)));
}

// Opens the element, lets the object write its content, and closes it. WriteXML must end each
// element it begins, or the name check in EndElement fails. False means that the element could not
// be opened.
bool xerces_xml_output::WriteNamed(IXMLSerializableObject* object, const ustring& name)
{
    if (!BeginElement(name))
        return false;
    object->WriteXML(*this);
    EndElement(name);
    return true;
}

bool xerces_xml_output::WriteObject(IXMLSerializableObject* object)
{
    if (!object)
        return false;
    // An object that declines to be written in this context is not an error: nothing is added and
    // the answer is true.
    if (!object->ShouldWrite(m_writeContext))
        return true;
    const XMLClassInfo* info = object->GetXMLClassInfo();
    if (!info)
        return false;
    return WriteNamed(object, ustring(info->qualifiedName));
}

bool xerces_xml_output::WriteObject(IXMLSerializableObject* object, ustring& name)
{
    if (!object)
        return false;
    // As in the reader, an empty name is filled in from the class information and handed back to
    // the caller.
    if (name.empty())
    {
        const XMLClassInfo* info = object->GetXMLClassInfo();
        if (!info)
            return false;
        name = ustring(info->qualifiedName);
    }
    return WriteNamed(object, name);
}

std::string xerces_xml_output::Serialize()
{
    std::string bytes;
    if (!m_document)
        return bytes;
    static const XMLCh ls[] = {chLatin_L, chLatin_S, chNull};
    DOMImplementationLS* implementation =
        static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(ls));
    DOMLSSerializer* serializer = implementation->createLSSerializer();
    DOMLSOutput* output = implementation->createLSOutput();
    try
    {
        DOMConfiguration* config = serializer->getDomConfig();
        // setParameter throws on a setting the serialiser does not support, so each one is asked
        // for first and left out if unsupported.
        if (config->canSetParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true))
            config->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true);
        if (config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        // The number is the starting capacity of the buffer, not a limit; the target grows as the
        // serialiser writes.
        MemBufFormatTarget target(1023);
        output->setByteStream(&target);
        bool written = serializer->write(m_document, output);
        // Copied out here because the buffer belongs to `target`, which goes at the end of this
        // block.
        bytes.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
        output->release();
        serializer->release();
        if (!written)
            throw std::runtime_error("serialisation failed");
    }
    catch (...)
    {
        output->release();
        serializer->release();
        throw;
    }
    return bytes;
}

// A snapshot that may be taken at any moment: elements still open appear with their end tags, as
// the tree is what gets serialised. Without a document, or on any failure, the text is empty.
ustring xerces_xml_output::GetXMLText()
{
    try
    {
        std::string bytes = Serialize();
        return ustring(bytes.data(), bytes.size());
    }
    catch (...)
    {
        return ustring();
    }
}

// Called by the destructor, so failures end here in an assertion and a line on stderr; the creator
// of the writer gets no result.
void xerces_xml_output::WriteOut()
{
    // With neither a stream nor a path the writer serves GetXMLText alone, and serialising here
    // would be wasted work.
    if (!m_document || (!m_stream && m_path.empty()))
        return;
    try
    {
        // Serialised in memory first, so a failure never leaves a half-written file.
        std::string bytes = Serialize();
        // Stream and path are independent: when both were given, both receive the same bytes.
        if (m_stream)
            m_stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!m_path.empty())
        {
            std::ofstream file(m_path.utf8(), std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // The stream buffers what it is given, so a full disk may not show until the flush.
            // The state is tested after it for that reason.
            file.flush();
            if (!file)
                throw std::runtime_error("write failed");
        }
    }
    catch (const XMLException& e)
    {
        AfxAssertFailedLine(kSource, __LINE__, "false");
        fprintf(stderr, "Error: %s:%lu %s", e.getSrcFile() ? e.getSrcFile() : "",
                static_cast<unsigned long>(e.getSrcLine()), U(e.getMessage()).utf8().c_str());
    }
    catch (...)
    {
        AfxAssertFailedLine(kSource, __LINE__, "false");
        fprintf(stderr, "Error: Unable to write file");
    }
}

IXMLOutput* CreateOutput(std::ostream* stream, const ustring& path, const ustring& rootName,
                         const ustring& namespaceURI, const ustring& prefix)
{
    // Each writer holds one initialisation of the library, given back by DestroyXMLOutput. Null
    // means that the library could not start, and then there is nothing to destroy.
    if (!InitializeXMLPlatform())
        return nullptr;
    return new xerces_xml_output(stream, path, rootName, namespaceURI, prefix);
}

// Not null does not mean that the document was read: a missing or malformed file also gives a
// reader, one without a document. An empty schema location turns validation off.
IXMLInput* CreateXMLInput(const ustring& path, const ustring& schemaLocation)
{
    if (!InitializeXMLPlatform())
        return nullptr;
    return CreateFileInput(path, schemaLocation);
}

// Parses during the call, so the bytes need not be kept afterwards. There is no schema location to
// give here, so input from memory is not validated.
IXMLInput* CreateXMLInputFromMemory(const unsigned char* bytes, unsigned int size)
{
    if (!InitializeXMLPlatform())
        return nullptr;
    static const char* const kBufferId = "Input Stream";
    // The last argument tells the source not to take over the buffer, which stays the caller's to
    // free.
    MemBufInputSource source(bytes, size, kBufferId, false);
    return CreateInput(&source, ustring());
}

// The reader goes first, because freeing its parser and document still needs the library. Each
// call gives back one initialisation, so call it once for each reader that was created.
void DestroyXMLInput(IXMLInput* input)
{
    delete input;
    TerminateXMLPlatform();
}

// Deleting the writer is what serialises and writes its document, so the library must not be
// terminated before that.
void DestroyXMLOutput(IXMLOutput* output)
{
    delete output;
    TerminateXMLPlatform();
}

// Filled by position: the entries must stay in the order of XMLIOModule's members, or the loader
// would call the wrong function.
const XMLIOModule kModule = {XMLIOModule::kVersion,    InitializeXMLPlatform, CreateXMLInput,
                             CreateXMLInputFromMemory, DestroyXMLInput,       CreateOutput,
                             DestroyXMLOutput};

} // namespace

} // namespace tavrel

// C linkage keeps the name unmangled so that it can be looked up by name, and default visibility
// exports it even if the module is built with hidden symbols. The table is static, so the pointer
// holds as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const tavrel::XMLIOModule* KvXMLIOModule()
{
    return &tavrel::kModule;
}
