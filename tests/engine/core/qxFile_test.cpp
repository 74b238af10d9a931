/*
 * Tests file names, search paths, files on disk, files in memory and folder listings. The disk
 * tests work in a fresh temporary folder whose path is kept in root: write() fills it and
 * TearDown() deletes it. The search path and the registered memory files are set through static
 * calls and outlive a single file object, so they are cleared again after use.
 */
#include "engine/core/qxFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

namespace fs = std::filesystem;

class FileTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qxfileXXXXXX";
        // mkdtemp replaces the X's inside pattern itself, so it needs a writable buffer, and root
        // copies the result before pattern goes away.
        root = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        // Without this the folders of one test would still be searched in the next, after they
        // have been deleted.
        qxFile::setSearchPath(nullptr);
        fs::remove_all(root);
        qxEngineTest::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        // The temporary stream is closed at the end of the statement, so the text is written out
        // before a test opens the file.
        std::ofstream(root + "/" + name, std::ios::binary) << text;
    }
    // Creates the object through the type of qxFile, yet what comes back is a qxStandardFile, as
    // the search path test checks by name.
    qxSmartPointer<qxFile> standardFile()
    {
        qxSmartPointer<qxFile> f;
        f.adopt(static_cast<qxFile*>(qxFile::getClassTypeSafe()->createInstance()));
        return f;
    }
    std::string root;
};

} // namespace

TEST(FileNames, ExtensionsAndPaths)
{
    struct Case
    {
        const char* text;
        const char* extension;
        bool expected;
    };
    // Case is ignored and the extension may bring its own dot, but the text needs a dot right
    // before it: "sceneqxb" and a bare "qxb" both fail.
    for (Case c : {Case{"scene.QXB", "qxb", true}, Case{"scene.qxb", ".QXB", true},
                   Case{"sceneqxb", "qxb", false}, Case{"a.qxbb", "qxb", false}, Case{"qxb", "qxb", false}})
        EXPECT_EQ(checkFileExtension(c.text, (int)std::strlen(c.text), c.extension), c.expected) << c.text;
    EXPECT_TRUE(qxFile::isAbsolutePath("/a"));
    // A drive letter with a colon is enough, even with no slash after it.
    EXPECT_TRUE(qxFile::isAbsolutePath("C:x"));
    EXPECT_FALSE(qxFile::isAbsolutePath("a/b"));
    EXPECT_TRUE(qxFile::containsRelativePath("a\\b"));

    // "first" gains a slash, "." becomes an empty prefix and "last/" keeps its single slash. The
    // 600 characters do not fit the 512-byte buffer, so the call returns false and the loop ends
    // before "never".
    std::string path = "first,.,last/," + std::string(600, 'x') + ",never";
    const char* cursor = path.c_str();
    char buffer[512];
    std::vector<std::string> seen;
    while (qxFile::getNextPath(cursor, buffer, sizeof buffer))
        seen.push_back(buffer);
    EXPECT_EQ(seen, (std::vector<std::string>{"first/", "", "last/"}));
}

TEST_F(FileTest, StandardFilesFollowTheSearchPath)
{
    // Both files have the same name but different text, so the line read back tells which folder
    // was searched first.
    write("lib/data.txt", "from lib");
    write("data.txt", "from root");
    qxFile::setSearchPath((root + "/lib," + root).c_str());
    auto file = standardFile();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->getMeta()->getName(), "qxStandardFile");
    ASSERT_NE(file->fopen("data.txt", "r"), nullptr);
    char text[32] = {};
    file->fgets(text, sizeof text);
    EXPECT_STREQ(text, "from lib");
    EXPECT_EQ(file->getCompleteFilename(), root + "/lib/data.txt");
    file->fclose();
    // An absolute name is tried only as given.
    EXPECT_EQ(file->fopen((root + "/nothing/data.txt").c_str(), "r"), nullptr);
    // The name of the failed attempt stays readable after fopen() returns null.
    EXPECT_EQ(file->getCompleteFilename(), root + "/nothing/data.txt");
    // A name with a folder part is tried as given first, then under the search folders.
    EXPECT_NE(file->fopen("lib/data.txt", "r"), nullptr);
    // The first search folder would give lib/lib/data.txt, which does not exist, so the match
    // comes from the second one, root.
    EXPECT_EQ(file->getCompleteFilename(), root + "/lib/data.txt");
    file->fclose();
    // Writing and reading back, and stopping after a byte above 127.
    file->setFileName((root + "/out.bin").c_str());
    ASSERT_EQ(file->open(qxFile::kWriteBinary), Qon::kSuccess);
    const unsigned char bytes[] = {'a', 0xE9, 'b'};
    EXPECT_EQ(file->fwrite(bytes, 1, 3), 3);
    file->close();
    ASSERT_EQ(file->open(qxFile::kReadBinary), Qon::kSuccess);
    // The byte has to come back as 233 and not as a negative char. Reading then goes on right
    // behind it, at 'b'.
    EXPECT_EQ(file->readPastChar(0xE9), 0xE9);
    EXPECT_EQ(file->fgetc(), 'b');
    EXPECT_EQ(file->readPastChar('z'), 0);
}

TEST_F(FileTest, MemoryFiles)
{
    const unsigned char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF};
    qxMemoryFile::setMemoryFile("ten", bytes, sizeof bytes);
    unsigned int size = 0;
    // The lookup gives back the very address that was registered, so the bytes are not copied and
    // the array must outlive its registration.
    EXPECT_EQ(qxMemoryFile::getMemoryFile("ten", &size), bytes);
    EXPECT_EQ(size, 10u);
    EXPECT_STREQ(qxMemoryFile::getMemoryFilename(bytes), "ten");
    qxSmartPointer<qxMemoryFile> file;
    file.adopt(qxMemoryFile::_instantiateFromPool(nullptr));
    EXPECT_EQ(file->fopen("ten", "a"), nullptr);
    ASSERT_NE(file->fopen("ten", "rb"), nullptr);
    unsigned char out[12];
    // Ten bytes hold two whole items of 4, so the result is 2, yet the position ends at 10: the
    // two bytes left over are consumed as well.
    EXPECT_EQ(file->fread(out, 4, 3), 2);
    EXPECT_EQ(file->ftell(), 10);
    EXPECT_EQ(file->fseek(12, SEEK_SET), -1);
    EXPECT_EQ(file->fseek(9, SEEK_SET), 0);
    // A stored 0xFF reads as 255, which keeps it apart from the -1 that marks the end.
    EXPECT_EQ(file->fgetc(), 255);
    EXPECT_EQ(file->fgetc(), -1);
    file->close();
    EXPECT_EQ(file->fread(out, 1, 1), -1);

    // Writing goes to the caller's byte list.
    qxSmartPointer<qxUnsignedCharList> sink;
    sink.adopt(qxUnsignedCharList::_instantiateFromPool(nullptr));
    file->setWriteBuffer(sink);
    ASSERT_NE(file->fopen("out", "wb"), nullptr);
    EXPECT_EQ(file->fwrite("abcdef", 2, 3), 3);
    EXPECT_EQ(sink->getCount(), 6);
    EXPECT_EQ(std::string((const char*)sink->getData(), 6), "abcdef");

    qxMemoryFile::removeMemoryFile("ten");
    EXPECT_EQ(qxMemoryFile::getMemoryFile("ten", &size), nullptr);
    // The failed lookup overwrites the 10 that size still held.
    EXPECT_EQ(size, 0u);
}

TEST_F(FileTest, FoldersListSortedNames)
{
    // b.txt is created before a.txt, so the order expected below is not the order of creation.
    write("listing/b.txt", "");
    write("listing/a.txt", "");
    write("listing/sub/c.txt", "");
    qxSmartPointer<qxFolder> folder;
    folder.adopt(static_cast<qxFolder*>(qxFolder::getClassTypeSafe()->createInstance()));
    ASSERT_NE(folder, nullptr);
    folder->setFolderName((root + "/listing").c_str());
    // Takes over the list it is given: copies the names out, then releases it. A null list gives
    // an empty vector.
    auto names = [](qxStringRefList* list)
    {
        std::vector<std::string> out;
        for (int i = 0; list && i < list->getCount(); ++i)
            out.push_back(list->get(i).c_str());
        if (list)
            list->release();
        return out;
    };
    EXPECT_EQ(names(folder->getFiles()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(names(folder->getSubFolders()), (std::vector<std::string>{".", "..", "sub"}));
    // Two files plus ".", ".." and "sub" make five.
    EXPECT_EQ(names(folder->getFilesAndSubFolders()).size(), 5u);
    EXPECT_STREQ(folder->getPathToFile("x")->c_str(), (root + "/listing/x").c_str());
    folder->appendRelativePath("sub");
    EXPECT_EQ(names(folder->getFiles()), (std::vector<std::string>{"c.txt"}));
    folder->setFolderName((root + "/missing").c_str());
    // Compared directly, because names() would turn the null of a missing folder into an empty
    // vector.
    EXPECT_EQ(folder->getFiles(), nullptr);
}

} // namespace Qon::Core
