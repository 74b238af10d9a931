// Images in document packages: an element names its image by reference id and file name; the image
// itself is stored once per package in the reference folder of the persister that is saving, and
// read back once per id, shared with an identical image of the active model.
#pragma once

#include "foundation/ustring.h"

class CDib;
namespace tavrel
{
class IXMLInput;
class IXMLOutput;
class XMLClassInfo;
} // namespace tavrel

void WriteImageXML(tavrel::IXMLOutput& output, const ustring& elementName, CDib* pDib,
                   const ustring& fileName);
// The image of the current element; null when it cannot be loaded. A new image belongs to the
// caller, a shared one to the model (either way the caller adds its own reference to keep it).
CDib* ReadImageXML(tavrel::IXMLInput& input);
CDib* ReadImageElementXML(tavrel::IXMLInput& input, const ustring& elementName);
// The image list element of an XML-registered owner: <ns:images><ns:image .../></ns:images>.
void WriteImagesXML(tavrel::IXMLOutput& output, const tavrel::XMLClassInfo& owner, CDib* pDib,
                    const ustring& fileName);
CDib* ReadImagesXML(tavrel::IXMLInput& input, const tavrel::XMLClassInfo& owner);
