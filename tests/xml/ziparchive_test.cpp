/*
 * Tests packing with CZip and unpacking with CUnzip on real files in a temporary folder that each
 * test gets afresh. Most tests build an archive inside an inner block, so that the writer is
 * destroyed and the archive complete before a reader opens it. Results are judged by the tree
 * found on disk as well as by return values, because the extraction count is the archive's number
 * of entries, not the number of files produced. Prepared archives supply what CZip is not used to
 * make here: folder entries, a damaged entry, escaping names and broken files.
 */
#include "xml/ziparchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "tests/xml/xml_helpers.h"

using tavrel::utils::CUnzip;
using tavrel::utils::CZip;
namespace fs = std::filesystem;

namespace
{

const time_t kModified = 1577934246; // 2020-01-02 03:04:06 UTC, an even second for DOS dates

ustring U(const std::string& s)
{
    return ustring(s.c_str());
}

void WriteFile(const std::string& path, const std::string& content, time_t modified = kModified)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary and closes at the end of this statement. That must happen before
    // utime, because a later flush would set the modification time to the present again.
    std::ofstream(path, std::ios::binary) << content;
    struct utimbuf times = {modified, modified};
    utime(path.c_str(), &times);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

time_t ModificationTime(const std::string& path)
{
    struct stat status = {};
    // When the file is missing, the zeroed structure yields 0, which differs from kModified and so
    // fails the comparison.
    stat(path.c_str(), &status);
    return status.st_mtime;
}

// The entry names of an archive, read with minizip through the wrapper's own reading path is not
// independent; python's zipfile is, and it also checks every entry's CRC.
bool HavePython()
{
    return system("command -v python3 >/dev/null 2>&1") == 0;
}

std::string PythonListing(const std::string& zipPath)
{
    // testzip reads each entry and returns the first one with a bad CRC, or None. The first line
    // of output is therefore "ok" or "bad", followed by name, size and compression method per
    // entry. Errors from python join the same output, so they show up in the failure message.
    std::string command = "timeout 20 python3 -c \"import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "bad = z.testzip()\n"
                          "print('bad' if bad else 'ok')\n"
                          "for i in z.infolist(): print(i.filename, i.file_size, i.compress_type)\n"
                          "\" '" +
                          zipPath + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

class ZipArchive : public testing::Test
{
protected:
    void SetUp() override
    {
        work = folder.file("work");
        WriteFile(work + "/documentProperties.xml", "<documentProperties/>");
        // Altogether 100003 bytes, the size the python listing is checked for. The differing end
        // shows up any loss at the tail of the content.
        WriteFile(work + "/ref/wood_1.jpg", std::string(100000, 'w') + "end");
        WriteFile(work + "/ref/deeper/skip.txt", "excluded");
    }

    // Lists a tree as paths relative to root, with folders marked by a trailing "/". The order of
    // directory iteration is unspecified, so the list is sorted to compare with a fixed one. A
    // root that does not exist makes the iterator throw.
    std::vector<std::string> Extracted(const std::string& root)
    {
        std::vector<std::string> files;
        for (auto& entry : fs::recursive_directory_iterator(root))
            files.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
        std::sort(files.begin(), files.end());
        return files;
    }

    xmltest::TempFolder folder;
    std::string work;
};

TEST_F(ZipArchive, AFolderRoundTripsWithItsFoldersKept)
{
    std::string zipPath = folder.file("package.zip");
    // Exclusions are whole paths on disk, not entry names.
    std::set<ustring> exclusions = {U(work + "/REF/Deeper/SKIP.TXT")}; // compared without case
    {
        CZip zip(U(zipPath), U(work), exclusions, false); // the base without a trailing "/"
        ASSERT_TRUE(zip.IsOpen());
        EXPECT_TRUE(zip.AddPath(U(work), true));
        EXPECT_TRUE(zip.Close());
    }
    std::string out = folder.file("out");
    EXPECT_EQ(CUnzip::Unzip(U(zipPath), U(out)), 2u);
    // The folder "ref/deeper" held nothing but the excluded file and does not appear, so a folder
    // left without files gets no entry of its own.
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"documentProperties.xml", "ref/", "ref/wood_1.jpg"}));
    EXPECT_EQ(ReadFile(out + "/ref/wood_1.jpg"), ReadFile(work + "/ref/wood_1.jpg"));
    EXPECT_EQ(ModificationTime(out + "/ref/wood_1.jpg"), kModified);
    EXPECT_EQ(ModificationTime(out + "/documentProperties.xml"), kModified);

    // Placed after the checks that need no python, so those have run by the time the test is
    // reported as skipped.
    if (!HavePython())
        GTEST_SKIP() << "python3 is not installed: the independent reader check is skipped";
    std::string listing = PythonListing(zipPath);
    // rfind with position 0 can only match at the start, so this asks whether the listing begins
    // with "ok".
    EXPECT_EQ(listing.rfind("ok\n", 0), 0u) << listing;
    // The text "<documentProperties/>" has 21 characters, and 8 is the zip format's number for
    // deflate.
    EXPECT_NE(listing.find("documentProperties.xml 21 8"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ref/wood_1.jpg 100003 8"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("skip"), std::string::npos) << listing;
}

TEST_F(ZipArchive, WithoutFoldersEntriesAreFileNames)
{
    std::string zipPath = folder.file("flat.zip");
    {
        CZip zip(U(zipPath), U(work + "/"), false);
        // The last argument decides whether folders are kept. With false, "ref/wood_1.jpg" is
        // stored as "wood_1.jpg", so files of the same name from different folders would get the
        // same entry name.
        EXPECT_TRUE(zip.AddPath(U(work + "/documentProperties.xml"), false));
        EXPECT_TRUE(zip.AddPath(U(work + "/ref/wood_1.jpg"), false));
        // A path that does not exist is passed over and still answers true; the count of 2 below
        // confirms that nothing was added for it.
        EXPECT_TRUE(zip.AddPath(U(folder.file("nothing-here")), false)); // neither file nor folder
    }
    std::string out = folder.file("out");
    EXPECT_EQ(CUnzip::Unzip(U(zipPath), U(out)), 2u);
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"documentProperties.xml", "wood_1.jpg"}));
}

TEST_F(ZipArchive, AppendingAddsAfterThePresentEntries)
{
    std::string zipPath = folder.file("grow.zip");
    {
        CZip zip(U(zipPath), U(work), true); // missing archive: created
        ASSERT_TRUE(zip.IsOpen());
        EXPECT_TRUE(zip.AddFile(U(work + "/documentProperties.xml"), true));
    }
    {
        // The same call as above now finds an archive and extends it, so its first entry must
        // survive; the count of 2 proves that.
        CZip zip(U(zipPath), U(work), true);
        EXPECT_TRUE(zip.AddFile(U(work + "/ref/wood_1.jpg"), true));
    }
    std::string out = folder.file("out");
    EXPECT_EQ(CUnzip::Unzip(U(zipPath), U(out)), 2u);
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"documentProperties.xml", "ref/", "ref/wood_1.jpg"}));

    // Without appending, a new archive replaces the file.
    {
        CZip zip(U(zipPath), U(work), false);
        EXPECT_TRUE(zip.AddFile(U(work + "/ref/wood_1.jpg"), true));
    }
    // One entry and not three: the former two went with the replaced file.
    EXPECT_EQ(CUnzip::Unzip(U(zipPath), U(folder.file("again"))), 1u);
}

TEST_F(ZipArchive, ZipPathAndFilesOutsideTheBase)
{
    std::string outside = folder.file("elsewhere/note.txt");
    WriteFile(outside, "note");
    // No extension is given, and the archive appears beside the folder as "work.zip".
    EXPECT_TRUE(CZip::ZipPath(U(work), U(work), false, true));
    EXPECT_TRUE(fs::exists(work + ".zip"));

    std::string zipPath = folder.file("outside.zip");
    {
        CZip zip(U(zipPath), U(work), false);
        // A file that does not lie under the base is accepted here; the refusal comes only on
        // extraction.
        EXPECT_TRUE(zip.AddFile(U(outside), true));
    }
    // Stored under its whole path; such a name is refused when extracting.
    CUnzip unzip(U(zipPath), U(folder.file("out")));
    std::ostringstream stream;
    EXPECT_FALSE(unzip.ExtractFileToStream(U(outside), &stream));
    EXPECT_FALSE(unzip.ExtractFile(U(outside)));
}

TEST_F(ZipArchive, SingleEntriesToFoldersAndStreams)
{
    std::string zipPath = folder.file("package.zip");
    {
        CZip zip(U(zipPath), U(work), false);
        zip.AddPath(U(work), true);
    }
    // Extracting to a stream needs no destination folder, so none is passed.
    CUnzip unzip(U(zipPath));
    std::ostringstream stream;
    EXPECT_TRUE(unzip.ExtractFileToStream(U("documentProperties.xml"), &stream));
    EXPECT_EQ(stream.str(), "<documentProperties/>");
    std::ostringstream none;
    EXPECT_FALSE(unzip.ExtractFileToStream(U("missing.xml"), &none));
    // A failed lookup writes nothing to the stream.
    EXPECT_EQ(none.str(), "");
    // Names match with their letter case.
    EXPECT_FALSE(unzip.ExtractFileToStream(U("DocumentProperties.xml"), &none));
    EXPECT_FALSE(unzip.ExtractFileToStream(U("REF/wood_1.jpg"), &none));

    std::string out = folder.file("one");
    // The static form opens the archive for a single entry and creates the entry's folder "ref" on
    // the way.
    EXPECT_TRUE(CUnzip::ExtractFile(U(zipPath), U("ref/wood_1.jpg"), U(out)));
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"ref/", "ref/wood_1.jpg"}));
}

TEST_F(ZipArchive, FolderEntriesCreateFolders)
{
    std::string out = folder.file("out");
    // Folder entries are counted too: the answer is 3, although only one file comes out.
    EXPECT_EQ(CUnzip::Unzip(U(std::string(KV_TEST_DATA) + "/xml/zip_folder_entries.zip"), U(out)), 3u);
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"empty/", "empty/inner/", "file.txt"}));
}

// Extraction stops at the first failing entry; the entries before it are there, those after not,
// and the answer is the archive's entry count.
TEST_F(ZipArchive, AFailingEntryStopsTheExtraction)
{
    std::string out = folder.file("crc");
    // Four entries are reported although only two files are on disk, so the return value cannot
    // tell a caller that extraction went through.
    EXPECT_EQ(CUnzip::Unzip(U(std::string(KV_TEST_DATA) + "/invalid/zip_bad_crc_third.zip"), U(out)), 4u);
    // The damaged entry leaves no file behind.
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"one.txt", "two.txt"}));

    // An entry whose file cannot be created fails the same way.
    std::string zipPath = folder.file("package.zip");
    {
        CZip zip(U(zipPath), U(work), false);
        zip.AddFile(U(work + "/documentProperties.xml"), true);
        zip.AddFile(U(work + "/ref/wood_1.jpg"), true);
    }
    // A folder where the first entry's file should go.
    std::string blocked = folder.file("blocked");
    fs::create_directories(blocked + "/documentProperties.xml");
    CUnzip unzip(U(zipPath), U(blocked));
    // A freshly opened archive stands at its first entry, the one whose place is taken by a
    // folder. The result is -1, not a count.
    EXPECT_EQ(unzip.ExtractCurrentFile(), -1);
    EXPECT_EQ(unzip.ExtractAll(), 2u);
    // wood_1.jpg could have been written, but it comes after the failing entry and is never
    // reached.
    EXPECT_EQ(Extracted(blocked), std::vector<std::string>({"documentProperties.xml/"}));
}

TEST_F(ZipArchive, EntriesNeverLeaveTheDestination)
{
    const std::string archive = std::string(KV_TEST_DATA) + "/invalid/zip_escaping_names.zip";
    // Two levels deep, so that relative names leading out of "out" would still land inside the
    // temporary folder: "../escaped.txt" and "sub/../../up.txt" both resolve into "deep", where
    // the checks below look for them.
    std::string out = folder.file("deep/out");
    EXPECT_EQ(CUnzip::Unzip(U(archive), U(out)), 6u);
    // Extraction ends at the first refused name, as with any failing entry, so "last.txt" is
    // absent although it is harmless.
    EXPECT_EQ(Extracted(out), std::vector<std::string>({"first.txt", "sub/", "sub/second.txt"}));

    CUnzip unzip(U(archive), U(out));
    for (const char* name : {"../escaped.txt", "/tmp/kv_absolute_escape.txt", "sub/../../up.txt"})
        EXPECT_FALSE(unzip.ExtractFile(U(name))) << name;
    // Asking for an entry by name does not depend on the entries before it, so the one that the
    // full extraction never reached comes out here.
    EXPECT_TRUE(unzip.ExtractFile(U("last.txt")));
    EXPECT_FALSE(fs::exists(folder.file("deep/escaped.txt")));
    EXPECT_FALSE(fs::exists(folder.file("up.txt")));
    EXPECT_FALSE(fs::exists(folder.file("deep/up.txt")));
    EXPECT_FALSE(fs::exists("/tmp/kv_absolute_escape.txt"));
    EXPECT_EQ(ReadFile(out + "/last.txt"), "last");
}

TEST_F(ZipArchive, BrokenArchivesExtractNothing)
{
    for (const char* name : {"zip_truncated.zip", "zip_not_an_archive.zip", "no_such_archive.zip"})
    {
        std::string path = std::string(KV_TEST_DATA) + "/invalid/" + name;
        CUnzip unzip(U(path), U(folder.file(name)));
        EXPECT_FALSE(unzip.IsOpen()) << name;
        // The object stays usable when opening failed: each call answers with 0 or false, and a
        // caller may leave IsOpen unasked.
        EXPECT_EQ(unzip.ExtractAll(), 0u) << name;
        EXPECT_FALSE(unzip.ExtractFile(U("first.txt"))) << name;
        std::ostringstream stream;
        EXPECT_FALSE(unzip.ExtractFileToStream(U("first.txt"), &stream)) << name;
    }
    CZip none(ustring(), U(work), false);
    EXPECT_FALSE(none.IsOpen());
    // Adding to an archive that is not open is refused, even though the file itself exists.
    EXPECT_FALSE(none.AddFile(U(work + "/documentProperties.xml"), true));
    EXPECT_FALSE(none.Open(ustring(), ustring(), false));
}

} // namespace
