/*
 * Checks the key and value store that each model keeps under the name "NamedOptions": a set of its
 * own for each model, a fixed key order, removal by empty value, cloning, and a round trip through
 * an archive. The tests reach the set through the fixture's model and change it with SetValue.
 * KeysOf lists the keys by index, which makes their order visible. Storing and reading go through
 * the model's options manager, not through the set itself.
 */
#include "model/options/namedoptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CTypedValue;

namespace
{

std::vector<std::string> KeysOf(const CNamedOptions& options)
{
    // Walks the indexes from 0 to GetCount() - 1 and sorts nothing, so a comparison with the
    // result tests the order as well as the content.
    std::vector<std::string> keys;
    for (int i = 0; i < options.GetCount(); ++i)
        keys.push_back(options.GetKeyAt(i).ToUTF8());
    return keys;
}

class NamedOptionsTest : public ModelTest
{
protected:
    CNamedOptions* Options() { return m_pModel->GetNamedOptions(); }
};

} // namespace

TEST_F(NamedOptionsTest, NewModelHasItsOwnEmptySetUnderTheName)
{
    CNamedOptions* pOptions = Options();
    ASSERT_NE(pOptions, nullptr);
    EXPECT_EQ(pOptions->GetName(), CString(u"NamedOptions"));
    EXPECT_EQ(pOptions->GetCount(), 0);
    EXPECT_EQ(pOptions->GetValue(CString(u"Print.FitToPage")).GetType(), tavrel::utils::kVtEmpty);
    EXPECT_FALSE(pOptions->IsStoredInPreferences(CString(u"x")));
    // Any key counts as stored in the model and none as a preference; "x" has not even been set.
    EXPECT_TRUE(pOptions->IsStoredInModel(CString(u"x")));

    auto pOther = std::make_unique<CKorvantaModel>();
    pOptions->SetValue(CString(u"Print.FitToPage"), CTypedValue(true));
    pOther->GetNamedOptions()->SetValue(CString(u"Print.NumberOfPages"), CTypedValue(3));
    // Each model shows just the key set through it, so the two sets share no storage.
    EXPECT_EQ(KeysOf(*pOptions), std::vector<std::string>{"Print.FitToPage"});
    EXPECT_EQ(KeysOf(*pOther->GetNamedOptions()), std::vector<std::string>{"Print.NumberOfPages"});
    // The prototype stays empty: later models start clean.
    EXPECT_EQ(COptionsManager::GetInstance()->GetProviderByName(u"NamedOptions")->GetCount(), 0);
}

TEST_F(NamedOptionsTest, KeysInByteOrderAndEmptyValuesRemove)
{
    CNamedOptions& options = *Options();
    for (const char16_t* key : {u"b", u"a", u"c"})
        options.SetValue(CString(key), CTypedValue(1));
    // Set as b, a, c and listed as a, b, c: the index follows the order of the keys, not the order
    // of the calls.
    EXPECT_EQ(KeysOf(options), (std::vector<std::string>{"a", "b", "c"}));
    options.SetValue(CString(u"d"), CTypedValue(2));
    EXPECT_EQ(options.GetKeyAt(3), CString(u"d"));
    // A prefix sorts first, capitals before small letters, and a non-ASCII key after both.
    options.SetValue(CString(u"ab"), CTypedValue(3));
    options.SetValue(CString(u"Z"), CTypedValue(3));
    options.SetValue(CString(u"\u00e9t\u00e9"), CTypedValue(3));
    // The order is that of the UTF-8 bytes: Z is 5A, a is 61, and the accented letter starts with
    // C3, behind all ASCII letters.
    EXPECT_EQ(KeysOf(options),
              (std::vector<std::string>{"Z", "a", "ab", "b", "c", "d", "\xc3\xa9t\xc3\xa9"}));
    EXPECT_EQ(options.GetKeyAt(6), CString(u"\u00e9t\u00e9"));

    // With seven keys the valid indexes are 0 to 6. Index 7 prints a failed assertion and still
    // returns an empty string, as -1 does below.
    const std::string out = CapturedOutput([&] { EXPECT_EQ(options.GetKeyAt(7), CString()); });
    EXPECT_NE(out.find("failed assertion"), std::string::npos);
    CapturedOutput([&] { EXPECT_EQ(options.GetKeyAt(-1), CString()); });

    // An empty value for an unknown key adds nothing, so the count stays 7; for the known key "ab"
    // it removes the entry and leaves 6.
    options.SetValue(CString(u"absent"), CTypedValue());
    EXPECT_EQ(options.GetCount(), 7);
    options.SetValue(CString(u"ab"), CTypedValue());
    EXPECT_EQ(options.GetCount(), 6);
    EXPECT_EQ(options.GetValue(CString(u"ab")).GetType(), tavrel::utils::kVtEmpty);
    EXPECT_EQ(options.GetValue(CString(u"d")).AsInt(), 2);

    // Neither a reset nor applying the set touches the values; a clone copies them.
    options.ResetToDefaults();
    options.Apply();
    std::unique_ptr<COptionsProvider> pClone(options.Clone());
    // "a" is removed from the source after cloning. The clone still counts 6 keys and answers 1
    // for "a".
    options.SetValue(CString(u"a"), CTypedValue());
    EXPECT_EQ(pClone->GetCount(), 6);
    EXPECT_EQ(pClone->GetValue(CString(u"a")).AsInt(), 1);
}

TEST_F(NamedOptionsTest, StoredWithTheModelsOptionsAndReadBack)
{
    Options()->SetValue(CString(u"Print.FitToPage"), CTypedValue(true));
    Options()->SetValue(CString(u"Print.NumberOfPages"), CTypedValue(4));
    const kvtest::Bytes bytes =
        kvtest::Store([&](CArchive& ar) { m_pModel->GetOptionsManager()->Serialize(ar); });

    // A new model's set is empty, so both keys found in it afterwards come from the stored bytes.
    auto pRead = std::make_unique<CKorvantaModel>();
    kvtest::Load(bytes, [&](CArchive& ar) { pRead->GetOptionsManager()->Serialize(ar); });
    CNamedOptions* pOptions = pRead->GetNamedOptions();
    EXPECT_EQ(KeysOf(*pOptions), (std::vector<std::string>{"Print.FitToPage", "Print.NumberOfPages"}));
    EXPECT_TRUE(pOptions->GetValue(CString(u"Print.FitToPage")).AsBool());
    EXPECT_EQ(pOptions->GetValue(CString(u"Print.NumberOfPages")).AsInt(), 4);
}
