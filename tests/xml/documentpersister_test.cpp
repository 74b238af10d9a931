/*
 * Tests DocumentPersister by saving and loading real packages in a temporary folder. NotePersister
 * supplies a very small document: one text element, optional reference files and a switch that
 * makes a save fail late. Two pieces of state reach beyond a single persister and are checked
 * after both success and failure. One is the current persister, which a load sets while it runs
 * and which must be put back afterwards. The other is the set of working folders under the user's
 * temporary folder, which must be gone when a call returns.
 */
#include "xml/documentpersister.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/fileutils.h"
#include "tests/support/zippackage_helpers.h"
#include "tests/xml/xml_helpers.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlnamespaces.h"
#include "xml/ziparchive.h"

using tavrel::DocumentPersister;
namespace fs = std::filesystem;

namespace
{

const char* const kTestNamespace = "http://www.korvanta.com/schemas/test/1.0/note";

// A package whose document is one text element.
class NotePersister : public DocumentPersister
{
public:
    NotePersister()
        : DocumentPersister(PartDescriptor(ustring("noteDocument"), tavrel::kDocumentFileName, ustring("tst"),
                                           ustring(kTestNamespace),
                                           ustring(kTestNamespace) + ustring(".xsd")))
    {
        // This assignment replaces the whole map, so the test's own namespace has to be added
        // after it. It maps to itself, as it needs no conversion.
        m_namespaceConversions = GetTavrelNamespaceConversionMap();
        m_namespaceConversions[ustring(kTestNamespace)] = ustring(kTestNamespace);
    }

    void WriteDocument(tavrel::IXMLOutput* out) override
    {
        out->WriteElement(xmltest::Name(kTestNamespace, "text"), text);
        // The loop variable must stay a reference, because the address of each string stands for
        // the referenced object. A copy could sit at the same address in each round, and different
        // files would then pass for one object.
        for (const ustring& file : references)
        {
            bool isNew = false;
            unsigned id = AddReference(&file, &isNew, file);
            // Only the first mention of an object writes a file, under the name derived from its
            // id.
            if (isNew)
                std::ofstream((GetReferenceFolder() + ustring("/") + GetReferenceFileName(id)).utf8()) << "x";
        }
    }
    bool WriteAdditionalFiles(const ustring& folder) override
    {
        // A file is left behind before the failure, so the save has to clear a working folder that
        // is already partly filled.
        if (failLate)
            std::ofstream((folder + ustring("/half.txt")).utf8()) << "half";
        return !failLate;
    }
    bool ReadDocument(tavrel::IXMLInput* in) override
    {
        // This has to be noted during the load, because the former current persister is back in
        // place once Load returns.
        seenCurrent = GetCurrent();
        return in->GetElementText(xmltest::Name(kTestNamespace, "text"), text);
    }

    ustring text;
    std::vector<ustring> references;
    DocumentPersister* seenCurrent = nullptr;
    bool failLate = false;
};

// Any working folders of the "tst" documents left under the user's temporary folder.
int LeftoverWorkFolders()
{
    int count = 0;
    // Searching backwards from position 0 is a test for a prefix. Any entry starting with "tst."
    // counts, whichever process made it, so a parallel run can upset the checks for 0.
    for (const auto& entry : fs::directory_iterator(tavrel::utils::GetTempDirectory().utf8()))
        if (entry.path().filename().string().rfind("tst.", 0) == 0)
            ++count;
    return count;
}

std::string Slurp(const std::string& path)
{
    // Binary mode keeps the bytes unchanged, so two packages can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A set makes the comparison independent of the order in which the archive lists its parts.
std::set<std::string> Entries(const std::string& path)
{
    auto names = kvtest::ZipEntryNames(path);
    return std::set<std::string>(names.begin(), names.end());
}

} // namespace

class DocumentPersisterTest : public ::testing::Test
{
protected:
    // The persister takes its paths as ustring, while the zip helpers and streams use folder.file
    // directly. GoogleTest builds a new fixture for each test, so file names can be reused between
    // tests.
    ustring File(const char* name) const { return ustring(folder.file(name).c_str()); }
    xmltest::TempFolder folder;
};

// The first save writes revision 0 and the second, by the same persister, writes 1. Comparing the
// whole set of entries also shows that no working file slips into the package.
TEST_F(DocumentPersisterTest, SavesExactlyItsPartsAndCountsRevisions)
{
    NotePersister persister;
    persister.text = ustring("first <and> last");
    std::string path = folder.file("note.pkg");
    ASSERT_TRUE(persister.Save(File("note.pkg")));
    EXPECT_EQ(Entries(path),
              (std::set<std::string>{"documentProperties.xml", "document.xml", "references.xml"}));
    EXPECT_NE(kvtest::ZipEntryBytes(path, "documentProperties.xml").find(">0</dp:revision>"),
              std::string::npos);
    ASSERT_TRUE(persister.Save(File("note.pkg")));
    EXPECT_NE(kvtest::ZipEntryBytes(path, "documentProperties.xml").find(">1</dp:revision>"),
              std::string::npos);
    EXPECT_EQ(LeftoverWorkFolders(), 0);
    EXPECT_EQ(DocumentPersister::GetCurrent(), nullptr);

    NotePersister reader;
    ASSERT_TRUE(reader.Load(File("note.pkg")));
    EXPECT_EQ(reader.text, ustring("first <and> last"));
    EXPECT_EQ(reader.GetProperties().revision, 1u);
    EXPECT_EQ(reader.GetProperties().created, persister.GetProperties().created);
    EXPECT_EQ(reader.seenCurrent, &reader);
    EXPECT_EQ(DocumentPersister::GetCurrent(), nullptr);
    EXPECT_EQ(reader.GetPackagePath(), File("note.pkg"));
    EXPECT_EQ(LeftoverWorkFolders(), 0);

    // A loaded revision carries on from the file's number.
    reader.GetProperties().revision = 5;
    // This is the first save by this persister, so 5 goes out as it stands, just as 0 did above.
    ASSERT_TRUE(reader.Save(File("again.pkg")));
    EXPECT_NE(
        kvtest::ZipEntryBytes(folder.file("again.pkg"), "documentProperties.xml").find(">5</dp:revision>"),
        std::string::npos);
}

// Ids start at 1, and the file name is the last part of the path with the id put before the
// extension: wood.jpg under id 1 gives wood_1.jpg.
TEST_F(DocumentPersisterTest, ReferencesAreNumberedPerSaveAndStoredOnce)
{
    NotePersister persister;
    // The same object three times, and names with percent signs or without an extension.
    ustring wood("wood.jpg");
    bool isNew = false;
    EXPECT_EQ(persister.AddReference(&wood, &isNew, wood), 1u);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(persister.AddReference(&wood, &isNew, wood), 1u);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(persister.GetReferenceFileName(1), ustring("wood_1.jpg"));
    int other = 0;
    // An object without a name still uses up an id but gets no file name.
    EXPECT_EQ(persister.AddReference(&other, &isNew, ustring()), 2u);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(persister.GetReferenceFileName(2), ustring());
    int third = 0;
    // Percent signs have to come through literally, so the name must not serve as a printf format.
    EXPECT_EQ(persister.AddReference(&third, &isNew, ustring("100%s%n.png")), 3u);
    EXPECT_EQ(persister.GetReferenceFileName(3), ustring("100%s%n_3.png"));
    int fourth = 0;
    // The folders are dropped, and the dot stays even though there is no extension to follow it.
    persister.AddReference(&fourth, &isNew, ustring("/some/folder/wood"));
    EXPECT_EQ(persister.GetReferenceFileName(4), ustring("wood_4."));

    // Four ids are taken by now, yet the save numbers these two files 1 and 2, because it starts
    // from an empty table.
    persister.references = {ustring("wood.jpg"), ustring("stone.png")};
    ASSERT_TRUE(persister.Save(File("refs.pkg")));
    EXPECT_EQ(Entries(folder.file("refs.pkg")),
              (std::set<std::string>{"documentProperties.xml", "document.xml", "references.xml",
                                     "ref/wood_1.jpg", "ref/stone_2.png"}));
    // Ids restart with every save.
    ASSERT_TRUE(persister.Save(File("refs.pkg")));
    EXPECT_EQ(Entries(folder.file("refs.pkg")).count("ref/wood_1.jpg"), 1u);
    // The table is empty again after a save, so names have to be fetched while the save runs.
    EXPECT_EQ(persister.GetReferenceFileName(1), ustring());
}

TEST_F(DocumentPersisterTest, ABrokenPackageFailsCleanly)
{
    // This one plays a persister that is already at work. A failed load must give the current role
    // back to it, not reset it to null.
    NotePersister outer;
    DocumentPersister::SetCurrent(&outer);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a zip", "this is plain text, no archive"},
        {"empty", ""},
        {"zip signature only", std::string("PK\x03\x04", 4)},
    };
    for (const Case& c : cases)
    {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Load. Opening it also truncates what the previous case left.
        std::ofstream(folder.file("bad.pkg"), std::ios::binary) << c.bytes;
        NotePersister reader;
        reader.text = ustring("kept");
        EXPECT_FALSE(reader.Load(File("bad.pkg"))) << c.what;
        EXPECT_EQ(reader.text, ustring("kept")) << c.what;
        EXPECT_EQ(DocumentPersister::GetCurrent(), &outer) << c.what;
        EXPECT_EQ(LeftoverWorkFolders(), 0) << c.what;
    }
    NotePersister reader;
    EXPECT_FALSE(reader.Load(File("missing.pkg")));
    EXPECT_EQ(DocumentPersister::GetCurrent(), &outer);
    // The persister registered above is a local object, so the shared pointer has to be cleared
    // before it goes out of scope.
    DocumentPersister::SetCurrent(nullptr);
}

TEST_F(DocumentPersisterTest, AFailedSaveKeepsTheOldFile)
{
    NotePersister persister;
    persister.text = ustring("good");
    ASSERT_TRUE(persister.Save(File("keep.pkg")));
    // The old package is compared byte for byte after each failure, so even a rewrite with equal
    // content but new times would show.
    std::string before = Slurp(folder.file("keep.pkg"));
    NotePersister outer;
    DocumentPersister::SetCurrent(&outer);

    // A part that fails after others were written.
    persister.failLate = true;
    EXPECT_FALSE(persister.Save(File("keep.pkg")));
    EXPECT_EQ(DocumentPersister::GetCurrent(), &outer);
    EXPECT_EQ(Slurp(folder.file("keep.pkg")), before);
    persister.failLate = false;

    // The folder refuses new files: the replacement cannot be written beside the old package.
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // A privileged user can write in spite of the permission bits, and the save would succeed.
    // Permissions and current persister are restored first, because GTEST_SKIP returns from the
    // test at once.
    if (access(folder.path().c_str(), W_OK) == 0)
    {
        fs::permissions(folder.path(), fs::perms::owner_all);
        DocumentPersister::SetCurrent(nullptr);
        GTEST_SKIP() << "running with privileges that ignore folder permissions";
    }
    // A different text makes sure that a package replaced despite the failure would differ from
    // the saved bytes.
    persister.text = ustring("bad");
    EXPECT_FALSE(persister.Save(File("keep.pkg")));
    EXPECT_EQ(DocumentPersister::GetCurrent(), &outer);
    DocumentPersister::SetCurrent(nullptr);
    // Until write permission is back, nothing in the folder can be deleted.
    fs::permissions(folder.path(), fs::perms::owner_all);
    EXPECT_EQ(Slurp(folder.file("keep.pkg")), before);
    EXPECT_EQ(LeftoverWorkFolders(), 0);
}

// Parts written by hand with the namespace URIs of an older release read as the current ones do.
TEST_F(DocumentPersisterTest, OlderNamespacesAreConverted)
{
    fs::create_directories(folder.file("parts"));
    // The root uses the default namespace and its children a prefix bound to the same URI, so
    // names have to be matched by URI and not by prefix.
    std::ofstream(folder.file("parts/documentProperties.xml"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<documentProperties xmlns=\"http://www.tavrel.net/schemas/1.0/documentproperties\" "
           "xmlns:dp=\"http://www.tavrel.net/schemas/1.0/documentproperties\">"
           "<dp:title>Old</dp:title><dp:description/><dp:creator>me</dp:creator><dp:keywords/>"
           "<dp:lastModifiedBy/><dp:revision>7</dp:revision><dp:created>2001-02-03T04:05:06Z</dp:created>"
           "<dp:modified>2001-02-03T04:05:07Z</dp:modified><dp:thumbnail>doc_thumbnail.png</dp:thumbnail>"
           "<dp:generator dp:name=\"Note\" dp:version=\"2.5\"/></documentProperties>";
    std::ofstream(folder.file("parts/references.xml"))
        << "<references xmlns=\"http://www.tavrel.net/schemas/1.0/references\"/>";
    std::ofstream(folder.file("parts/document.xml"))
        << "<noteDocument xmlns=\"" << kTestNamespace << "\" xmlns:t=\"" << kTestNamespace
        << "\"><t:text>hello</t:text></noteDocument>";
    {
        // The block closes and destroys the archive before Load opens the same path.
        tavrel::utils::CZip zip(File("old.pkg"), File("parts"), false);
        ASSERT_TRUE(zip.AddPath(File("parts"), true));
        zip.Close();
    }
    NotePersister reader;
    ASSERT_TRUE(reader.Load(File("old.pkg")));
    EXPECT_EQ(reader.text, ustring("hello"));
    const auto& properties = reader.GetProperties();
    EXPECT_EQ(properties.title, ustring("Old"));
    EXPECT_EQ(properties.creator, ustring("me"));
    EXPECT_EQ(properties.revision, 7u);
    // The time is in seconds since 1970 in UTC: 2001-02-03 begins at 981158400, and 04:05:06 adds
    // 14706.
    EXPECT_EQ(properties.created, 981173106);
    EXPECT_EQ(properties.modified, 981173107);
    EXPECT_EQ(properties.generatorName, ustring("Note"));
    EXPECT_FLOAT_EQ(properties.generatorVersion, 2.5f);

    // Without its generator element the properties part is broken and the load fails.
    std::ofstream(folder.file("parts/documentProperties.xml"))
        << "<documentProperties xmlns=\"http://www.tavrel.net/schemas/1.0/documentproperties\"/>";
    // The first archive is removed so that the second holds just the parts zipped now.
    fs::remove(folder.file("old.pkg"));
    {
        tavrel::utils::CZip zip(File("old.pkg"), File("parts"), false);
        ASSERT_TRUE(zip.AddPath(File("parts"), true));
        zip.Close();
    }
    EXPECT_FALSE(NotePersister().Load(File("old.pkg")));
}
