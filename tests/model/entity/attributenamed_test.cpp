/*
 * Checks the named dictionary attribute: a name plus values under text keys, which must be
 * non-empty and are kept sorted. Changes are watched through a log of "EntityChanged"
 * notifications, opened after the set-up calls where only later changes count. Stored forms are
 * tested by calling Serialize directly, so no class header is in the bytes and a SchemaScope has
 * to state which schema the reader should assume. That schema decides whether an extra word is
 * expected at the end of the record.
 */
#include "model/entity/attributenamed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "model/entity/attributecontainer.h"
#include "tests/support/archivetesting.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"
#include "xml/stringconversion.h"

using namespace kvtest;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::utils::CTypedValue;

namespace
{

// Lists the keys in the order the dictionary iterates them, so that one comparison checks both
// content and order.
std::vector<std::string> Keys(const CAttributeNamed& dictionary)
{
    std::vector<std::string> keys;
    for (const auto& entry : dictionary.GetValues())
        keys.push_back(UStringToCString(entry.first).ToUTF8());
    return keys;
}

class AttributeNamed : public CheckedModelTest
{
};

} // namespace

TEST_F(AttributeNamed, KeysAreCaseSensitiveAndKeptInCodeUnitOrder)
{
    CAttributeNamed dictionary(u"Props");
    dictionary.SetValue(CString("z"), CTypedValue(1));
    dictionary.SetValue(CString("a"), CTypedValue(2));
    dictionary.SetValue(CString("M"), CTypedValue(3));
    // Code unit order puts capitals before small letters: "M" is 0x4D, "a" is 0x61 and "z" is
    // 0x7A. The order of insertion plays no part.
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"M", "a", "z"}));
    EXPECT_EQ(dictionary.GetValue(CString("m")).GetType(), tavrel::utils::kVtEmpty);
    EXPECT_EQ(dictionary.GetValue(CString("M")).AsString().ToUTF8(), "3");

    NotificationLog changes("EntityChanged");
    // Deleting returns the value that was removed, or an empty one if the key is absent. Only a
    // real removal sends a notification, so the log stays empty here and holds one entry after "a"
    // is deleted.
    EXPECT_EQ(dictionary.DeleteValue(CString("absent")).GetType(), tavrel::utils::kVtEmpty);
    EXPECT_TRUE(changes.values.empty());
    EXPECT_EQ(dictionary.DeleteValue(CString("a")).GetType(), CTypedValue(2).GetType());
    EXPECT_EQ(changes.values.size(), 1u);
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"M", "z"}));

    testing::internal::CaptureStderr();
    // GetValue answers an absent key quietly with an empty value; this variant reports a failed
    // assertion as well.
    dictionary.GetValueRequired(CString("absent"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`val.GetType() != kVtEmpty'"), std::string::npos);
}

TEST_F(AttributeNamed, NamesAndTheGeoReference)
{
    auto* pGeo = new CAttributeNamed(u"GeoReference");
    auto* pOther = new CAttributeNamed(u"georeference");
    CAttributeContainer container;
    // The attribute whose name differs only in case goes in first and alone, which shows that the
    // search for the geographic reference compares case and does not settle for a near match.
    container.AddAttribute(pOther);
    EXPECT_EQ(container.FindGeoReference(), nullptr);
    container.AddAttribute(pGeo);
    EXPECT_EQ(container.FindGeoReference(), pGeo);
    EXPECT_EQ(container.FindAttribute(KVR_AttributeNamed, CString("georeference")), pOther);
    container.ReleaseAll();
}

TEST_F(AttributeNamed, StoredFormsAndTheDynamicAttributesRule)
{
    auto* pDictionary = new CAttributeNamed(u"Props");
    pDictionary->SetValue(CString("b"), CTypedValue(7));
    pDictionary->SetValue(CString("a"), CTypedValue(CPoint3d(1, 2, 3)));
    pDictionary->SetExtraWord(0x55);

    CVersionInfo::SetFileVersion(KORVANTA7_0);
    const Bytes v7 = Store([&](CArchive& ar) { pDictionary->Serialize(ar); });
    CVersionInfo::SetFileVersion(KORVANTA6_0);
    const Bytes v6 = Store([&](CArchive& ar) { pDictionary->Serialize(ar); });
    // The newer version appends the extra word as four bytes, so 0x55 ends the record as 55 00 00
    // 00. The older version leaves it out.
    EXPECT_EQ(v7.size(), v6.size() + 4);
    EXPECT_EQ(Bytes(v7.end() - 4, v7.end()), LittleEndian<DWORD>(0x55));
    {
        // Schema 1 of the dictionary makes the reader take the extra word. The schemas must fit
        // the version the bytes were written with, or the reader would stop too early or run past
        // the end.
        SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CAttributeNamed), 1}};
        CAttributeNamed read;
        Load(v7, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetName().ToUTF8(), "Props");
        EXPECT_EQ(Keys(read), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(read.GetExtraWord(), 0x55u);
        CPoint3d p;
        EXPECT_TRUE(read.GetValue(CString("a")).GetPoint3d(p));
        EXPECT_EQ(p, CPoint3d(1, 2, 3));
    }
    {
        SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CAttributeNamed), 0}};
        CAttributeNamed read;
        Load(v6, [&](CArchive& ar) { read.Serialize(ar); });
        // The older record has no extra word, so the value stays at 0 although the source held
        // 0x55. Keys and values are unaffected.
        EXPECT_EQ(read.GetExtraWord(), 0u);
        EXPECT_EQ(Keys(read), (std::vector<std::string>{"a", "b"}));
    }

    CAttributeNamed dynamic(u"Dynamic_Attributes");
    CVersionInfo::SetFileVersion(KORVANTA6_0);
    // A dictionary of this name is saved from KORVANTA7_0 on but not for KORVANTA6_0. The XML
    // tests use the same name in small letters and find it left out too, so its case does not
    // matter.
    EXPECT_FALSE(dynamic.ShouldSave());
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    EXPECT_TRUE(dynamic.ShouldSave());
    pDictionary->Erase();
}

TEST_F(AttributeNamed, EmptyKeysAreRefused)
{
    CAttributeNamed dictionary(u"Props");
    NotificationLog changes("EntityChanged");
    testing::internal::CaptureStderr();
    // An empty key fails an assertion and changes nothing: no entry is added and no notification
    // is sent.
    dictionary.SetValue(CString(), CTypedValue(1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`!key.IsEmpty()'"), std::string::npos);
    EXPECT_TRUE(dictionary.GetValues().empty());
    EXPECT_TRUE(changes.values.empty());

    // Entity part (no container), stored word, the name "P", then a key of one 8-bit NUL: it reads as
    // empty text, but it is no end mark, and a typed value follows it.
    const Bytes stored = {0x00, 0x00, 0, 0, 0, 0, 0x01, 'P', 0x01, 0x00, 0x04, 7, 0, 0, 0, 0x00};
    SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CAttributeNamed), 0}};
    CAttributeNamed read;
    // The record is complete: the value 4, 7, 0, 0, 0 follows the key and a 0x00 ends the list.
    // The failure therefore comes from the key and not from missing data.
    EXPECT_TRUE(LoadFails(stored, [&](CArchive& ar) { read.Serialize(ar); }));
    // The end mark itself, in either string form, ends the list.
    for (const Bytes& end : {Bytes{0x00}, Bytes{0xFF, 0xFE, 0xFF, 0x00}})
    {
        Bytes empty = {0x00, 0x00, 0, 0, 0, 0, 0x01, 'P'};
        Append(empty, end);
        CAttributeNamed none;
        Load(empty,
             [&](CArchive& ar)
             {
                 none.Serialize(ar);
                 // No bytes left over means that the whole end mark was consumed. This matters for
                 // the four-byte form, where stopping after its first byte would leave three
                 // behind.
                 EXPECT_EQ(ar.GetBytesLeft(), 0u);
             });
        EXPECT_TRUE(none.GetValues().empty());
    }
}

TEST_F(AttributeNamed, TransformingMovesOnlyGeometricValues)
{
    CAttributeNamed dictionary(u"Props");
    dictionary.SetValue(CString("where"), CTypedValue(CPoint3d(1, 0, 0)));
    dictionary.SetValue(CString("label"), CTypedValue(CString("text")));
    dictionary.Transform(CTransformation::Translation(CVector3d(0, 5, 0)));
    CPoint3d p;
    ASSERT_TRUE(dictionary.GetValue(CString("where")).GetPoint3d(p));
    // The translation by (0, 5, 0) takes (1, 0, 0) to (1, 5, 0), while the text under "label"
    // stays as it was.
    EXPECT_EQ(p, CPoint3d(1, 5, 0));
    EXPECT_EQ(dictionary.GetValue(CString("label")).AsString().ToUTF8(), "text");

    CAttributeNamed plain(u"Plain");
    plain.SetValue(CString("n"), CTypedValue(1));
    NotificationLog changes("EntityChanged");
    plain.Transform(CTransformation::Translation(CVector3d(0, 5, 0)));
    // Without a geometric value there is nothing to move, so the dictionary does not report a
    // change.
    EXPECT_TRUE(changes.values.empty());
}

TEST_F(AttributeNamed, CopiesAndSnapshots)
{
    CAttributeNamed source(u"Props");
    source.SetValue(CString("k"), CTypedValue(1));
    source.SetExtraWord(9);
    CEntity* pCopy = source.Clone();
    auto* pNamed = static_cast<CAttributeNamed*>(pCopy);
    EXPECT_EQ(pNamed->GetExtraWord(), 9u);
    EXPECT_EQ(Keys(*pNamed), std::vector<std::string>{"k"});
    // Adding a key after cloning shows that the copy has its own values. The swap then exchanges
    // the contents: the source gets the single "k" of the copy, and the copy gets "j" and "k".
    source.SetValue(CString("j"), CTypedValue(2));
    source.Swap(*pCopy);
    EXPECT_EQ(Keys(source), std::vector<std::string>{"k"});
    EXPECT_EQ(Keys(*pNamed), (std::vector<std::string>{"j", "k"}));
    CValidityStatusMap statuses;
    EXPECT_EQ(source.CheckValidity(0, &statuses), 0);
    delete pCopy;
}

TEST_F(AttributeNamed, HandBuiltSchemas0And1AndTheEmptyKeyRefused)
{
    // Entity part of schema 0 (nothing), the stored word, the name, the end mark; schema 1 adds a word.
    const auto record = [](bool bExtra)
    {
        kvtest::ByteWriter w;
        // The empty string after the name is the end mark of a list without entries.
        w.U32(9).Str("GeoReference").Str("");
        if (bExtra)
            w.U32(0xABCD);
        return w.Bytes();
    };
    for (UINT schema : {0u, 1u})
    {
        SCOPED_TRACE(schema);
        // CEntity is not listed here, so its part is read as schema 0 and takes no bytes; the
        // record starts directly with the stored word 9.
        SchemaScope schemas{{RUNTIME_CLASS(CAttributeNamed), schema}};
        CAttributeNamed read;
        Load(record(schema == 1), [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetName().ToUTF8(), "GeoReference");
        EXPECT_TRUE(read.GetValues().empty());
        EXPECT_EQ(read.GetExtraWord(), schema == 1 ? 0xABCDu : 0u);
    }
    // An empty key would end the stored list early: it is refused.
    CAttributeNamed dictionary(u"Props");
    testing::internal::CaptureStderr();
    dictionary.SetValue(CString(), CTypedValue(1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`!key.IsEmpty()'"), std::string::npos);
    // The refused key leaves the dictionary usable: the next value is stored as usual and is its
    // only entry.
    dictionary.SetValue(CString("k"), CTypedValue(2));
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"k"}));
}
