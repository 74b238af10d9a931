// Document packages: zip archives of XML parts (document properties, references, the document
// itself) and attached files. The persister writes every part into a private working folder and
// zips it, or unpacks a package into a fresh working folder and reads the parts back.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>

#include "foundation/ustring.h"

namespace tavrel
{

class IXMLInput;
class IXMLOutput;

extern const ustring kDocumentFileName;

class DocumentPersister
{
public:
    struct PartDescriptor
    {
        PartDescriptor() = default;
        PartDescriptor(const ustring& name, const ustring& fileName, const ustring& prefix,
                       const ustring& namespaceURI, const ustring& schemaLocation);

        ustring name;
        ustring fileName;
        ustring prefix;
        ustring namespaceURI;
        ustring schemaLocation;
    };

    struct DocumentProperties
    {
        DocumentProperties();

        ustring title;
        ustring description;
        ustring creator;
        ustring lastModifiedBy;
        ustring keywords;
        ustring thumbnail;
        ustring generatorName;
        float generatorVersion;
        time_t created;
        time_t modified;
        uint32_t revision;
    };

    explicit DocumentPersister(const PartDescriptor& document);
    DocumentPersister(const DocumentPersister&) = delete;
    DocumentPersister& operator=(const DocumentPersister&) = delete;
    virtual ~DocumentPersister();

    virtual bool WriteDocumentProperties(const ustring& path);
    virtual bool WriteThumbnail(const ustring& path);
    virtual bool WriteAdditionalFiles(const ustring& folder);
    virtual void WriteExtendedProperties(IXMLOutput* out);
    virtual void WriteReferenceList(IXMLOutput* out);
    virtual void WriteDocument(IXMLOutput* out) = 0;
    virtual bool ReadThumbnail(const ustring& path);
    virtual bool ReadAdditionalFiles(const ustring& folder);
    virtual void BeginRead();
    virtual void EndRead();
    virtual bool ReadReferenceList(IXMLInput* in);
    virtual bool ReadExtendedProperties(IXMLInput* in);
    virtual bool ReadDocument(IXMLInput* in) = 0;

    // Replaces the file at path only once the new package is complete.
    bool Save(const ustring& path);
    bool Load(const ustring& path);
    bool WriteAllParts();
    bool ReadAllParts(const ustring& folder);

    bool WriteReferencesFile(const ustring& path);
    bool WriteDocumentFile(const ustring& path);
    bool ReadDocumentProperties(const ustring& path);
    bool ReadReferencesFile(const ustring& path);
    bool ReadDocumentFile(const ustring& path);

    // Forgets the references of the save or load in progress and removes the working folder.
    void Reset();
    // A new private folder (mkdtemp) under the user's temporary folder, made on demand.
    ustring GetWorkFolder();
    void DeleteFromWorkFolder(const ustring& name);
    ustring GetReferenceFolder();
    // The name the texture image readers and writers use.
    ustring GetRefAttributeName() { return GetReferenceFolder(); }

    unsigned AddReference(const void* object, bool* isNew, const ustring& fileName);
    ustring GetReferenceFileName(unsigned id) const;
    void SetReadReference(unsigned id, void* object);
    void* GetReadReference(unsigned id) const;
    // Whether the id was read in this load, also when it gave nothing.
    bool HasReadReference(unsigned id) const { return m_readReferences.count(id) != 0; }
    // Every id read as the object now leads to the replacement (a reader that drops what it read in
    // favour of an equal object it already had).
    void ReplaceReadReference(const void* object, void* replacement);

    DocumentProperties& GetProperties() { return m_properties; }
    const DocumentProperties& GetProperties() const { return m_properties; }
    const ustring& GetPackagePath() const { return m_packagePath; }

    static DocumentPersister* SetCurrent(DocumentPersister* persister);
    static DocumentPersister* GetCurrent();

protected:
    using PartContent = bool (DocumentPersister::*)(IXMLOutput*);
    bool WritePart(const ustring& path, const PartDescriptor& part, int kind);
    bool ReadPart(const ustring& path, const PartDescriptor& part, int kind);
    void WritePropertiesContent(IXMLOutput* out);
    bool ReadPropertiesContent(IXMLInput* in);

    uint32_t m_lastReferenceId;
    std::map<uintptr_t, unsigned> m_referenceIds;
    std::map<unsigned, void*> m_readReferences;
    std::map<unsigned, ustring> m_referenceFileNames;
    DocumentProperties m_properties;
    ustring m_workFolder;
    ustring m_packagePath;
    PartDescriptor m_document;
    PartDescriptor m_propertiesExtension;
    PartDescriptor m_documentProperties;
    PartDescriptor m_references;
    std::map<ustring, ustring> m_namespaceConversions;
};

} // namespace tavrel
