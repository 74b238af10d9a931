/*
 * Checks the manager that holds option providers: its archive form, lookup by name and index, and
 * the prototypes from which the options of new models are cloned. CTestOptions is a small provider
 * of int values, and Form, Record, Value and Utf16String build the expected bytes by hand, so
 * stored and read forms can be compared or cut at will. Prototypes and current unit settings are
 * shared by the whole program. The last test therefore saves the length precision first and
 * restores it at the end.
 */
#include "model/options/optionsmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/unitsoptions.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "tests/support/archivetesting.h"
#include "tests/support/modeltesting.h"

using kvtest::Bytes;
using tavrel::utils::CTypedValue;

namespace
{

// An option set with a few int keys; keys named "mem.*" stay out of the model file.
class CTestOptions : public COptionsProvider
{
public:
    CTestOptions(const char16_t* name, std::vector<std::u16string> keys, bool bClonable = true)
        : m_name(name), m_keys(std::move(keys)), m_bClonable(bClonable)
    {
        // Fills m_values from m_keys with 1 for each key, so a new set already has its defaults.
        ResetToDefaults();
    }
    CString GetName() const override { return CString(m_name.c_str()); }
    int GetCount() const override { return static_cast<int>(m_keys.size()); }
    CString GetKeyAt(int index) const override
    {
        return CString(m_keys.at(static_cast<size_t>(index)).c_str());
    }
    bool SetValue(const CString& key, const CTypedValue& value) override
    {
        // Takes keys outside m_keys too. GetCount and GetKeyAt go by m_keys, so such a key can be
        // read back but isn't listed.
        m_values[key.ToUTF8()] = value.AsInt();
        return true;
    }
    CTypedValue GetValue(const CString& key) const override
    {
        auto it = m_values.find(key.ToUTF8());
        return it != m_values.end() ? CTypedValue(it->second) : CTypedValue();
    }
    // rfind with position 0 is a test for a prefix: "mem.b" matches at 0 and stays out of the
    // model, while "a" gives npos and is stored.
    bool IsStoredInModel(const CString& key) const override { return key.ToUTF8().rfind("mem.", 0) != 0; }
    bool IsStoredInPreferences(const CString& key) const override { return true; }
    void ResetToDefaults() override
    {
        m_values.clear();
        for (const auto& key : m_keys)
            m_values[CString(key.c_str()).ToUTF8()] = 1;
    }
    // The copy carries the current values, not the defaults. Null marks a provider that can't be
    // cloned, and Create then leaves it out.
    COptionsProvider* Clone() const override { return m_bClonable ? new CTestOptions(*this) : nullptr; }
    void Apply() override { ++m_applied; }

    // operator[] inserts a missing key, so a key that was never set reads as 0, which differs from
    // the default of 1.
    int Get(const char* key) { return m_values[key]; }

    std::u16string m_name;
    std::vector<std::u16string> m_keys;
    bool m_bClonable;
    std::map<std::string, int> m_values;
    int m_applied = 0;
};

Bytes Utf16String(const char16_t* text)
{
    // The mark FF FE FF is followed by the length in UTF-16 units and then by each unit, low byte
    // first: "k" becomes FF FE FF 01 6B 00. The length has a single byte here, so this suits short
    // texts.
    Bytes b = {0xFF, 0xFE, 0xFF, static_cast<BYTE>(std::char_traits<char16_t>::length(text))};
    for (const char16_t* p = text; *p; ++p)
    {
        b.push_back(static_cast<BYTE>(*p & 0xFF));
        b.push_back(static_cast<BYTE>(*p >> 8));
    }
    return b;
}

// Length 0. Standing where the next key would be, it ends a provider's record.
const Bytes kEmptyString = {0xFF, 0xFE, 0xFF, 0x00};

Bytes Value(const CTypedValue& value)
{
    // Written by the archive operator itself, so expected records follow the value's own format
    // instead of repeating it here.
    return kvtest::Store([&](CArchive& ar) { ar << value; });
}

// A file form: version, count, then the given provider records.
Bytes Form(LONG version, LONG count, std::vector<Bytes> records)
{
    // The count is taken as passed and not from records.size(), so a test can claim more records
    // than it supplies.
    Bytes b = kvtest::LittleEndian(version);
    kvtest::Append(b, kvtest::LittleEndian(count));
    for (const Bytes& record : records)
        kvtest::Append(b, record);
    return b;
}

Bytes Record(const char16_t* name, std::vector<std::pair<const char16_t*, CTypedValue>> pairs)
{
    // A record has no pair count: the name, then key and value in turn, then the empty string.
    // With no pairs it is just the name and the end mark.
    Bytes b = Utf16String(name);
    for (const auto& [key, value] : pairs)
    {
        kvtest::Append(b, Utf16String(key));
        kvtest::Append(b, Value(value));
    }
    kvtest::Append(b, kEmptyString);
    return b;
}

} // namespace

TEST(OptionsManagerTest, StoredFormKeepsModelValuesOnly)
{
    // A manager without providers still writes its version, 2, and a count of 0.
    COptionsManager empty;
    EXPECT_EQ(kvtest::Store([&](CArchive& ar) { empty.Serialize(ar); }), Form(2, 0, {}));

    COptionsManager manager;
    auto* pFirst = new CTestOptions(u"First", {u"a", u"mem.b", u"c"});
    pFirst->SetValue(CString(u"a"), 7);
    manager.AddProvider(pFirst);
    manager.AddProvider(new CTestOptions(u"Second", {u"mem.only"}));
    const Bytes stored = kvtest::Store([&](CArchive& ar) { manager.Serialize(ar); });
    // "First" keeps a = 7 and the default c = 1 but not mem.b. "Second" has nothing to store and
    // still gets a record, so the count is 2.
    EXPECT_EQ(stored, Form(2, 2, {Record(u"First", {{u"a", 7}, {u"c", 1}}), Record(u"Second", {})}));

    COptionsManager target;
    auto* pRead = new CTestOptions(u"First", {u"a", u"mem.b", u"c"});
    // 9 is neither the default of 1 nor anything in the file, so it tells a value left alone from
    // one that was reset.
    pRead->SetValue(CString(u"mem.b"), 9);
    target.AddProvider(pRead);
    kvtest::Load(stored, [&](CArchive& ar) { target.Serialize(ar); });
    EXPECT_EQ(pRead->Get("a"), 7);
    EXPECT_EQ(pRead->Get("mem.b"), 9); // not in the file: left alone
}

TEST(OptionsManagerTest, ReadingPassesOverUnknownProvidersAndHonoursTheLegacyAxesSwitch)
{
    struct Case
    {
        LONG version;
        const char16_t* provider;
        const char16_t* key;
        bool bAxesAfter;
    };
    const Case cases[] = {
        {1, u"AxisOptions", u"DisplayAxes", false}, {0, u"axisoptions", u"DISPLAYAXES", false},
        {2, u"AxisOptions", u"DisplayAxes", true}, // only the old form knew the axes set
        {1, u"AxisOptions", u"Other", true},        {1, u"Unknown", u"DisplayAxes", true},
    };
    // Read as a model file reads its options: no undo step.
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        CKorvantaModel* pModel = new CKorvantaModel;
        // The manager under test belongs to no model, so the old axes switch can only reach the
        // rendering options through the active model.
        CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(pModel);
        kvtest::NotificationLog changes("Rendering Options Change");
        COptionsManager manager;
        auto* pKnown = new CTestOptions(u"Known", {u"k"});
        manager.AddProvider(pKnown);
        // The known record comes second: k = 5 can only be read if the record before it was passed
        // over at its exact length.
        const Bytes file =
            Form(c.version, 2, {Record(c.provider, {{c.key, false}}), Record(u"Known", {{u"k", 5}})});
        kvtest::Load(file, [&](CArchive& ar) { manager.Serialize(ar); });
        EXPECT_EQ(pModel->GetRenderingOptions()->GetDisplaySketchAxes(), c.bAxesAfter);
        // The axes setting may have changed, but reading posts no change notification.
        EXPECT_TRUE(changes.values.empty());
        EXPECT_EQ(pKnown->Get("k"), 5);
        // The previous model becomes active again before this one is released, so the active
        // pointer doesn't refer to a model that is gone.
        CKorvantaModel::SetActiveModel(pPrevious);
        pModel->Release();
    }
}

TEST(OptionsManagerTest, AValueOfTheWrongTypeLeavesItsOptionAsItWas)
{
    COptionsManager manager;
    auto* pKnown = new CTestOptions(u"Known", {u"k", u"m"});
    manager.AddProvider(pKnown);
    // "k" gets a text where an int is expected and keeps its default of 1. The pair after it is
    // still read, so one bad value doesn't end the record.
    const Bytes file = Form(2, 1, {Record(u"Known", {{u"k", CTypedValue(u"text")}, {u"m", 7}})});
    kvtest::Load(file, [&](CArchive& ar) { manager.Serialize(ar); });
    EXPECT_EQ(pKnown->Get("k"), 1);
    EXPECT_EQ(pKnown->Get("m"), 7);
}

TEST(OptionsManagerTest, TruncatedOrLyingFormsFailAsArchiveErrors)
{
    COptionsManager manager;
    manager.AddProvider(new CTestOptions(u"Known", {u"k"}));
    Bytes complete = Form(2, 1, {Record(u"Known", {{u"k", 5}})});
    // Version and count take four bytes each. A cut at 3 falls inside the version, 8 is before the
    // first record, 12 is after the mark and length of "Known" but before its letters, and the
    // last one takes a byte off the end mark.
    for (size_t cut : {size_t(3), size_t(8), size_t(12), complete.size() - 1})
    {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(kvtest::LoadFails(Bytes(complete.begin(), complete.begin() + static_cast<long>(cut)),
                                      [&](CArchive& ar) { manager.Serialize(ar); }));
    }
    // The count claims 2,147,483,647 records and one follows. The read has to fail at the end of
    // the data instead of trusting the count.
    EXPECT_TRUE(kvtest::LoadFails(Form(2, 0x7FFFFFFF, {Record(u"Known", {})}),
                                  [&](CArchive& ar) { manager.Serialize(ar); }));
}

TEST(OptionsManagerTest, LookupIsExactAndIndexesAreChecked)
{
    COptionsManager manager;
    auto* pUnits = new CTestOptions(u"UnitsOptions", {u"k"});
    manager.AddProvider(pUnits);
    EXPECT_EQ(manager.GetProviderByName(u"UnitsOptions"), pUnits);
    // Case matters here, whereas the old axes switch is also found as "axisoptions".
    EXPECT_EQ(manager.GetProviderByName(u"unitsoptions"), nullptr);
    EXPECT_EQ(manager.GetProviderByName(nullptr), nullptr);

    testing::internal::CaptureStderr();
    // With one provider, -1 and 1 are the nearest indexes outside the range. Both give null and
    // report the assertion on stderr.
    EXPECT_EQ(manager.GetProvider(-1), nullptr);
    EXPECT_EQ(manager.GetProvider(1), nullptr);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("failed assertion `i >= 0 && i < numProviders'"), std::string::npos);
    EXPECT_EQ(manager.GetProvider(0), pUnits);

    manager.SetValue(u"UnitsOptions", CString(u"k"), 4);
    // An unknown provider name is passed over: "k" of the known provider ends at 4, not 8.
    manager.SetValue(u"Nobody", CString(u"k"), 8);
    EXPECT_EQ(pUnits->Get("k"), 4);
    manager.ApplyAll();
    EXPECT_EQ(pUnits->m_applied, 1);
    manager.ResetProviders();
    EXPECT_EQ(pUnits->Get("k"), 1);
}

TEST(OptionsManagerTest, ModelsStartFromClonesOfThePrototypes)
{
    // The units options register their prototype when the program starts.
    ASSERT_NE(COptionsManager::GetInstance(), nullptr);
    // Registered prototypes stay in the program-wide manager after this test, so their names have
    // to differ from those of real providers.
    COptionsManager::RegisterPrototype(new CTestOptions(u"TestPrototype", {u"k"}));
    COptionsManager::RegisterPrototype(new CTestOptions(u"NotCopied", {u"k"}, false));

    std::unique_ptr<COptionsManager> pCopy(COptionsManager::Create());
    COptionsManager* pPrototypes = COptionsManager::GetInstance();
    // One fewer than the prototypes, because "NotCopied" answers Clone with null; the others are
    // all there.
    ASSERT_EQ(pCopy->GetProviderCount(), pPrototypes->GetProviderCount() - 1);
    EXPECT_NE(pCopy->GetProviderByName(u"UnitsOptions"), nullptr);
    EXPECT_NE(pCopy->GetProviderByName(u"UnitsOptions"), pPrototypes->GetProviderByName(u"UnitsOptions"));
    EXPECT_EQ(pCopy->GetProviderByName(u"NotCopied"), nullptr);

    CTestOptions source(u"TestPrototype", {u"k"});
    source.SetValue(CString(u"k"), 42);
    // The prototype is found by the provider's name and takes over its values. A name without a
    // prototype changes nothing and gives false.
    EXPECT_TRUE(COptionsManager::UpdatePrototype(&source));
    CTestOptions stranger(u"Stranger", {u"k"});
    EXPECT_FALSE(COptionsManager::UpdatePrototype(&stranger));
    auto* pPrototype = static_cast<CTestOptions*>(pPrototypes->GetProviderByName(u"TestPrototype"));
    EXPECT_EQ(pPrototype->Get("k"), 42);
    // The model's copy was made before: it keeps its own value.
    EXPECT_EQ(static_cast<CTestOptions*>(pCopy->GetProviderByName(u"TestPrototype"))->Get("k"), 1);
    COptionsManager::ResetPrototypes();
    EXPECT_EQ(pPrototype->Get("k"), 1);
}

TEST(OptionsManagerTest, AnActivatedModelMakesItsUnitsCurrentAndTheDefaultsReachThePrototype)
{
    CKorvantaModel* pModel = new CKorvantaModel;
    CKorvantaModel* pPrevious = CKorvantaModel::GetActiveModel();
    auto* pUnits =
        dynamic_cast<CUnitsOptions*>(pModel->GetOptionsManager()->GetProviderByName(u"UnitsOptions"));
    ASSERT_NE(pUnits, nullptr);
    // The precision is a program-wide setting that this test changes, so the old value is needed
    // to restore it at the end.
    const int savedPrecision = CUnitsOptions::GetLengthPrecision();
    pUnits->SetValue(CString(u"LengthPrecision"), 6);
    pModel->Activate();
    // Activating the model carries the 6 from its own units options into the current settings.
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 6);

    // The current settings become the defaults and the prototype of later models.
    CUnitsOptions::StoreDefaults();
    // A manager created now is cloned from the updated prototype and starts with 6, without going
    // through the first model.
    std::unique_ptr<COptionsManager> pLater(COptionsManager::Create());
    EXPECT_EQ(pLater->GetProviderByName(u"UnitsOptions")->GetValue(CString(u"LengthPrecision")).AsInt(), 6);

    CKorvantaModel::SetActiveModel(pPrevious);
    pModel->Release();
    // Destroying the model's units options leaves the defaults current.
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 6);
    CUnitsOptions::SetLengthPrecision(savedPrecision);
    // Setting the old precision changes the current settings; storing the defaults again carries
    // it to the prototype too. Otherwise models made by later tests would start with 6.
    CUnitsOptions::StoreDefaults();
    EXPECT_EQ(COptionsManager::GetInstance()
                  ->GetProviderByName(u"UnitsOptions")
                  ->GetValue(CString(u"LengthPrecision"))
                  .AsInt(),
              savedPrecision);
}
