/*
 * Tests the binary scene file from both sides: files from writeFile() are read back, examined word
 * by word or damaged on purpose, and files assembled by hand show which layouts the reader
 * accepts. The helpers at the top build such files table by table, and the fixture supplies one
 * object graph that the round-trip tests share. A successful read returns the number of entries, a
 * refused one -1. The graph holds a cycle of counted references, which cannot free itself, so a
 * test that builds or reads it has to cut the cycle before letting go.
 */
#include "engine/core/qxQXBFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/qxReportHandler.h"
#include "tests/engine/core/qxSceneTest_helpers.h"

namespace Qon::Core
{

namespace
{

uint32_t word(const std::vector<unsigned char>& bytes, size_t at, bool swap = false)
{
    // memcpy() allows any offset, aligned or not. With swap, the bytes 00 00 FA DA load as
    // 0xDAFA0000 on a little-endian host and come back as 0xFADA. The caller must make sure that
    // four bytes exist from at onwards.
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return swap ? __builtin_bswap32(w) : w;
}

// A little-endian byte builder for hand-assembled files.
struct Bytes
{
    std::vector<unsigned char> data;
    Bytes& w(int32_t v)
    {
        unsigned char b[4];
        // Copies the host's own representation, so the output is little-endian on a little-endian
        // host. Returning the builder lets calls be chained in file order.
        std::memcpy(b, &v, 4);
        data.insert(data.end(), b, b + 4);
        return *this;
    }
    Bytes& h(int16_t v)
    {
        unsigned char b[2];
        std::memcpy(b, &v, 2);
        data.insert(data.end(), b, b + 2);
        return *this;
    }
    Bytes& name(const char* text, bool even)
    {
        size_t n = std::strlen(text) + 1;
        data.insert(data.end(), text, text + n);
        // An odd length gets one more zero, so that the 16-bit values after a class name start at
        // an even offset: "qxObject" with its zero takes 9 bytes and is padded to 10,
        // "qxSceneTiny" takes 12 and needs nothing.
        if (even && n % 2)
            data.push_back(0);
        return *this;
    }
    Bytes& add(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    int32_t size() const { return (int32_t)data.size(); }
};

// A string field's encoding: its rounded length word, the characters, a zero and padding.
Bytes& text(Bytes& out, const char* value)
{
    // Adding 4 before clearing the low bits always leaves room for at least one zero: "t" gives 5
    // & ~3 = 4, "tiny" gives 8 & ~3 = 8, and an empty text still takes 4.
    int32_t length = ((int32_t)std::strlen(value) + 4) & ~3;
    out.w(length);
    size_t start = out.data.size();
    out.data.insert(out.data.end(), value, value + std::strlen(value));
    // resize() fills the rest of the rounded length with zeros, which supplies both the end of the
    // string and the padding.
    out.data.resize(start + (size_t)length, 0);
    return out;
}

// A record: its class, its size with the head, then the values.
Bytes record(int32_t classIndex, const Bytes& values)
{
    Bytes out;
    // The size word covers the class index and itself, 8 bytes, besides the values: two integers
    // make a record of 16.
    out.w(classIndex).w(8 + values.size()).add(values);
    return out;
}

// One class of a hand-assembled meta-object table of versions 4 and 5: its parent, its regular
// field count and its stored-field entries (type index into the file's type table, field
// index, size).
struct HandClass
{
    const char* name;
    // Index of the parent in the same table, -1 for the root. The tables built here list a parent
    // before its children.
    int32_t parent;
    int32_t regular;
    std::vector<std::array<int16_t, 3>> stored;
};

Bytes metaObjectTable(const std::vector<HandClass>& classes)
{
    // Two runs are built side by side and joined at the end: fixed records of six words, 24 bytes
    // for each class, then the names, each followed directly by the field entries of its class.
    Bytes records, names;
    for (const HandClass& c : classes)
    {
        // The versions are taken from the running engine, because the reader accepts a stored
        // class only in the version it knows. A name without a class gets version 0.0.
        qxMetaObject* meta = qxMetaObject::findType(c.name);
        // This equals the name with its zero, rounded up to an even number: 8 letters give 10 & ~1
        // = 10, 11 letters give 13 & ~1 = 12. It has to match the bytes that name() appends with
        // padding switched on.
        int32_t length = (int32_t)((std::strlen(c.name) + 2) & ~1u);
        records.w(length).w(meta ? meta->_majorVersion : 0).w(meta ? meta->_minorVersion : 0);
        records.w((int32_t)c.stored.size()).w(c.parent).w(c.regular);
        names.name(c.name, true);
        for (const auto& f : c.stored)
            names.h(f[0]).h(f[1]).h(f[2]);
    }
    return records.add(names);
}

// The meta-field type table naming these kinds, in this order.
Bytes typeTable(std::initializer_list<const char*> kinds)
{
    Bytes records, names;
    for (const char* kind : kinds)
    {
        qxMetaObject* meta = qxMetaObject::findType(kind);
        // Unlike class names, these are stored without padding, and the length counts the closing
        // zero. A kind's position in the list is the type index that the stored-field entries use.
        records.w((int32_t)std::strlen(kind) + 1)
            .w(meta ? meta->_majorVersion : 0)
            .w(meta ? meta->_minorVersion : 0);
        names.name(kind, false);
    }
    return records.add(names);
}

// A version-5 file: header, type table, an empty alignment table, classes, the external
// directory table when names are given, entries, objects and the memory block area.
Bytes version5File(const Bytes& types, int typeCount, const Bytes& classes, int classCount,
                   const std::vector<const char*>& externals, const Bytes& entries, int entryCount,
                   const Bytes& objects, int objectCount, const Bytes& memory, int memoryCount)
{
    Bytes externalTable;
    if (!externals.empty())
    {
        Bytes lengths, names;
        for (const char* name : externals)
        {
            lengths.w((int32_t)std::strlen(name) + 1);
            names.name(name, false);
        }
        // The size counts the table's own three words, hence 12, then one length word for each
        // name, then the names with their zeros.
        externalTable.w(12 + lengths.size() + names.size())
            .w(1)
            .w((int32_t)externals.size())
            .add(lengths)
            .add(names);
    }
    // The bit 0x40000000 announces the external directory table. It is set exactly when that table
    // is built, so header and contents cannot disagree.
    int32_t version = 5 | (externals.empty() ? 0 : 0x40000000);
    Bytes file;
    // The header is twelve words, 48 bytes. Five pairs of byte size and count describe entries,
    // classes, objects, memory and field types, at offsets 0, 8, 16, 24 and 32; the magic word
    // follows at 40 and the version at 44. This is not the order in which the tables themselves
    // come.
    file.w(entries.size())
        .w(entryCount)
        .w(classes.size())
        .w(classCount)
        .w(objects.size())
        .w(objectCount)
        .w(memory.size())
        .w(memoryCount)
        .w(types.size())
        .w(typeCount)
        .w(0xFADA)
        .w(version);
    file.add(types);
    // An alignment table without names is just its head: its size of 12 bytes, the word 1 and a
    // count of 0.
    file.w(12).w(1).w(0);
    file.add(classes).add(externalTable).add(entries).add(objects).add(memory);
    return file;
}

// Answers every report with kContinue and counts them.
struct ReportCounter
{
    static int& errors()
    {
        static int n = 0;
        return n;
    }
};

class QXBFileTest : public qxSceneTest
{
protected:
    // A graph of every stored field kind: root -> child (a cycle back to root), peers, blocks.
    qxSceneSample* makeScene(qxTestNode*& rootOut)
    {
        // Root ends up with three references: the creation one, which the caller has to release
        // through rootOut, one from the child's block and one from the sample. The child ends up
        // with two: its creation reference, taken over by the _child field, and one from the
        // sample.
        qxTestNode* root = qxTestNode::_instantiateFromPool(nullptr);
        root->setName("root");
        root->_count = 12345;
        root->_weight = 2.75f;
        root->_label = "abc";
        root->_values[0] = 1;
        root->_values[1] = -2;
        root->_values[2] = 3;
        auto* floats = static_cast<qxMemoryRefMetaField*>(qxTestNode::k_floats);
        // The block must be allocated through its meta field before anything is copied into it,
        // here with room for three floats from the pool of the node that owns it.
        floats->allocateFieldMemory(root, 3, root->getMemoryPool());
        float f[3] = {1.5f, -0.25f, 1e10f};
        std::memcpy(root->_floats, f, sizeof f);
        qxTestNode* child = qxTestNode::_instantiateFromPool(nullptr);
        child->setName("child");
        // Replaces the default text by a null string. Together with the empty string in _texts[0]
        // it checks that a file keeps null and empty apart.
        child->_label = qxStringRef();
        child->_count = -7;
        root->_child = child; // adopts the creation reference
        auto* items = static_cast<qxMemoryRefMetaField*>(qxTestNode::k_items);
        items->allocateFieldMemory(child, 2, child->getMemoryPool());
        qxObject** slots = reinterpret_cast<qxObject**>(child->_items);
        slots[0] = root; // counted: the block holds a reference, forming a cycle
        root->ref();
        slots[1] = nullptr;

        qxSceneSample* sample = qxSceneSample::_instantiateFromPool(nullptr);
        sample->setName("sample");
        // The bytes of this value and of 0x0102 below all differ, so a swap that is missed or done
        // twice in the reader or the writer would give another number.
        sample->_whole = 0x01020304;
        sample->_wide = -1234.5;
        sample->_narrow = 0x0102;
        sample->_flag = true;
        sample->_letter = 'q';
        sample->_texts[0] = "";
        sample->_texts[1] = "four";
        sample->_peers[0] = root;
        root->ref();
        sample->_peers[1] = child;
        child->ref();
        // No ref() here, unlike the two peers: the raw pointer adds nothing to the child's count
        // and relies on the other references to keep the child alive.
        sample->_raw = child;
        sample->_scratch = 5;
        auto* shorts = static_cast<qxMemoryRefMetaField*>(qxSceneSample::k_shorts);
        shorts->allocateFieldMemory(sample, 5, sample->getMemoryPool());
        // An odd number of 16-bit values makes a block of 10 bytes, a size that is no multiple of
        // four.
        short s[5] = {1, 0x0203, -1, 0x7000, 5};
        std::memcpy(sample->_shorts, s, sizeof s);
        rootOut = root;
        return sample;
    }

    static void breakCycle(qxTestNode* root)
    {
        // Gives back the one reference by which the child's block holds root, then clears the slot
        // so that freeing the block does not release root a second time. Root must be held
        // elsewhere too, because the child and its block are still touched after the release. A
        // graph that is only partly there, or already cut, is left as it is.
        if (root && root->_child && root->_child->_items)
        {
            qxObject** slots = reinterpret_cast<qxObject**>(root->_child->_items);
            if (slots[0])
                slots[0]->release();
            slots[0] = nullptr;
        }
    }

    int writeScene(const std::string& file, bool swap, int chunk = -1)
    {
        qxTestNode* root;
        qxSmartPointer<qxSceneSample> sample;
        sample.adopt(makeScene(root));
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        out->_endianSwap = swap;
        out->_forceChunkSize = chunk;
        out->addObject(sample.get(), "sample", qxDirEntry::kLocal);
        int written = out->writeFile(file.c_str());
        // The cycle is cut while the sample still holds both nodes. Then the reference from
        // makeScene() goes, and the smart pointers free the rest on return.
        breakCycle(root);
        root->release();
        return written;
    }

    static void expectScene(qxQXBFile* in)
    {
        // Checks one read graph and cuts its cycle at the end, so it can check a given file once:
        // afterwards the child's slot is empty and the counts are lower. A fatal assertion leaves
        // just this function, and then the cycle stays in place.
        auto* sample = static_cast<qxSceneSample*>(in->findObjectRefByEntryName("sample"));
        ASSERT_NE(sample, nullptr);
        ASSERT_TRUE(sample->isOfExactType(qxSceneSample::getClassTypeSafe()));
        EXPECT_STREQ(sample->getName(), "sample");
        EXPECT_EQ(sample->_whole, 0x01020304);
        EXPECT_EQ(sample->_wide, -1234.5);
        EXPECT_EQ(sample->_narrow, 0x0102);
        EXPECT_TRUE(sample->_flag);
        EXPECT_EQ(sample->_letter, 'q');
        EXPECT_STREQ(sample->_texts[0].c_str(), "");
        EXPECT_STREQ(sample->_texts[1].c_str(), "four");
        EXPECT_EQ(sample->_raw, sample->_peers[1]); // a raw pointer to an object of the file
        EXPECT_EQ(sample->_scratch, 99);            // not stored: its default
        ASSERT_NE(sample->_shorts, nullptr);
        // The block is typed as raw memory, so its values are copied out before they are compared.
        short s[5];
        std::memcpy(s, sample->_shorts, sizeof s);
        EXPECT_EQ(s[1], 0x0203);
        EXPECT_EQ(s[3], 0x7000);
        auto* root = static_cast<qxTestNode*>(sample->_peers[0]);
        auto* child = static_cast<qxTestNode*>(sample->_peers[1]);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(root->getName(), "root");
        EXPECT_EQ(root->_count, 12345);
        EXPECT_EQ(root->_weight, 2.75f);
        EXPECT_STREQ(root->_label.c_str(), "abc");
        EXPECT_EQ(root->_values[1], -2);
        EXPECT_EQ(root->_child, child);
        float f[3];
        ASSERT_NE(root->_floats, nullptr);
        std::memcpy(f, root->_floats, sizeof f);
        EXPECT_EQ(f[0], 1.5f);
        EXPECT_EQ(f[2], 1e10f);
        EXPECT_EQ(child->_count, -7);
        EXPECT_EQ(child->_label.c_str(), nullptr);
        ASSERT_NE(child->_items, nullptr);
        qxObject** slots = reinterpret_cast<qxObject**>(child->_items);
        EXPECT_EQ(slots[0], root);
        EXPECT_EQ(slots[1], nullptr);
        // References: the entry, the sample's peer, the child's block (and the root's child field).
        EXPECT_EQ(root->getRefCount(), 3u);
        // For the child the three are its entry, the second peer and root's child field. The raw
        // pointer in the sample adds none.
        EXPECT_EQ(child->getRefCount(), 3u);
        breakCycle(root);
    }
};

} // namespace

TEST_F(QXBFileTest, RoundTripsEveryFieldKindInBothByteOrders)
{
    for (bool swap : {false, true})
    {
        std::string file = path(swap ? "swapped.qxb" : "native.qxb");
        ASSERT_GT(writeScene(file, swap), 0);
        std::vector<unsigned char> bytes = readBytes(file);
        ASSERT_GE(bytes.size(), 48u);
        // Read back with the same swap, the magic word has to come out whole; this shows that the
        // header is swapped along with the data.
        EXPECT_EQ(word(bytes, 40, swap), 0xFADAu) << swap;
        EXPECT_EQ(word(bytes, 44, swap), 5u) << swap; // no info, no external directories
        qxSmartPointer<qxQXBFile> in;
        // The read returns the number of entries, which the header stores at offset 4, and the
        // reader has to find the byte order without being told.
        EXPECT_EQ(readInto(in, file), (int)word(bytes, 4, swap));
        EXPECT_EQ(in->_endianSwap, swap);
        EXPECT_TRUE(in->_validState);
        expectScene(in.get());
    }
}

TEST_F(QXBFileTest, SameObjectsGiveTheSameBytesAndChunksDoNotMatter)
{
    qxTestNode* root;
    qxSmartPointer<qxSceneSample> sample;
    sample.adopt(makeScene(root));
    std::vector<std::vector<unsigned char>> files;
    // One graph is written three times instead of being built anew, because positions in a file
    // follow the addresses of the objects. That leaves the chunk size as the only difference, so
    // the bytes have to match.
    for (int chunk : {-1, 16, 5})
    {
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        out->_forceChunkSize = chunk;
        out->addObject(sample.get(), "sample", 0);
        std::string file = path("same.qxb");
        ASSERT_GT(out->writeFile(file.c_str()), 0);
        files.push_back(readBytes(file));
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(files[0], files[2]);
    breakCycle(root);
    root->release();
}

TEST_F(QXBFileTest, LayoutOfTablesAndRecords)
{
    std::string file = path("layout.qxb");
    qxSmartPointer<qxQXBFile> out;
    out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    qxSmartPointer<qxSceneTiny> tiny;
    tiny.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
    tiny->_a = 11;
    tiny->_b = 22;
    // The result of addObject() is the position of the entry, 0 for the first one, while
    // writeFile() returns the number of entries written.
    ASSERT_EQ(out->addObject(tiny.get(), "t", 0), 0);
    ASSERT_EQ(out->writeFile(file.c_str()), 1);
    std::vector<unsigned char> b = readBytes(file);
    // The table of field types begins right after the 48-byte header, so its size, kept at offset
    // 32, leads to everything that follows.
    uint32_t fieldTable = word(b, 32), fieldCount = word(b, 36);
    ASSERT_GT(fieldCount, 0u);
    // The alignment table follows the field type table: 12 bytes, one, no names.
    size_t at = 48 + fieldTable;
    EXPECT_EQ(word(b, at), 12u);
    EXPECT_EQ(word(b, at + 4), 1u);
    EXPECT_EQ(word(b, at + 8), 0u);
    at += 12;
    // The class table opens with qxObject ("qxObject" and its zero are 9 bytes, padded to 10).
    EXPECT_EQ(word(b, at), 10u);
    // The fifth word of a class record is the parent, and 0xFFFFFFFF is -1 as a signed number, the
    // mark of a class without one.
    EXPECT_EQ(word(b, at + 16), 0xFFFFFFFFu);
    uint32_t classes = word(b, 12);
    // The names start behind all the class records, which take six words, 24 bytes, each.
    size_t names = at + 24 * classes;
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[names]), "qxObject");
    // Offset 8 holds the zero that ends the name, so offset 9 is the padding byte that makes the
    // length even.
    EXPECT_EQ(b[names + 9], 0);
    // Entry buffer: one object entry record of 8 + name "t" (8) + index (4).
    size_t entries = 48 + fieldTable + 12 + word(b, 8);
    EXPECT_EQ(word(b, 0), 20u);
    EXPECT_EQ(word(b, entries + 4), 20u);
    EXPECT_EQ(word(b, entries + 8), 4u); // "t" with its zero, rounded to 4
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[entries + 12])), "t");
    // The object record: class, size 16, then 11 and 22.
    size_t objects = entries + word(b, 0);
    EXPECT_EQ(word(b, objects + 4), 16u);
    EXPECT_EQ(word(b, objects + 8), 11u);
    EXPECT_EQ(word(b, objects + 12), 22u);
    // The object record of 16 bytes has to end the file exactly: without memory blocks nothing may
    // follow it.
    EXPECT_EQ(b.size(), objects + 16);
}

// Stored classes are found by name and version; without blind objects an unknown class or
// another version of a class fails the read.
TEST_F(QXBFileTest, StoredClassesMustBeKnownInTheirVersion)
{
    EXPECT_FALSE(qxQXBFile::gBlindObjectEnabled);
    std::string file = path("tiny.qxb");
    qxSmartPointer<qxQXBFile> out;
    out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    qxSmartPointer<qxSceneTiny> tiny;
    tiny.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
    out->addObject(tiny.get(), "t", 0);
    ASSERT_EQ(out->writeFile(file.c_str()), 1);
    std::vector<unsigned char> good = readBytes(file);
    std::string text(good.begin(), good.end());
    size_t name = text.find("qxSceneTiny");
    ASSERT_NE(name, std::string::npos);
    std::vector<unsigned char> renamed = good;
    // Offset 10 is the last of the 11 letters. Changing it in place keeps all lengths and offsets,
    // so the lookup by name is the one thing that can fail.
    renamed[name + 10] = 'x';
    writeBytes(file, renamed);
    qxSmartPointer<qxQXBFile> in;
    reports().clear();
    EXPECT_EQ(readInto(in, file), -1);
    ASSERT_FALSE(reports().empty());
    EXPECT_NE(reports().back().find("does not know"), std::string::npos);

    // Here the running class is changed instead of the file: the stored version no longer matches
    // and the read has to fail. Put back to 0, the same bytes read again, which shows that the
    // version alone made the difference.
    qxSceneTiny::getClassTypeSafe()->_minorVersion = 1;
    writeBytes(file, good);
    EXPECT_EQ(readInto(in, file), -1);
    qxSceneTiny::getClassTypeSafe()->_minorVersion = 0;
    EXPECT_EQ(readInto(in, file), 1);
}

TEST_F(QXBFileTest, BlindObjectsStandInForUnknownClasses)
{
    std::string file = path("blind.qxb");
    qxSmartPointer<qxQXBFile> out;
    out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    qxSmartPointer<qxSceneTiny> tiny;
    tiny.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
    tiny->_a = 11;
    tiny->_b = -22;
    out->addObject(tiny.get(), "t", 0);
    ASSERT_EQ(out->writeFile(file.c_str()), 1);
    std::vector<unsigned char> bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.end());
    size_t name = text.find("qxSceneTiny");
    ASSERT_NE(name, std::string::npos);
    // The new last letter makes the name qxSceneTinq, which no class in the engine has, while the
    // layout of the file stays the same.
    bytes[name + 10] = 'q';
    writeBytes(file, bytes);

    qxSmartPointer<qxQXBFile> in;
    EXPECT_EQ(readInto(in, file), -1);
    // The refused read must not leave a class behind, or the next read would find one instead of
    // generating it.
    EXPECT_EQ(DazCore->getObjectMeta("qxSceneTinq"), nullptr);
    qxQXBFile::gBlindObjectEnabled = true;
    EXPECT_EQ(readInto(in, file), 1);
    qxMetaObject* made = DazCore->getObjectMeta("qxSceneTinq");
    ASSERT_NE(made, nullptr);
    // The parent comes from the file, where the renamed class still stands directly below
    // qxObject.
    EXPECT_EQ(made->_parent, qxObject::_Meta);
    qxObject* read = in->findObjectRefByEntryName("t");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getMeta(), made);
    int first = qxObject::_Meta->getMetaFieldCount();
    // The two stored integers become two generated fields, placed after those inherited from
    // qxObject. That is why the checks below start at index first and not at 0.
    ASSERT_EQ(made->getMetaFieldCount(), first + 2);
    EXPECT_STREQ(made->getIndexedMetaField(first)->_fieldName.c_str(), "Generated");
    EXPECT_STREQ(read->getFieldByString(made->getIndexedMetaField(first)), "11");
    EXPECT_STREQ(read->getFieldByString(made->getIndexedMetaField(first + 1)), "-22");

    // Written back, the generated objects keep their values; a second file finds the same class.
    std::string copy = path("blind_copy.qxb");
    qxSmartPointer<qxQXBFile> back;
    back.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    back->addObject(read, "t", 0);
    ASSERT_EQ(back->writeFile(copy.c_str()), 1);
    qxSmartPointer<qxQXBFile> again;
    // Blind objects are still switched on, yet this read finds the class made before, so both
    // files end up with the same meta object.
    EXPECT_EQ(readInto(again, copy), 1);
    // The flag is static and shared by all tests here, one of which expects to find it off.
    qxQXBFile::gBlindObjectEnabled = false;
    qxObject* copied = again->findObjectRefByEntryName("t");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getMeta(), made);
    EXPECT_STREQ(copied->getFieldByString(made->getIndexedMetaField(first + 1)), "-22");
}

// A class record that asks for a field index far past its last field would make one filler
// field per index: the reader refuses it instead of grinding through them.
TEST_F(QXBFileTest, BlindObjectsRefuseFieldIndicesFarPastTheirFields)
{
    std::string file = path("blind_far.qxb");
    qxSmartPointer<qxQXBFile> out;
    out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    qxSmartPointer<qxSceneTiny> tiny;
    tiny.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
    out->addObject(tiny.get(), "t", 0);
    ASSERT_EQ(out->writeFile(file.c_str()), 1);
    std::vector<unsigned char> bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.end());
    size_t name = text.find("qxSceneTiny");
    ASSERT_NE(name, std::string::npos);
    bytes[name + 10] = 'r';
    // The stored fields follow the even-padded name: type, index and size, 16 bits each.
    const size_t entries = name + 12;
    struct Case
    {
        int16_t index;
        bool read;
    };
    // Index 0 in this table means that the stored index is kept. The case that reads has to stand
    // last: it registers qxSceneTinr, while the refused cases before it check that no such class
    // exists.
    const Case cases[] = {{30000, false}, {4200, false}, {0, true}};
    qxQXBFile::gBlindObjectEnabled = true;
    int16_t stored;
    // The second of the three 16-bit values is the field index. The original is saved here, so
    // that the last case writes it back unchanged.
    std::memcpy(&stored, bytes.data() + entries + 2, 2);
    for (const Case& c : cases)
    {
        std::vector<unsigned char> patched = bytes;
        const int16_t index = c.index ? c.index : stored;
        std::memcpy(patched.data() + entries + 2, &index, 2);
        writeBytes(file, patched);
        qxSmartPointer<qxQXBFile> in;
        EXPECT_EQ(readInto(in, file), c.read ? 1 : -1) << c.index;
        EXPECT_EQ(DazCore->getObjectMeta("qxSceneTinr") != nullptr, c.read) << c.index;
    }
    qxQXBFile::gBlindObjectEnabled = false;
}

// A generated class keeps the blocks its objects read: its block fields learn their element type
// from the file and free their blocks with the object.
TEST_F(QXBFileTest, BlindObjectsOwnTheBlocksTheyRead)
{
    std::string file = path("blind_block.qxb");
    {
        // The node and the writer go out of scope before the file is read, so the block found
        // later can only come from the file.
        qxSmartPointer<qxTestNode> node;
        node.adopt(qxTestNode::_instantiateFromPool(nullptr));
        node->_count = 3;
        static_cast<qxMemoryRefMetaField*>(qxTestNode::k_floats)
            ->allocateFieldMemory(node.get(), 2, node->getMemoryPool());
        float values[2] = {1.5f, 2.5f};
        std::memcpy(node->_floats, values, sizeof values);
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(node.get(), "n", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    std::vector<unsigned char> bytes = readBytes(file);
    std::string text(bytes.begin(), bytes.end());
    size_t name = text.find("qxTestNode");
    ASSERT_NE(name, std::string::npos);
    // Offset 9 is the last of the ten letters, which turns the name into qxTestNodf and leaves the
    // layout alone.
    bytes[name + 9] = 'f';
    writeBytes(file, bytes);

    qxQXBFile::gBlindObjectEnabled = true;
    qxSmartPointer<qxQXBFile> in;
    int read = readInto(in, file);
    // Switched off before the first assertion, so that a failure below cannot leave the flag on
    // for other tests.
    qxQXBFile::gBlindObjectEnabled = false;
    ASSERT_GT(read, 0);
    qxObject* object = in->findObjectRefByEntryName("n");
    ASSERT_NE(object, nullptr);
    qxMetaObject* made = object->getMeta();
    ASSERT_STREQ(made->getName(), "qxTestNodf");
    qxMemoryRefMetaField* floats = nullptr;
    // The field is looked up by its kind and element type, since the generated class does not
    // carry the old field names. The node class has a second block field, for object references,
    // so the element type is needed to tell them apart.
    for (int i = 0; i < made->getMetaFieldCount(); ++i)
    {
        qxMetaField* field = made->getIndexedMetaField(i);
        if (field->isOfType(qxMemoryRefMetaField::getClassTypeSafe()) &&
            static_cast<qxMemoryRefMetaField*>(field)->_memType == qxFloatMetaField::_MetaField)
            floats = static_cast<qxMemoryRefMetaField*>(field);
    }
    ASSERT_NE(floats, nullptr);
    EXPECT_TRUE(floats->_destruct);
    qxMemory* block = floats->get(object);
    ASSERT_NE(block, nullptr);
    float values[2];
    std::memcpy(values, block, sizeof values);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 2.5f);
}

TEST_F(QXBFileTest, InfoListSetsItsBitAndIndex)
{
    std::string file = path("info.qxb");
    qxSmartPointer<qxQXBFile> out;
    out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    qxSmartPointer<qxInfo> info;
    info.adopt(qxInfo::_instantiateFromPool(nullptr));
    info->setName("about");
    out->appendInfo(info.get());
    ASSERT_GT(out->writeFile(file.c_str()), 0);
    std::vector<unsigned char> b = readBytes(file);
    // The top bit marks a file with an info list; the low part is still version 5.
    EXPECT_EQ(word(b, 44), 0x80000005u);
    qxSmartPointer<qxQXBFile> in;
    ASSERT_GT(readInto(in, file), 0);
    ASSERT_EQ(in->getInfoCount(), 1);
    EXPECT_STREQ(in->getInfo(0)->getName(), "about");
    // An info read from a file points back to the directory it came from.
    EXPECT_EQ(in->getInfo(0)->_directory, in.get());
}

TEST_F(QXBFileTest, ReadsHandAssembledVersionOneThreeAndFourFiles)
{
    struct Case
    {
        int version;
        bool cruft;
    };
    for (Case c : {Case{1, true}, Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false}})
    {
        // From version 4 on, a class record has six words and its stored fields are listed after
        // its name. Earlier records have three words, and each object names its fields itself.
        bool current = c.version >= 4;
        const char* classes[] = {"qxObject", "qxNamedObject", "qxDirEntry", "qxObjectDirEntry",
                                 "qxSceneTiny"};
        // Parents as positions in the list above: the entry classes form a chain, while
        // qxSceneTiny sits directly below qxObject.
        int parents[] = {-1, 0, 1, 2, 0};
        Bytes records, names;
        for (int i = 0; i < 5; ++i)
        {
            qxMetaObject* meta = qxMetaObject::findType(classes[i]);
            int length = (int)((std::strlen(classes[i]) + 2) & ~1u);
            records.w(length).w(meta->_majorVersion).w(meta->_minorVersion);
            names.name(classes[i], true);
            if (!current)
                continue;
            // Stored fields: the entry's name (field 3) and class index (12, after the four fields
            // of every entry and the object entry's own four); of the tiny class, written when it
            // had one field, only a (3).
            int stored[] = {0, 1, 1, 2, 1};
            int regular[] = {3, 4, 8, 13, 4};
            records.w(stored[i]).w(parents[i]).w(regular[i]);
            // Version 4 files have no type table of their own, so a field's type is given by the
            // internal index of the running engine.
            short text = qxStringMetaField::_MetaField->_internalIndex;
            short whole = qxIntMetaField::_MetaField->_internalIndex;
            // A class lists the stored fields it inherits as well, so the name, field 3, is
            // written for the named class and again for both entry classes below it.
            if (i == 1 || i == 2 || i == 3)
                names.h(text).h(3).h(8);
            if (i == 3)
                names.h(whole).h(12).h(4);
            if (i == 4)
                names.h(whole).h(3).h(4);
        }
        Bytes metaObjects = Bytes(records).add(names);
        // An entry takes 20 bytes in both layouts: 8 of head, 4 of length, 4 of text and 4 of
        // class index, or 8 of head, 4 of field count, 4 of field number and padding, and 4 of
        // value. The resize() adds two zeros after "t" and relies on the C++17 rule that the
        // object expression comes before the argument, so that size() already counts 14 bytes.
        Bytes entry;
        if (current)
            entry.w(3).w(20).w(4).name("t", false).data.resize(entry.data.size() + 2);
        else
            entry.w(3).w(20).w(1).h(12).h(0).w(4); // one stored field, number 12: the class index
        if (current)
            entry.w(4);
        // The newer record has just its head and the value, 12 bytes. The older one adds a field
        // count and a field number, which makes 20.
        Bytes object;
        if (current)
            object.w(4).w(12).w(77);
        else
            object.w(4).w(20).w(1).h(3).h(0).w(77); // a only; b keeps its default
        Bytes alignments;
        alignments.w(12).w(1).w(0);
        Bytes entryBuffer = entry;
        // Counted in the size of the entry buffer, so the extra word lies inside the entries and
        // not between two tables.
        if (c.cruft)
            entryBuffer.w(0);
        int32_t versionWord = c.version;
        if (c.version == 1 && !c.cruft)
            versionWord |= (int32_t)0x80000000u; // an info flag makes the cruft go away
        Bytes header;
        // Sizes and counts for memory blocks and field types are 0: these versions are tried
        // without blocks, and the type table is left empty.
        header.w(entryBuffer.size())
            .w(1)
            .w(metaObjects.size())
            .w(5)
            .w(object.size())
            .w(1)
            .w(0)
            .w(0)
            .w(0)
            .w(0)
            .w(0xFADA)
            .w(versionWord);
        Bytes file = header;
        // The alignment table appears from version 3 on and comes directly after the header,
        // because no type table precedes it here.
        if (c.version >= 3)
            file.add(alignments).add(metaObjects).add(entryBuffer).add(object);
        else
            file.add(metaObjects).add(entryBuffer).add(object);
        // The info flag is the sign bit, so a negative version word picks out the case that is
        // meant to fail.
        if (versionWord < 0)
        {
            // The info index must name an info list: no such entry here, so the read fails.
            file.w(0);
        }
        std::string name = path("hand.qxb");
        writeBytes(name, file.data);
        qxSmartPointer<qxQXBFile> in;
        int read = readInto(in, name);
        if (versionWord < 0)
        {
            EXPECT_EQ(read, -1) << c.version;
            continue;
        }
        ASSERT_EQ(read, 1) << c.version;
        auto* tiny = static_cast<qxSceneTiny*>(in->getRef(0));
        ASSERT_NE(tiny, nullptr) << c.version;
        EXPECT_EQ(tiny->_a, 77) << c.version;
        EXPECT_EQ(tiny->_b, 42) << c.version;
        // The old entry stored no name, just its class index, so the name can be checked for
        // version 4 alone.
        if (current)
        {
            EXPECT_STREQ(in->get(0)->getName(), "t");
        }
    }
}

// A file whose entry records follow the format's field tables: every entry class counts the four
// fields of qxDirEntry, which are never stored, and places its own fields after them.
TEST_F(QXBFileTest, ReadsEntriesNumberedAsTheFieldTablesGiveThem)
{
    // These counts are the same numbers that the class table below gives as the regular field
    // count of each entry class: 8, 13, 14, 12, 11 and 14.
    EXPECT_EQ(qxDirEntry::getClassTypeSafe()->getRegularFieldCount(), 8);
    EXPECT_EQ(qxObjectDirEntry::getClassTypeSafe()->getRegularFieldCount(), 13);
    EXPECT_EQ(qxMemoryDirEntry::getClassTypeSafe()->getRegularFieldCount(), 14);
    EXPECT_EQ(qxExternalDirEntry::getClassTypeSafe()->getRegularFieldCount(), 12);
    EXPECT_EQ(qxExternalInfoEntry::getClassTypeSafe()->getRegularFieldCount(), 11);
    EXPECT_EQ(qxExternalIndexedEntry::getClassTypeSafe()->getRegularFieldCount(), 14);

    // The file that the external entries name, beside the hand-made one.
    qxSmartPointer<qxSceneTiny> thing;
    thing.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
    thing->_a = 314;
    {
        qxSmartPointer<qxQXBFile> other;
        other.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        ASSERT_EQ(other->addObject(thing.get(), "thing", 0), 0);
        ASSERT_GT(other->writeFile(path("other.qxb").c_str()), 0);
    }

    const int16_t I = 0, S = 1, B = 2; // positions in the file's type table
    Bytes types = typeTable({"qxIntMetaField", "qxStringMetaField", "qxBoolMetaField", "qxFloatMetaField"});
    // Each line gives the parent, the regular field count and the stored fields as type, field
    // index and size. Inherited stored fields are repeated: qxObjectDirEntry lists the name, field
    // 3, before its own field 12. The gaps between the indices are fields that are not stored.
    Bytes classes = metaObjectTable({
        {"qxObject", -1, 3, {}},
        {"qxNamedObject", 0, 4, {{S, 3, 8}}},
        {"qxDirEntry", 1, 8, {{S, 3, 8}}},
        {"qxObjectDirEntry", 2, 13, {{S, 3, 8}, {I, 12, 4}}},
        {"qxMemoryDirEntry", 2, 14, {{S, 3, 8}, {I, 8, 4}, {I, 11, 4}, {B, 12, 1}, {I, 13, 4}}},
        {"qxExternalDirEntry", 2, 12, {{S, 3, 8}, {S, 8, 8}, {S, 9, 8}, {I, 10, 4}}},
        {"qxExternalInfoEntry", 2, 11, {{S, 3, 8}, {S, 8, 8}, {I, 9, 4}, {S, 10, 8}}},
        {"qxExternalIndexedEntry", 2, 14, {{S, 3, 8}, {I, 8, 4}, {I, 9, 4}, {I, 11, 4}, {I, 13, 4}}},
        {"qxSceneTiny", 0, 5, {{I, 3, 4}, {I, 4, 4}}},
    });
    Bytes entries, values;
    // The first number is the entry's class, its position in the table above; the closing 8 is the
    // object's class, qxSceneTiny.
    entries.add(record(3, text(values, "tiny").w(8)));
    // text() appends to the buffer it is given, so the buffer is emptied before the next record;
    // otherwise that record would begin with the values of this one.
    values = Bytes();
    // A block of 12 bytes whose elements have type 3 of the type table, counted, and without an
    // alignment type. The boolean fills a whole word here, although the class table gives its size
    // as 1.
    entries.add(record(4, text(values, "floats").w(12).w(3).w(1).w(-1)));
    values = Bytes();
    // The inner calls run first, so the order in the record is entry name, directory, name in that
    // directory, then index 0.
    text(text(text(values, "ext"), "other.qxb"), "thing").w(0);
    entries.add(record(5, values));
    values = Bytes();
    text(text(values, "info"), "key").w(0);
    entries.add(record(6, text(values, "about")));
    values = Bytes();
    // Refers to the same target by numbers alone: directory 0 and entry 0, with -1 for both type
    // indices.
    entries.add(record(7, text(values, "indexed").w(0).w(0).w(-1).w(-1)));
    // Class 8 is qxSceneTiny; its two integers follow in the order of the stored fields 3 and 4.
    Bytes objects = record(8, Bytes().w(77).w(5));
    Bytes memory;
    float floats[3] = {1.5f, -2.0f, 0.25f};
    memory.data.insert(memory.data.end(), reinterpret_cast<unsigned char*>(floats),
                       reinterpret_cast<unsigned char*>(floats) + sizeof floats);
    Bytes file = version5File(types, 4, classes, 9, {"other.qxb"}, entries, 5, objects, 1, memory, 1);
    writeBytes(path("numbered.qxb"), file.data);

    reports().clear();
    qxSmartPointer<qxQXBFile> in;
    // All five entries count towards the result, though just one of them has an object in this
    // file.
    ASSERT_EQ(readInto(in, path("numbered.qxb")), 5) << (reports().empty() ? "" : reports().back());
    auto* tiny = static_cast<qxSceneTiny*>(in->getRef(0));
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->_a, 77);
    EXPECT_EQ(tiny->_b, 5);
    EXPECT_STREQ(in->get(0)->getName(), "tiny");

    auto* block = qxMemoryDirEntry::dynamicCast(in->get(1));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->getName(), "floats");
    EXPECT_EQ(block->_memSize, 12);
    EXPECT_EQ(block->_memTypeIndex, 3);
    EXPECT_TRUE(block->_refCounted);
    EXPECT_EQ(block->_alignmentTypeIndex, -1);
    // The stored index 3 has been resolved through the file's own type table, whose fourth name is
    // the float field.
    EXPECT_EQ(block->_memType, qxFloatMetaField::_MetaField);

    auto* external = static_cast<qxExternalDirEntry*>(in->get(2));
    ASSERT_TRUE(external->isOfExactType(qxExternalDirEntry::getClassTypeSafe()));
    EXPECT_STREQ(external->_directoryName.c_str(), "other.qxb");
    EXPECT_STREQ(external->_entryName.c_str(), "thing");
    EXPECT_EQ(external->_entryIndex, 0);
    // The path is not part of the record: the reader fills in the folder of the file being read,
    // which is where it looks for other.qxb.
    EXPECT_EQ(std::string(external->_externalFilePath.c_str()), _folder);
    auto* found = static_cast<qxSceneTiny*>(external->_ref);
    ASSERT_NE(found, nullptr);
    // The value 314 was written to other.qxb and nowhere else, so it shows that this file was
    // loaded and its entry found.
    EXPECT_EQ(found->_a, 314);

    auto* info = static_cast<qxExternalInfoEntry*>(in->get(3));
    ASSERT_TRUE(info->isOfExactType(qxExternalInfoEntry::getClassTypeSafe()));
    EXPECT_STREQ(info->_key.c_str(), "key");
    EXPECT_EQ(info->_directoryIndex, 0);
    EXPECT_STREQ(info->_infoName.c_str(), "about");

    auto* indexed = static_cast<qxExternalIndexedEntry*>(in->get(4));
    ASSERT_TRUE(indexed->isOfExactType(qxExternalIndexedEntry::getClassTypeSafe()));
    EXPECT_EQ(indexed->_directoryIndex, 0);
    EXPECT_EQ(indexed->_entryIndex, 0);
    EXPECT_EQ(indexed->_entryTypeIndex, -1);
    EXPECT_EQ(indexed->_objectTypeIndex, -1);
    // Looking up by name and by position must lead to one and the same object, so the external
    // file cannot have been loaded twice into separate objects.
    EXPECT_EQ(indexed->_ref, found);
}

// An object of a class the tree marks abstract, and that names no class to make instead, cannot be
// made: the read fails.
TEST_F(QXBFileTest, AbstractClassesWithoutAProxyFailTheRead)
{
    // Registers the classes of the core library, so that the lookups below find them and a failed
    // read cannot be put down to an unknown class name.
    Qon::libQXCore_dazRegister();
    struct Case
    {
        const char* name;
        std::vector<const char*> ancestors; // below qxObject
        int read;
    };
    // The concrete class shows that the file itself reads.
    const Case cases[] = {{"qxStackTrace", {}, -1},
                          {"qxContext", {}, -1},
                          {"qxContextExt", {"qxContext"}, -1},
                          {"qxCompoundMetaField", {"qxMetaField"}, -1},
                          {"qxMedia", {}, -1},
                          {"qxSceneTiny", {}, 1}};
    const int16_t S = 0, I = 1;
    for (const Case& c : cases)
    {
        std::vector<HandClass> chain = {{"qxObject", -1, 3, {}},
                                        {"qxNamedObject", 0, 4, {{S, 3, 8}}},
                                        {"qxDirEntry", 1, 8, {{S, 3, 8}}},
                                        {"qxObjectDirEntry", 2, 13, {{S, 3, 8}, {I, 12, 4}}}};
        // Starts at qxObject and moves on to each ancestor as it is added. For qxContextExt,
        // qxContext lands at position 4 with parent 0, and the class itself at 5 with parent 4.
        int32_t parent = 0;
        for (const char* ancestor : c.ancestors)
        {
            chain.push_back({ancestor, parent, qxMetaObject::findType(ancestor)->getRegularFieldCount(), {}});
            parent = (int32_t)chain.size() - 1;
        }
        qxMetaObject* meta = qxMetaObject::findType(c.name);
        ASSERT_NE(meta, nullptr) << c.name;
        // No stored fields are listed, so the object needs no values and its record is a bare head
        // of 8 bytes. This keeps the files alike for all the classes.
        chain.push_back({c.name, parent, meta->getRegularFieldCount(), {}});
        int32_t objectClass = (int32_t)chain.size() - 1;
        Bytes values;
        Bytes entries = record(3, text(values, "it").w(objectClass));
        Bytes file =
            version5File(typeTable({"qxStringMetaField", "qxIntMetaField"}), 2, metaObjectTable(chain),
                         (int)chain.size(), {}, entries, 1, record(objectClass, Bytes()), 1, Bytes(), 0);
        writeBytes(path("abstract.qxb"), file.data);
        qxSmartPointer<qxQXBFile> in;
        EXPECT_EQ(readInto(in, path("abstract.qxb")), c.read) << c.name;
    }
}

TEST_F(QXBFileTest, RefusesBadHeaders)
{
    std::string file = path("bad.qxb");
    ASSERT_GT(writeScene(file, false), 0);
    std::vector<unsigned char> good = readBytes(file);
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each case overwrites one header word of a file that was written correctly. The offsets
    // follow the pairs of size and count, with the magic word at 40 and the version at 44. The
    // numbers are far beyond the file's length, and 0xFFFFFFF0 is -16 when taken as signed.
    for (Case c : {Case{"magic", 40, 0xBEEF}, Case{"version 6", 44, 6}, Case{"version 0", 44, 0},
                   Case{"entry count", 4, 0x7FFFFFFF}, Case{"entry bytes", 0, 0x7FFFFFF0},
                   Case{"class count", 12, 0x10000000}, Case{"field types", 36, 0x7FFFFFFF},
                   Case{"object bytes", 16, 0xFFFFFFF0}, Case{"memory bytes", 24, 0x40000000}})
    {
        std::vector<unsigned char> bad = good;
        std::memcpy(&bad[c.at], &c.value, 4);
        std::string name = path("broken.qxb");
        writeBytes(name, bad);
        qxSmartPointer<qxQXBFile> in;
        EXPECT_EQ(readInto(in, name), -1) << c.what;
        // The directory object exists even after a refused read, and its state flag has to tell
        // that it holds nothing valid.
        EXPECT_FALSE(in->_validState) << c.what;
    }
}

TEST_F(QXBFileTest, OldVersionWithExternalDirectoriesIsRefused)
{
    Bytes header;
    // The last word joins version 4 with the bit that announces an external directory table, a
    // pair that the reader does not accept.
    header.w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0xFADA).w(0x40000004);
    std::string name = path("old.qxb");
    writeBytes(name, header.data);
    qxSmartPointer<qxQXBFile> in;
    EXPECT_EQ(readInto(in, name), -1);
}

// Every prefix of a good file and every single byte changed: refused or read, never a fault.
TEST_F(QXBFileTest, DamagedFilesNeverOverrun)
{
    std::string file = path("whole.qxb");
    ASSERT_GT(writeScene(file, false), 0);
    std::vector<unsigned char> good = readBytes(file);
    std::string name = path("damaged.qxb");
    // The step of 13 is one more than a multiple of four, so successive cuts fall on different
    // offsets within a word: 0, 13, 26 and 39 leave remainders 0, 1, 2 and 3. Length 0 covers the
    // empty file.
    for (size_t length = 0; length < good.size(); length += 13)
    {
        writeBytes(name, std::vector<unsigned char>(good.begin(), good.begin() + (long)length));
        qxSmartPointer<qxQXBFile> in;
        EXPECT_EQ(readInto(in, name), -1) << length;
    }
    for (size_t at = 0; at < good.size(); ++at)
        for (unsigned char value : {(unsigned char)0xFF})
        {
            std::vector<unsigned char> bad = good;
            // Flipping all eight bits changes the byte whatever its value was, so no round of the
            // loop repeats the good file.
            bad[at] ^= value;
            writeBytes(name, bad);
            qxSmartPointer<qxQXBFile> in;
            int read = readInto(in, name);
            // A damaged file that still reads may hold the cycle, so every test node it yields is
            // passed to breakCycle(), which does nothing where there is no cycle. The type of the
            // entry is checked before its object is asked for, and the type of the object before
            // the cast. The file's entries still hold the nodes meanwhile.
            if (read >= 0)
                for (int i = 0; i < in->getCount(); ++i)
                    if (auto* node = qxTestNode::getClassTypeSafe() &&
                                             in->get(i)->isOfType(qxObjectDirEntry::getClassTypeSafe())
                                         ? static_cast<qxObject*>(in->getRef(i))
                                         : nullptr;
                        node && node->isOfType(qxTestNode::getClassTypeSafe()))
                        breakCycle(static_cast<qxTestNode*>(node));
        }
}

// Files kept from an earlier build of the engine, in both byte orders, read to the same scene.
TEST_F(QXBFileTest, KeptFilesReadInBothByteOrders)
{
    for (const char* name : {"qxb_sample.qxb", "qxb_sample_swapped.qxb"})
    {
        qxSmartPointer<qxQXBFile> in;
        ASSERT_GT(readInto(in, std::string(KV_TEST_DATA) + "/engine/" + name), 0) << name;
        // The same checks as for a freshly written file, so a change of format that reader and
        // writer share would still show up here.
        expectScene(in.get());
    }
}

// Engine lists: their element blocks come back with their counts, and the info list with them.
TEST_F(QXBFileTest, KeptFileOfEngineLists)
{
    // A reader knows the classes registered in its engine.
    qxIntList::dazRegister();
    qxDoubleList::dazRegister();
    qxSmartPointer<qxQXBFile> in;
    ASSERT_GT(readInto(in, std::string(KV_TEST_DATA) + "/engine/qxb_lists.qxb"), 0)
        << (reports().empty() ? "" : reports().back());
    // dynamicCast() gives null for an object of another class, so the assertion after it covers
    // both a missing entry and a wrong type.
    auto* top = qxObjectList::dynamicCast(in->findObjectRefByEntryName("top"));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->getCount(), 4);
    auto* ints = static_cast<qxIntList*>(top->get(0));
    ASSERT_TRUE(ints->isOfType(qxIntList::getClassTypeSafe()));
    ASSERT_EQ(ints->getCount(), 6);
    EXPECT_EQ(ints->get(5), 55);
    auto* doubles = static_cast<qxDoubleList*>(top->get(1));
    ASSERT_EQ(doubles->getCount(), 2);
    EXPECT_EQ(doubles->get(1), -2.0);
    // Two positions of the list held one object when the file was written, and they must share one
    // again instead of getting a copy each.
    EXPECT_EQ(top->get(2), top->get(3));
    EXPECT_STREQ(static_cast<qxNamedObject*>(top->get(2))->getName(), "named");
    ASSERT_EQ(in->getInfoCount(), 1);
    EXPECT_STREQ(in->getInfo(0)->getName(), "about");
}

// A file that refers to an object of another file loads that file from its own folder; a name
// that leaves the folder is refused with a report, and a file that depends on itself is found.
TEST_F(QXBFileTest, ExternalDirectoriesLoadFromTheFilesFolder)
{
    qxSmartPointer<qxTestNode> thing, root;
    thing.adopt(qxTestNode::_instantiateFromPool(nullptr));
    thing->_count = 314;
    {
        qxSmartPointer<qxQXBFile> other;
        other.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        other->addObject(thing.get(), "thing", 0);
        ASSERT_GT(other->writeFile(path("b.qxb").c_str()), 0);
    }
    root.adopt(qxTestNode::_instantiateFromPool(nullptr));
    // Root refers to an object that a.qxb itself will not contain; the external reference added
    // below takes its place in the file.
    static_cast<qxObjectRefMetaField*>(qxTestNode::k_child)->set(root.get(), thing.get());
    for (const char* dependency : {"b.qxb", "../b.qxb", "a.qxb"})
    {
        qxSmartPointer<qxQXBFile> named;
        named.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        // A directory that just carries a name is enough to declare the dependency; it is neither
        // read nor written here.
        named->setDirectoryName(dependency);
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        out->addExternalDependency(named.get());
        int at = out->addExternalRef(dependency, "thing", thing.get());
        ASSERT_GE(at, 0);
        // Sets the name by which the object is found in the other file, where it was added as
        // "thing".
        static_cast<qxExternalDirEntry*>(out->get(at))->setEntryName("thing");
        out->addObject(root.get(), "root", 0);
        ASSERT_GT(out->writeFile(path("a.qxb").c_str()), 0);
        // An external dependency has to set its bit in the version word, whichever name it
        // carries, since the name is judged on reading.
        EXPECT_EQ(word(readBytes(path("a.qxb")), 44) & 0x40000000u, 0x40000000u);

        reports().clear();
        qxSmartPointer<qxQXBFile> in;
        // A dependency that cannot be used does not fail the read. The entry count is still
        // returned, the child stays null, and the directory list keeps its one position with null
        // in it.
        ASSERT_GT(readInto(in, path("a.qxb")), 0) << dependency;
        auto* back = static_cast<qxTestNode*>(in->findObjectRefByEntryName("root"));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(in->getExternalDirectoryList()->getCount(), 1);
        if (std::string(dependency) == "b.qxb")
        {
            ASSERT_NE(back->_child, nullptr);
            EXPECT_EQ(back->_child->_count, 314);
            EXPECT_TRUE(reports().empty());
        }
        else
        {
            EXPECT_EQ(back->_child, nullptr) << dependency;
            EXPECT_EQ(in->getExternalDirectoryList()->get(0), nullptr);
            EXPECT_FALSE(reports().empty()) << dependency;
        }
    }
}

// Files from tests/data/invalid: the hand-made ones are refused; those the fuzzer found are read
// or refused without a fault.
TEST_F(QXBFileTest, KeptBadFilesAreRefused)
{
    // The list classes are registered first, so that a file which uses them is judged by its
    // contents and not turned away for an unknown class.
    qxIntList::dazRegister();
    qxDoubleList::dazRegister();
    qxFloatList::dazRegister();
    qxShortList::dazRegister();
    std::string folder = std::string(KV_TEST_DATA) + "/invalid/";
    for (const char* name : {"qxb_truncated_header.qxb", "qxb_class_count.qxb", "qxb_parent_after.qxb",
                             "qxb_fuzz_list_count.qxb"})
    {
        // A missing file could also make the read fail, so this first shows that the file is there
        // and has contents.
        ASSERT_FALSE(readBytes(folder + name).empty()) << name;
        qxSmartPointer<qxQXBFile> in;
        EXPECT_EQ(readInto(in, folder + name), -1) << name;
    }
    for (const auto& item : std::filesystem::directory_iterator(folder))
    {
        std::string name = item.path().filename().string();
        // rfind() with position 0 can match at the very start alone, so this tests for the prefix
        // without searching the rest of the name.
        if (name.rfind("qxb_fuzz_", 0) != 0)
            continue;
        qxSmartPointer<qxQXBFile> in;
        // The result is not checked: either outcome is accepted, and what counts is that the read
        // and the cleaning up come to an end.
        readInto(in, item.path().string());
        // Counted references in a cycle are never freed: drop what every object holds.
        for (int i = 0; i < in->getCount(); ++i)
            if (auto* entry = qxObjectDirEntry::dynamicCast(in->get(i)); entry && entry->getObject())
                entry->getObject()->destruct();
    }
}

} // namespace Qon::Core

namespace Qon::Core
{

// Equal entries of a read file become one entry object while every position keeps its own
// object; each position holds its object once, and releasing the file gives every hold back.
TEST_F(QXBFileTest, EqualEntriesShareOneEntryObjectWhileReading)
{
    std::string file = path("shared.qxb");
    qxSmartPointer<qxSceneTiny> made[3];
    {
        qxSmartPointer<qxQXBFile> out;
        out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        for (int i = 0; i < 3; ++i)
        {
            made[i].adopt(qxSceneTiny::_instantiateFromPool(nullptr));
            made[i]->_a = 10 + i;
            // The first two entries have no name and so are equal to each other; the third one is
            // named and has to keep an entry object of its own.
            ASSERT_GE(out->addObject(made[i].get(), i == 2 ? "named" : nullptr, qxDirEntry::kLocal), 0);
        }
        ASSERT_EQ(out->writeFile(file.c_str()), 3);
    }

    for (bool sharing : {true, false})
    {
        SCOPED_TRACE(sharing ? "sharing" : "not sharing");
        qxSmartPointer<qxQXBFile> in;
        in.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        // The flag has to be set before the read, because entries are merged while the file is
        // being read.
        in->_sharingState = sharing;
        ASSERT_EQ(in->readFile(file.c_str()), 3);
        EXPECT_EQ(in->isSharingEntries(), sharing);

        // Positions by the value their object was written with.
        int at[3] = {-1, -1, -1};
        qxSmartPointer<qxObject> held[3];
        for (int i = 0; i < 3; ++i)
        {
            auto* tiny = static_cast<qxSceneTiny*>(in->getRef(i));
            ASSERT_NE(tiny, nullptr);
            ASSERT_GE(tiny->_a, 10);
            ASSERT_LE(tiny->_a, 12);
            // The values 10, 11 and 12 map to 0, 1 and 2. This finds each object whatever position
            // it was given in the file, and held keeps one extra reference to it for the count at
            // the end.
            at[tiny->_a - 10] = i;
            held[tiny->_a - 10] = tiny;
        }
        // The qualified call reads the slot of the underlying list, where positions that share an
        // entry show the same pointer. getShared() below is asked for the entry as it applies to
        // one position.
        qxDirEntry* first = in->qxTObjectList<qxDirEntry>::get(at[0]);
        qxDirEntry* second = in->qxTObjectList<qxDirEntry>::get(at[1]);
        qxDirEntry* named = in->qxTObjectList<qxDirEntry>::get(at[2]);
        EXPECT_EQ(first == second, sharing);
        EXPECT_NE(named, first);
        EXPECT_STREQ(in->getShared(at[2])->getName(), "named");

        for (int k = 0; k < 3; ++k)
        {
            // The index and the object are compared right after the call, before another position
            // is asked for, since two positions may be served by one entry object.
            qxDirEntry* entry = in->getShared(at[k]);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->_index, at[k]);
            EXPECT_EQ(entry->_ref, held[k].get());
            EXPECT_EQ(in->findPosition(held[k].get()), at[k]);
        }
        EXPECT_EQ(in->findObjectRefByEntryName("named"), held[2].get());

        in = static_cast<qxQXBFile*>(nullptr);
        // With the directory gone, held has the one remaining reference. A position that had
        // counted its object twice, or not at all, would show here as a different number.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(held[k]->getRefCount(), 1u) << k;
    }
}

// Changing a sharing directory first gives every position its own entry: a replaced object and a
// directory written back keep each position's object. A file's positions follow the addresses its
// objects had when it was written, so every order of values over addresses is tried.
TEST_F(QXBFileTest, SharedEntriesSurviveReplacingAndWritingBack)
{
    // The values of the objects in ascending order of their addresses.
    std::array<int, 3> order{20, 21, 22};
    // Numbers the files, so that each round has its own. There are 3! = 6 rounds, because
    // next_permutation() starts from the ascending order above and returns false after the last
    // one.
    int round = 0;
    do
    {
        SCOPED_TRACE(::testing::Message()
                     << "values by address " << order[0] << " " << order[1] << " " << order[2]);
        std::string file = path(("shared_back" + std::to_string(round) + ".qxb").c_str());
        {
            qxSmartPointer<qxQXBFile> out;
            out.adopt(qxQXBFile::_instantiateFromPool(nullptr));
            std::array<qxSmartPointer<qxSceneTiny>, 3> made;
            for (auto& tiny : made)
                tiny.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
            // std::less gives a total order for pointers into separate objects, which the plain <
            // operator does not promise.
            std::sort(made.begin(), made.end(),
                      [](const auto& a, const auto& b)
                      { return std::less<const qxSceneTiny*>()(a.get(), b.get()); });
            for (int i = 0; i < 3; ++i)
            {
                made[i]->_a = order[i];
                ASSERT_GE(out->addObject(made[i].get(), nullptr, qxDirEntry::kLocal), 0);
            }
            ASSERT_EQ(out->writeFile(file.c_str()), 3);
        }
        qxSmartPointer<qxQXBFile> in;
        ASSERT_EQ(readInto(in, file), 3);
        ASSERT_TRUE(in->isSharingEntries());
        int at = -1;
        for (int i = 0; i < 3; ++i)
        {
            auto* tiny = static_cast<qxSceneTiny*>(in->getRef(i));
            ASSERT_NE(tiny, nullptr);
            // The objects were sorted by address before their values were set, so position i has
            // to carry order[i]. The middle value 21 is then found at a different place depending
            // on the round.
            EXPECT_EQ(tiny->_a, order[i]) << i;
            if (tiny->_a == 21)
                at = i;
        }
        ASSERT_GE(at, 0);

        // This extra reference keeps the replaced object alive. A count of 1 afterwards shows that
        // the directory has let go of it completely.
        qxSmartPointer<qxObject> old = static_cast<qxObject*>(in->getRef(at));
        qxSmartPointer<qxSceneTiny> fresh;
        fresh.adopt(qxSceneTiny::_instantiateFromPool(nullptr));
        fresh->_a = 99;
        // The result is the number of places changed: the object stood at one position, and the
        // two others must keep theirs.
        EXPECT_EQ(in->replaceObjectInstance(old.get(), fresh.get()), 1);
        EXPECT_EQ(in->getRef(at), fresh.get());
        EXPECT_EQ(in->getShared(at)->_ref, fresh.get());
        EXPECT_EQ(old->getRefCount(), 1u);

        std::string copy = path(("shared_copy" + std::to_string(round) + ".qxb").c_str());
        ASSERT_EQ(in->writeFile(copy.c_str()), 3);
        // Writing ends the sharing, so from here on each position of this directory has an entry
        // object of its own.
        EXPECT_FALSE(in->isSharingEntries());
        qxSmartPointer<qxQXBFile> again;
        ASSERT_EQ(readInto(again, copy), 3);
        std::vector<int> values;
        for (int i = 0; i < 3; ++i)
            values.push_back(static_cast<qxSceneTiny*>(again->getRef(i))->_a);
        // The new object has an address of its own and may move to another position in the copy,
        // so the values are compared without regard to order.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, (std::vector<int>{20, 22, 99}));
        in = static_cast<qxQXBFile*>(nullptr);
        // The objects in again were made by reading the copy, so once the first directory is gone,
        // fresh is held by its smart pointer alone.
        EXPECT_EQ(fresh->getRefCount(), 1u);
        ++round;
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace Qon::Core
