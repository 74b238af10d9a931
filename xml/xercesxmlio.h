// The XML reader and writer over the Xerces-C DOM. Every creation starts the XML library once and
// the matching destroy function releases it once, so no library object outlives its release. The
// library comes in a module loaded with the first of these calls; when it cannot be loaded, every
// creation answers null.
#pragma once

#include <iosfwd>

#include "xml/xmlio.h"

namespace tavrel
{

// Starts the XML library (once more; never released); false when it cannot start.
bool InitializeXMLPlatform();

// A reader parses the whole document at once. A document that cannot be parsed still gives a
// reader, one without a document, on which every read answers false. The reader also answers
// IXMLError (dynamic_cast) with the problems the parse reported.
// External entities and DTDs are never loaded; a validating reader loads only the schemas named in
// its schema location (pairs of namespace URI and schema location).
IXMLInput* CreateXMLInput(const ustring& path);
IXMLInput* CreateXMLInput(const ustring& path, const ustring& schemaLocation);
IXMLInput* CreateXMLInputFromMemory(const unsigned char* bytes, unsigned int size);
void DestroyXMLInput(IXMLInput*& input);

// A writer starts with the root element open; destroying it writes the document to the stream
// (which must outlive the writer) or to the file.
IXMLOutput* CreateXMLOutput(std::ostream* stream, const ustring& rootName, const ustring& namespaceURI,
                            const ustring& prefix);
IXMLOutput* CreateXMLOutput(const ustring& path, const ustring& rootName, const ustring& namespaceURI,
                            const ustring& prefix);
void DestroyXMLOutput(IXMLOutput*& output);

} // namespace tavrel
