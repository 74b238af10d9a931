#include "foundation/unitsoptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"

using tavrel::utils::CUnitsInfo;

namespace
{

// Records every notification of the names it listens to.
class Recorder : public IObserver
{
public:
    explicit Recorder(std::vector<const char*> names) : m_names(std::move(names))
    {
        for (const char* name : m_names)
            CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~Recorder() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }

    void OnNotify(const char* name, void* data) override
    {
        m_posted.push_back(name);
        if (m_posted.back() == "Option Provider Changed")
        {
            auto* change = static_cast<OptionProviderChangedData*>(data);
            m_providers.push_back(change->pProvider);
            m_keys.push_back(change->key.ToUTF8());
        }
        else if (m_posted.back() == "Material Notification")
        {
            auto* material = static_cast<MaterialNotificationData*>(data);
            m_materialKinds.push_back(material->kind);
            EXPECT_EQ(material->pMaterial, nullptr);
            EXPECT_TRUE(material->text.IsEmpty());
        }
        else
        {
            m_data.push_back(data);
        }
    }

    std::vector<const char*> m_names;
    std::vector<std::string> m_posted;
    std::vector<void*> m_providers;
    std::vector<std::string> m_keys;
    std::vector<int> m_materialKinds;
    std::vector<void*> m_data;
};

CUnitsInfo MakeInfo(int format, int unit, int precision)
{
    CUnitsInfo info;
    info.SetLengthFormat(format, false);
    info.SetLengthUnit(unit, false);
    info.SetLengthPrecision(precision, false);
    return info;
}

} // namespace

TEST(CUnitsInfo, EffectiveUnitAndIncrement)
{
    CUnitsInfo architectural = MakeInfo(1, 2, 4);
    EXPECT_EQ(architectural.GetLengthUnit(), 0);
    EXPECT_DOUBLE_EQ(architectural.GetLengthIncrement(), 0.0625);

    CUnitsInfo engineering = MakeInfo(2, 4, 2);
    EXPECT_EQ(engineering.GetLengthUnit(), 1);
    EXPECT_DOUBLE_EQ(engineering.GetLengthIncrement(), 0.12);

    CUnitsInfo metres = MakeInfo(0, 4, 9);
    EXPECT_EQ(metres.GetLengthPrecision(), 4);
    EXPECT_EQ(metres.GetMaxLengthPrecision(), 4);

    CUnitsInfo millimetres = MakeInfo(0, 2, 1);
    EXPECT_DOUBLE_EQ(millimetres.GetLengthIncrement(), 0.003937007874015748);
    EXPECT_NEAR(millimetres.RoundLength(1.0), 1.0, 1e-12);
    EXPECT_NEAR(millimetres.RoundLength(1.0) / millimetres.GetLengthIncrement(), 254.0, 1e-9);

    // Fractions never get finer than 1/64 inch, whatever is stored.
    EXPECT_DOUBLE_EQ(MakeInfo(3, 0, 9).GetLengthIncrement(), 1.0 / 64);
    EXPECT_DOUBLE_EQ(CUnitsInfo::GetLengthIncrement(3, 9, 0), 1.0 / 512);
    EXPECT_DOUBLE_EQ(CUnitsInfo::GetLengthIncrement(0, 0, 1), 12.0);
}

TEST(CUnitsInfo, MaximumPrecisionPerFormatAndUnit)
{
    const int decimalLimits[] = {2, 3, 1, 2, 4, 1};
    for (int unit = 0; unit < 6; ++unit)
        EXPECT_EQ(MakeInfo(0, unit, 0).GetMaxLengthPrecision(), decimalLimits[unit]) << unit;
    EXPECT_EQ(MakeInfo(1, 2, 0).GetMaxLengthPrecision(), 6);
    EXPECT_EQ(MakeInfo(3, 2, 0).GetMaxLengthPrecision(), 6);
    EXPECT_EQ(MakeInfo(2, 2, 0).GetMaxLengthPrecision(), 3);
    // An unknown format is decimal.
    EXPECT_EQ(MakeInfo(7, 1, 9).GetLengthPrecision(), 3);
}

TEST(CUnitsInfo, BadUnitCodesAreReportedAndExecutionGoesOn)
{
    CUnitsInfo info = MakeInfo(0, 9, 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(info.GetInchesPerUnit(9), 0.0);
    EXPECT_EQ(info.GetMaxLengthPrecision(), 4);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("false"), std::string::npos);
    EXPECT_NE(out.find("index < (sizeof(maxPrecsion) / sizeof(int))"), std::string::npos);
}

TEST(CUnitsInfo, RoundingTakesHalvesUpwards)
{
    CUnitsInfo inches = MakeInfo(0, 0, 0);
    EXPECT_EQ(inches.RoundLength(2.5), 3.0);
    EXPECT_EQ(inches.RoundLength(-1.5), -1.0);
    EXPECT_EQ(inches.RoundLength(-1.6), -2.0);
    EXPECT_EQ(MakeInfo(1, 0, 2).RoundLength(0.374), 0.25);
}

TEST(CUnitsInfo, PrecisionForLength)
{
    EXPECT_EQ(MakeInfo(3, 0, 0).GetPrecisionForLength(0.25), 2);
    EXPECT_EQ(MakeInfo(0, 0, 0).GetPrecisionForLength(0.25), 1);
    EXPECT_EQ(MakeInfo(3, 0, 0).GetPrecisionForLength(0.0), 7);
    EXPECT_EQ(MakeInfo(0, 2, 0).GetPrecisionForLength(0.0), 7);
    EXPECT_EQ(MakeInfo(0, 0, 0).GetPrecisionForLength(100.0), 0);
    EXPECT_EQ(MakeInfo(0, 2, 0).GetPrecisionForLength(0.001 / 25.4 * 1000), 0); // 1 mm
    EXPECT_EQ(MakeInfo(0, 4, 0).GetPrecisionForLength(0.001 / 0.0254), 3);      // 1 mm in metres
    EXPECT_EQ(MakeInfo(0, 4, 0).GetLimitedPrecisionForLength(1e-9), 4);
    EXPECT_EQ(MakeInfo(1, 0, 0).GetLimitedPrecisionForLength(1.0 / 128), 6);
}

TEST(CUnitsInfo, SettersPostOnlyWhenAsked)
{
    Recorder recorder({"UnitsOptionsLengthFormatChanged", "UnitsOptionsLengthUnitChanged",
                       "UnitsOptionsLengthPrecisionChanged"});
    CUnitsInfo info;
    info.SetLengthUnit(3, true);
    info.SetLengthUnit(3, true); // unchanged values post too
    info.SetLengthFormat(2, false);
    info.SetLengthPrecision(5, true);
    info.SetSuppressUnitDisplay(true);
    info.SetForceInchDisplay(true);
    ASSERT_EQ(recorder.m_posted.size(), 3u);
    EXPECT_EQ(recorder.m_posted[0], "UnitsOptionsLengthUnitChanged");
    EXPECT_EQ(recorder.m_posted[2], "UnitsOptionsLengthPrecisionChanged");
    EXPECT_EQ(recorder.m_data[0], &info);
    EXPECT_TRUE(info.GetSuppressUnitDisplay());
    EXPECT_TRUE(info.GetForceInchDisplay());
    EXPECT_EQ(info.GetLengthFormat(), 2);

    CUnitsInfo copy(info);
    EXPECT_EQ(copy.GetLengthPrecision(), info.GetLengthPrecision());
    EXPECT_EQ(copy.GetLengthUnit(), 1);
}

// ---- CUnitsOptions

namespace
{

// Keeps the application-wide defaults as they were before the test.
class UnitsOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_format = CUnitsOptions::GetLengthFormat();
        m_precision = CUnitsOptions::GetLengthPrecision();
        m_snap = CUnitsOptions::GetLengthSnapEnabled();
    }
    void TearDown() override
    {
        CNotificationSuspender quiet;
        CUnitsOptions::SetLengthFormat(m_format);
        CUnitsOptions::SetLengthPrecision(m_precision);
        CUnitsOptions::SetLengthSnapEnabled(m_snap);
        CUnitsOptions::SetLengthSnapLength(0.0625);
    }

    int m_format = 0;
    int m_precision = 0;
    bool m_snap = false;
};

} // namespace

TEST_F(UnitsOptionsTest, CurrentOptionsOrTheDefaults)
{
    CNotificationSuspender quiet;
    const int defaultPrecision = CUnitsOptions::GetLengthPrecision();
    {
        CUnitsOptions model;
        model.MakeCurrent();
        CUnitsOptions::SetLengthPrecision(defaultPrecision + 2);
        EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), defaultPrecision + 2);

        std::unique_ptr<CUnitsOptions> clone(model.Clone());
        CUnitsOptions other;
        other.MakeCurrent();
        EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), defaultPrecision);
        clone->MakeCurrent();
        EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), defaultPrecision + 2);
        clone->ResetToDefaults();
        EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), defaultPrecision);
        model.MakeCurrent();
    }
    // The current options are gone: the defaults answer, unchanged by the setter above.
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), defaultPrecision);
}

TEST_F(UnitsOptionsTest, EffectiveUnitFollowsTheFormat)
{
    CNotificationSuspender quiet;
    CUnitsOptions model;
    model.MakeCurrent();
    CUnitsOptions::SetLengthUnit(4);
    CUnitsOptions::SetLengthFormat(2);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), 1);
    CUnitsOptions::SetLengthFormat(1);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), 0);
    CUnitsOptions::SetLengthFormat(0);
    EXPECT_EQ(CUnitsOptions::GetLengthUnit(), 4);
}

TEST_F(UnitsOptionsTest, DisplayStepAndSnapLength)
{
    CNotificationSuspender quiet;
    CUnitsOptions model;
    model.MakeCurrent();
    CUnitsOptions::SetLengthFormat(1);
    CUnitsOptions::SetLengthPrecision(4);
    CUnitsOptions::SetLengthSnapEnabled(true);
    CUnitsOptions::SetLengthSnapLength(0.0625);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetDisplayStep(), 0.0625);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetEffectiveSnapLength(), 0.0625);

    CUnitsOptions::SetLengthFormat(0);
    CUnitsOptions::SetLengthUnit(2);
    CUnitsOptions::SetLengthPrecision(0);
    CUnitsOptions::SetLengthSnapLength(0.25);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetDisplayStep(), 0.03937007874015748);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetEffectiveSnapLength(), 0.2755905511811024);

    CUnitsOptions::SetLengthSnapEnabled(false);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetEffectiveSnapLength(), 0.03937007874015748);
    CUnitsOptions::SetLengthSnapEnabled(true);
    CUnitsOptions::SetLengthSnapLength(0.01); // below one step
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetEffectiveSnapLength(), 0.03937007874015748);

    CUnitsOptions::SetLengthFormat(2);
    CUnitsOptions::SetLengthPrecision(1);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetDisplayStep(), 1.2);
    // The fractional format steps decimally here.
    CUnitsOptions::SetLengthFormat(3);
    CUnitsOptions::SetLengthUnit(0);
    EXPECT_DOUBLE_EQ(CUnitsOptions::GetDisplayStep(), 0.1);
}

TEST_F(UnitsOptionsTest, SettersPostTheirKeys)
{
    Recorder recorder({"Option Provider Changed", "Material Notification"});
    CUnitsOptions::SetLengthPrecision(3); // no options current: the defaults change
    ASSERT_EQ(recorder.m_keys.size(), 1u);
    EXPECT_EQ(recorder.m_keys[0], "LengthPrecision");
    EXPECT_EQ(recorder.m_providers[0], nullptr);
    EXPECT_EQ(CUnitsOptions::GetLengthPrecision(), 3);

    CUnitsOptions model;
    model.MakeCurrent();
    recorder.m_posted.clear();
    recorder.m_keys.clear();
    recorder.m_providers.clear();
    CUnitsOptions::SetLengthUnit(2);
    CUnitsOptions::SetLengthFormat(0);
    CUnitsOptions::SetAnglePrecision(2);
    CUnitsOptions::SetSnapAngle(45);
    CUnitsOptions::SetAngleSnapEnabled(false);
    CUnitsOptions::SetSuppressUnitsDisplay(true);
    CUnitsOptions::SetForceInchDisplay(true);
    CUnitsOptions::SetLengthSnapEnabled(false);
    CUnitsOptions::SetLengthSnapLength(1.0);
    const std::vector<std::string> posted = {
        "Material Notification",   "Option Provider Changed", "Material Notification",
        "Option Provider Changed", "Option Provider Changed", "Option Provider Changed",
        "Option Provider Changed", "Option Provider Changed", "Option Provider Changed",
        "Option Provider Changed", "Option Provider Changed"};
    EXPECT_EQ(recorder.m_posted, posted);
    const std::vector<std::string> keys = {"LengthUnit",       "LengthFormat",      "AnglePrecision",
                                           "SnapAngle",        "AngleSnapEnabled",  "SuppressUnitsDisplay",
                                           "ForceInchDisplay", "LengthSnapEnabled", "LengthSnapLength"};
    EXPECT_EQ(recorder.m_keys, keys);
    EXPECT_EQ(recorder.m_materialKinds, std::vector<int>({7, 7}));
    for (void* provider : recorder.m_providers)
        EXPECT_EQ(provider, &model);
    EXPECT_EQ(CUnitsOptions::GetAnglePrecision(), 2);
    EXPECT_EQ(CUnitsOptions::GetSnapAngle(), 45.0);
    EXPECT_FALSE(CUnitsOptions::GetAngleSnapEnabled());
    EXPECT_TRUE(CUnitsOptions::GetSuppressUnitsDisplay());
    EXPECT_TRUE(CUnitsOptions::GetForceInchDisplay());
}

TEST_F(UnitsOptionsTest, AnOptionSetOfTenKeys)
{
    using tavrel::utils::CTypedValue;
    CUnitsOptions options;
    EXPECT_EQ(options.GetName(), CString(u"UnitsOptions"));
    ASSERT_EQ(options.GetCount(), 10);
    EXPECT_EQ(options.GetKeyAt(0), CString(u"LengthPrecision"));
    EXPECT_EQ(options.GetKeyAt(9), CString(u"ForceInchDisplay"));
    EXPECT_TRUE(options.GetKeyAt(10).IsEmpty());
    EXPECT_TRUE(options.GetKeyAt(-1).IsEmpty());

    // Every key reads back what was set, in the kind of its field.
    struct Case
    {
        const char16_t* key;
        CTypedValue value;
        int type;
    };
    const Case cases[] = {
        {u"LengthPrecision", 5, tavrel::utils::kVtInt},
        {u"LengthFormat", 3, tavrel::utils::kVtInt},
        {u"LengthUnit", 4, tavrel::utils::kVtInt},
        {u"LengthSnapEnabled", false, tavrel::utils::kVtBool},
        {u"LengthSnapLength", 0.5, tavrel::utils::kVtDouble},
        {u"AnglePrecision", 3, tavrel::utils::kVtInt},
        {u"AngleSnapEnabled", false, tavrel::utils::kVtBool},
        {u"SnapAngle", 7.5, tavrel::utils::kVtDouble},
        {u"SuppressUnitsDisplay", true, tavrel::utils::kVtBool},
        {u"ForceInchDisplay", true, tavrel::utils::kVtBool},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.key).ToUTF8());
        EXPECT_TRUE(options.IsStoredInModel(CString(c.key)));
        EXPECT_FALSE(options.IsStoredInPreferences(CString(c.key)));
        Recorder recorder({"Option Provider Changed", "Material Notification"});
        EXPECT_TRUE(options.SetValue(CString(c.key), c.value));
        ASSERT_FALSE(recorder.m_keys.empty());
        EXPECT_EQ(recorder.m_keys.back(), CString(c.key).ToUTF8());
        EXPECT_EQ(recorder.m_providers.back(), static_cast<COptionsProvider*>(&options));
        const CTypedValue read = options.GetValue(CString(c.key));
        EXPECT_EQ(read.GetType(), c.type);
        EXPECT_EQ(read.AsString(), c.value.AsString());
    }

    // Keys are exact; an unknown one changes nothing and posts nothing.
    Recorder recorder({"Option Provider Changed", "Material Notification"});
    EXPECT_FALSE(options.SetValue(CString(u"lengthprecision"), 1));
    EXPECT_EQ(options.GetValue(CString(u"lengthprecision")).GetType(), tavrel::utils::kVtEmpty);
    EXPECT_EQ(options.GetValue(CString(u"LengthPrecision")).AsInt(), 5);
    // A value of no fitting kind throws before anything changes.
    EXPECT_THROW(options.SetValue(CString(u"LengthPrecision"), CTypedValue(u"not a number")),
                 tavrel::utils::CConversionError);
    EXPECT_EQ(options.GetValue(CString(u"LengthPrecision")).AsInt(), 5);
    EXPECT_TRUE(recorder.m_posted.empty());

    // A clone carries the values; resetting brings back the defaults.
    std::unique_ptr<CUnitsOptions> pClone(options.Clone());
    EXPECT_EQ(pClone->GetValue(CString(u"SnapAngle")).AsDouble(), 7.5);
    CNotificationSuspender quiet;
    pClone->ResetToDefaults();
    EXPECT_EQ(pClone->GetValue(CString(u"SnapAngle")).AsDouble(),
              CUnitsOptions().GetValue(CString(u"SnapAngle")).AsDouble());
}
