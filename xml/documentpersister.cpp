/*
 * Saves a document as a zip package and loads it back, by way of a working folder that holds a
 * file for each part. Save writes properties, thumbnail, references, document and additional files
 * in that order, then zips the folder; Load unpacks and reads the parts in the same order.
 * WritePart and ReadPart do the XML framing and pick the content routine by part kind, while
 * virtual hooks let a derived class supply the content. The reference maps hold for one save or
 * load, during which GetCurrent gives the running persister.
 */
#include "xml/documentpersister.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "platform/base/atomicfile.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/pathtext.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlhelpers.h"
#include "xml/xmlnamespaces.h"
#include "xml/ziparchive.h"

namespace tavrel
{

const ustring kDocumentFileName("document.xml");

namespace
{

// One pointer for the whole process, null when no persister is current; it does not own the
// object.
DocumentPersister* s_current = nullptr;

// Selects the content routine in WritePart and ReadPart. It travels as an int, because the class
// declaration cannot see a type from this unnamed namespace.
enum PartKind
{
    kPropertiesPart,
    kReferencesPart,
    kDocumentPart
};

// Joins namespace and local name with a colon: "urn:x" and "title" give "urn:x:title".
ustring Qualified(const ustring& uri, const char* local)
{
    return uri + ustring(":") + ustring(local);
}

// The work folder was made by this process (GetWorkFolder), in the user's private temporary folder.
void RemoveWorkFolder(const ustring& folder)
{
    // An empty name means that no folder was made, so there is nothing to remove.
    if (!folder.empty())
        platform::FileManager::removeFolderMadeForWork(
            std::filesystem::path(utils::ToFileSystemString(folder)));
}

time_t Now()
{
    return static_cast<time_t>(platform::currentTime());
}

// Makes a persister current for one scope and puts the previous one back on every way out.
class CurrentScope
{
public:
    // SetCurrent returns the persister it displaces, so one call both installs the new one and
    // remembers the old. Nested scopes unwind in reverse order.
    explicit CurrentScope(DocumentPersister* persister) : m_previous(DocumentPersister::SetCurrent(persister))
    {
    }
    ~CurrentScope() { DocumentPersister::SetCurrent(m_previous); }
    // A copy would restore the previous persister a second time, at the wrong moment.
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    DocumentPersister* m_previous;
};

} // namespace

DocumentPersister::PartDescriptor::PartDescriptor(const ustring& name_, const ustring& fileName_,
                                                  const ustring& prefix_, const ustring& namespaceURI_,
                                                  const ustring& schemaLocation_)
    : name(name_), fileName(fileName_), prefix(prefix_), namespaceURI(namespaceURI_),
      schemaLocation(schemaLocation_)
{
}

// modified copies created, which works because created is declared first in the struct. A new
// document thus has two equal times instead of two separate clock readings.
DocumentPersister::DocumentProperties::DocumentProperties()
    : thumbnail("doc_thumbnail.png"), generatorName("unknown"), generatorVersion(0.0f), created(Now()),
      modified(created), revision(0)
{
}

// Only the document part is described by the caller; the other two have fixed names and prefixes,
// with the namespace plus ".xsd" as schema location. m_propertiesExtension stays empty here, and
// WritePart adds no extension until a derived class fills in its namespace.
DocumentPersister::DocumentPersister(const PartDescriptor& document)
    : m_lastReferenceId(0), m_document(document),
      m_documentProperties(ustring("documentProperties"), ustring("documentProperties.xml"), ustring("dp"),
                           ustring(kDocumentPropertiesNamespace),
                           ustring(kDocumentPropertiesNamespace) + ustring(".xsd")),
      m_references(ustring("references"), ustring("references.xml"), ustring("r"),
                   ustring(kReferencesNamespace), ustring(kReferencesNamespace) + ustring(".xsd"))
{
}

DocumentPersister::~DocumentPersister()
{
    // Catches a folder still present because a save stopped early or GetWorkFolder was called
    // outside Save and Load.
    RemoveWorkFolder(m_workFolder);
}

DocumentPersister* DocumentPersister::SetCurrent(DocumentPersister* persister)
{
    DocumentPersister* previous = s_current;
    s_current = persister;
    return previous;
}

DocumentPersister* DocumentPersister::GetCurrent()
{
    return s_current;
}

// The defaults of the bool hooks answer true because WriteAllParts and ReadAllParts chain them
// with &&. An override that returns false stops the chain and fails the whole save or load.
bool DocumentPersister::WriteThumbnail(const ustring&)
{
    return true;
}

bool DocumentPersister::WriteAdditionalFiles(const ustring&)
{
    return true;
}

void DocumentPersister::WriteExtendedProperties(IXMLOutput*) {}

void DocumentPersister::WriteReferenceList(IXMLOutput*) {}

bool DocumentPersister::ReadThumbnail(const ustring&)
{
    return true;
}

bool DocumentPersister::ReadAdditionalFiles(const ustring&)
{
    return true;
}

void DocumentPersister::BeginRead() {}

void DocumentPersister::EndRead() {}

bool DocumentPersister::ReadReferenceList(IXMLInput*)
{
    return true;
}

bool DocumentPersister::ReadExtendedProperties(IXMLInput*)
{
    return true;
}

// Runs at the start of Save and Load so that ids and pointers from an earlier run cannot leak into
// the new one. Properties, package path and namespace conversions are kept.
void DocumentPersister::Reset()
{
    m_lastReferenceId = 0;
    m_referenceIds.clear();
    m_readReferences.clear();
    m_referenceFileNames.clear();
    RemoveWorkFolder(m_workFolder);
    m_workFolder.clear();
}

ustring DocumentPersister::GetWorkFolder()
{
    // The folder is made once and reused, so all parts of one save or load meet in the same place.
    // If it has vanished from disk, a new one is made.
    if (!m_workFolder.empty() && utils::IsDirectory(m_workFolder))
        return m_workFolder;
    // name goes in as the prefix for the folder and comes back as the folder's path.
    ustring name = m_document.prefix;
    try
    {
        if (!utils::MakeTempDir(utils::GetTempDirectory(), name))
            name.clear();
    }
    catch (const std::runtime_error&)
    {
        // Already reported by the assertion handler; the save or load fails cleanly.
        name.clear();
    }
    // On failure this stores an empty string, which callers must check for; the next call then
    // tries again.
    m_workFolder = name;
    return m_workFolder;
}

void DocumentPersister::DeleteFromWorkFolder(const ustring& name)
{
    ustring folder = GetWorkFolder();
    if (!folder.empty())
        utils::DeleteFile(utils::CombinePath(folder, name));
}

ustring DocumentPersister::GetReferenceFolder()
{
    ustring work = GetWorkFolder();
    if (work.empty())
        return ustring();
    // Lies inside the working folder, so Reset and the destructor remove it along with the rest.
    ustring folder = utils::CombinePath(work, ustring("ref"));
    if (!utils::IsDirectory(folder))
        utils::CreateDirectory(folder, true);
    return folder;
}

// Gives one id per object address: the first call for an object assigns it, later calls return the
// same id and ignore fileName. Since the address is the key, an object must stay alive until the
// save is over, or another one at the same address would be taken for it.
unsigned DocumentPersister::AddReference(const void* object, bool* isNew, const ustring& fileName)
{
    uintptr_t key = reinterpret_cast<uintptr_t>(object);
    auto found = m_referenceIds.find(key);
    if (found != m_referenceIds.end())
    {
        if (isNew)
            *isNew = false;
        return found->second;
    }
    if (isNew)
        *isNew = true;
    // Incremented before use, so the first id after a Reset is 1.
    unsigned id = ++m_lastReferenceId;
    m_referenceIds[key] = id;
    if (!fileName.empty())
    {
        // Plain concatenation: the file name is never used as a format.
        ustring extension = utils::GetFileExtension(fileName);
        // The id in the name keeps files with equal base names apart: base "brick", extension
        // "png" and id 3 give "brick_3.png".
        ustring base = utils::GetFileName(fileName, false);
        m_referenceFileNames[id] =
            base + ustring("_") + ustring(std::to_string(id)) + ustring(".") + extension;
    }
    return id;
}

// Gives an empty string both for an unknown id and for a reference added without a file name.
ustring DocumentPersister::GetReferenceFileName(unsigned id) const
{
    auto found = m_referenceFileNames.find(id);
    return found != m_referenceFileNames.end() ? found->second : ustring();
}

void DocumentPersister::SetReadReference(unsigned id, void* object)
{
    m_readReferences[id] = object;
}

void DocumentPersister::ReplaceReadReference(const void* object, void* replacement)
{
    // Goes through the whole map, without stopping at the first match, because several ids may
    // lead to the same object.
    for (auto& entry : m_readReferences)
        if (entry.second == object)
            entry.second = replacement;
}

// Null can mean that the id was not read or that it was read and gave nothing; HasReadReference
// tells the two apart.
void* DocumentPersister::GetReadReference(unsigned id) const
{
    auto found = m_readReferences.find(id);
    return found != m_readReferences.end() ? found->second : nullptr;
}

bool DocumentPersister::Save(const ustring& path)
{
    // Hooks called while writing can reach this persister through GetCurrent, and the early return
    // below restores the previous one too.
    CurrentScope current(this);
    Reset();
    if (!WriteAllParts())
        return false;
    DeleteFromWorkFolder(path);
    ustring workFolder = GetWorkFolder();

    // The archive is written beside the target and renamed over it once complete, so a failed save
    // never leaves a broken package where a good one was.
    platform::AtomicFileWriter writer(std::filesystem::path(utils::ToFileSystemString(path)), false,
                                      std::string("PK\x03\x04", 4));
    bool ok = writer.isOpen();
    if (ok)
    {
        const platform::String temporary = platform::pathString(writer.temporaryPath());
        utils::CZip zip(ustring(temporary.units().data(), temporary.units().size()), workFolder, false);
        // A failure to open skips AddPath, and the result is carried on to decide about the
        // commit.
        ok = zip.IsOpen() && zip.AddPath(workFolder, true);
        Reset();
        // Close stands left of && so that it runs even when adding files failed. It must come
        // before the commit, which needs the finished archive.
        ok = zip.Close() && ok;
    }
    else
    {
        Reset();
    }
    // commit is reached only when every earlier step succeeded.
    return ok && writer.commit(false);
}

bool DocumentPersister::Load(const ustring& path)
{
    if (!utils::IsFile(path))
        return false;
    bool ok = false;
    {
        CurrentScope current(this);
        Reset();
        // Reset has just dropped the old folder, so the package is unpacked into an empty one and
        // no file of an earlier load can pass for a part of this one.
        ustring folder = GetWorkFolder();
        if (!folder.empty())
        {
            utils::CUnzip::Unzip(path, folder);
            // A part file that is missing after unpacking makes ReadPart return false, which fails
            // the load.
            ok = ReadAllParts(folder);
        }
        // Clears the id map and the unpacked files, so a derived class must have resolved its
        // references and taken what it needs by the end of EndRead.
        Reset();
    }
    // The path changes only after a successful load; a failed one leaves the earlier path in
    // place.
    if (ok)
        m_packagePath = path;
    return ok;
}

bool DocumentPersister::WriteAllParts()
{
    ustring folder = GetWorkFolder();
    if (folder.empty())
        return false;
    // The chain stops at the first failure. References are written before the document, so ids
    // handed out in WriteReferenceList are already in the map when WriteDocument asks for the same
    // objects.
    return WriteDocumentProperties(utils::CombinePath(folder, m_documentProperties.fileName)) &&
           WriteThumbnail(utils::CombinePath(folder, m_properties.thumbnail)) &&
           WriteReferencesFile(utils::CombinePath(folder, m_references.fileName)) &&
           WriteDocumentFile(utils::CombinePath(folder, m_document.fileName)) && WriteAdditionalFiles(folder);
}

bool DocumentPersister::ReadAllParts(const ustring& folder)
{
    BeginRead();
    // The order matters: the properties supply the thumbnail's file name, which && evaluates only
    // after they are read, and the references must be registered before the document looks them
    // up.
    bool ok = ReadDocumentProperties(utils::CombinePath(folder, m_documentProperties.fileName)) &&
              ReadThumbnail(utils::CombinePath(folder, m_properties.thumbnail)) &&
              ReadReferencesFile(utils::CombinePath(folder, m_references.fileName)) &&
              ReadDocumentFile(utils::CombinePath(folder, m_document.fileName)) &&
              ReadAdditionalFiles(folder);
    // BeginRead has no matching EndRead after a failure, so an override must not rely on EndRead
    // for cleaning up.
    if (ok)
        EndRead();
    return ok;
}

// Writes one XML file: namespaces and schema location first, since they belong to the root's start
// tag, then the content for the kind. A kind that is neither properties nor references is treated
// as the document.
bool DocumentPersister::WritePart(const ustring& path, const PartDescriptor& part, int kind)
{
    std::ofstream stream(utils::ToFileSystemString(path), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream.is_open())
        return false;
    IXMLOutput* out = CreateXMLOutput(&stream, part.name, part.namespaceURI, ustring());
    if (!out)
        return false;
    ustring schemaNamespace = part.namespaceURI;
    ustring schemaLocation = part.schemaLocation;
    out->DeclareNamespace(part.namespaceURI, part.prefix);
    // The document part also declares the references namespace, so that its content can use names
    // from it.
    if (kind == kDocumentPart)
        out->DeclareNamespace(ustring(kReferencesNamespace), ustring("r"));
    out->DeclareNamespace(ustring(kXMLSchemaInstanceNamespace), ustring("xsi"));
    // Only the properties part can be extended, and only when a derived class has set the
    // extension's namespace.
    bool extended = kind == kPropertiesPart && !m_propertiesExtension.namespaceURI.empty();
    if (extended)
    {
        out->DeclareNamespace(m_propertiesExtension.namespaceURI, m_propertiesExtension.prefix);
        // The schema location then names the extension's schema in place of the base one.
        schemaNamespace = m_propertiesExtension.namespaceURI;
        schemaLocation = m_propertiesExtension.schemaLocation;
    }
    // XML Schema expects pairs of namespace and location separated by a space, such as "urn:x
    // urn:x.xsd".
    out->SetAttribute(Qualified(ustring(kXMLSchemaInstanceNamespace), "schemaLocation"),
                      schemaNamespace + ustring(" ") + schemaLocation);
    if (extended)
        WriteExtendedProperties(out);
    if (kind == kPropertiesPart)
        WritePropertiesContent(out);
    else if (kind == kReferencesPart)
        WriteReferenceList(out);
    else
        WriteDocument(out);
    // The output was given the address of the stream, so it has to go while the stream is still
    // open.
    DestroyXMLOutput(out);
    stream.close();
    // Closing flushes the last buffered bytes, so a late error such as a full disk shows only
    // here.
    return !stream.fail();
}

bool DocumentPersister::WriteDocumentProperties(const ustring& path)
{
    return WritePart(path, m_documentProperties, kPropertiesPart);
}

bool DocumentPersister::WriteReferencesFile(const ustring& path)
{
    return WritePart(path, m_references, kReferencesPart);
}

bool DocumentPersister::WriteDocumentFile(const ustring& path)
{
    return WritePart(path, m_document, kDocumentPart);
}

void DocumentPersister::WritePropertiesContent(IXMLOutput* out)
{
    const ustring& ns = m_documentProperties.namespaceURI;
    out->WriteElement(Qualified(ns, "title"), m_properties.title);
    out->WriteElement(Qualified(ns, "description"), m_properties.description);
    out->WriteElement(Qualified(ns, "creator"), m_properties.creator);
    out->WriteElement(Qualified(ns, "keywords"), m_properties.keywords);
    out->WriteElement(Qualified(ns, "lastModifiedBy"), m_properties.lastModifiedBy);
    out->WriteElement(Qualified(ns, "revision"), static_cast<unsigned long>(m_properties.revision));
    // The file gets the value from before the increment: a new document is saved with revision 0
    // and holds 1 in memory afterwards.
    ++m_properties.revision;
    WriteXMLDateElement(*out, Qualified(ns, "created"), m_properties.created, true);
    // Stamped at each write, whatever a caller had set; created keeps its value.
    m_properties.modified = Now();
    WriteXMLDateElement(*out, Qualified(ns, "modified"), m_properties.modified, true);
    out->WriteElement(Qualified(ns, "thumbnail"), m_properties.thumbnail);
    ustring generator = Qualified(ns, "generator");
    if (out->BeginElement(generator))
    {
        out->SetAttribute(Qualified(ns, "name"), m_properties.generatorName);
        out->SetAttribute(Qualified(ns, "version"), m_properties.generatorVersion);
        out->EndElement(generator);
    }
}

bool DocumentPersister::ReadPart(const ustring& path, const PartDescriptor& part, int kind)
{
    if (!utils::IsFile(path))
        return false;
    IXMLInput* in = CreateXMLInput(path);
    if (!in)
        return false;
    // Registered before the first element is entered, so that the conversions are in place for the
    // root as well.
    in->AddNamespaceConversions(m_namespaceConversions);
    bool ok = false;
    // A root element with another name leaves ok false, and the input is still destroyed below.
    if (in->BeginElement(part.name))
    {
        if (kind == kPropertiesPart)
            ok = ReadPropertiesContent(in);
        else if (kind == kReferencesPart)
            ok = ReadReferenceList(in);
        else
            ok = ReadDocument(in);
        in->EndElement(part.name);
    }
    DestroyXMLInput(in);
    return ok;
}

bool DocumentPersister::ReadDocumentProperties(const ustring& path)
{
    return ReadPart(path, m_documentProperties, kPropertiesPart);
}

bool DocumentPersister::ReadReferencesFile(const ustring& path)
{
    return ReadPart(path, m_references, kReferencesPart);
}

bool DocumentPersister::ReadDocumentFile(const ustring& path)
{
    return ReadPart(path, m_document, kDocumentPart);
}

bool DocumentPersister::ReadPropertiesContent(IXMLInput* in)
{
    const ustring& ns = m_documentProperties.namespaceURI;
    bool ok = in->GetElementText(Qualified(ns, "title"), m_properties.title);
    // The call stands left of && so that every property is read even after one has failed. A
    // missing title makes the result false, yet the description is still filled in.
    ok = in->GetElementText(Qualified(ns, "description"), m_properties.description) && ok;
    ok = in->GetElementText(Qualified(ns, "creator"), m_properties.creator) && ok;
    ok = in->GetElementText(Qualified(ns, "keywords"), m_properties.keywords) && ok;
    ok = in->GetElementText(Qualified(ns, "lastModifiedBy"), m_properties.lastModifiedBy) && ok;
    // Read into a local of the type the reader fills, then narrowed; the stored revision stays as
    // it was when the element is missing.
    unsigned long revision = 0;
    if (in->GetElementValue(Qualified(ns, "revision"), revision))
        m_properties.revision = static_cast<uint32_t>(revision);
    else
        ok = false;
    ok = ReadXMLDateElement(*in, Qualified(ns, "created"), m_properties.created) && ok;
    ok = ReadXMLDateElement(*in, Qualified(ns, "modified"), m_properties.modified) && ok;
    ok = in->GetElementText(Qualified(ns, "thumbnail"), m_properties.thumbnail) && ok;
    ustring generator = Qualified(ns, "generator");
    if (in->BeginElement(generator))
    {
        ok = in->GetAttribute(Qualified(ns, "name"), m_properties.generatorName) && ok;
        ok = in->GetAttribute(Qualified(ns, "version"), m_properties.generatorVersion) && ok;
        in->EndElement(generator);
    }
    else
    {
        ok = false;
    }
    // Called first for the same reason: the extension is read even when a base property was
    // missing.
    return ReadExtendedProperties(in) && ok;
}

} // namespace tavrel
