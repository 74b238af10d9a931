/*
 * Drives object fields from timed keys. A source holds key times and values and maps a time onto a
 * pair of keys according to its time mode. An interface asks for that pair, blends the values and
 * leaves the result in _tmp, and a pump copies _tmp into a field of a target object that it finds
 * through the metadata. A manager updates many pumps with one call, while an info record carries
 * pumps into files. The links must be made before an update: an interface without a source, or a
 * pump without an interface or a matching field, returns false.
 */
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxDataPumpInfo.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxReportHandler.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <string>
#include <vector>

using namespace Qon;
using namespace Qon::Utils;
using Qon::Math::qxVec3f;
using Qon::Math::qxVec4f;

namespace
{
class qxDataPumpTest : public qxUtilsEngineTest
{
};

template <class S> qxSmartPointer<S> make()
{
    // adopt takes over the reference that comes with the new object, so the object starts with a
    // count of one. The reference count checked in the manager test relies on this.
    qxSmartPointer<S> s;
    s.adopt(S::_instantiateFromPool(nullptr));
    return s;
}

qxSmartPointer<Core::qxLongList> keys(std::initializer_list<long long> times)
{
    auto list = make<Core::qxLongList>();
    for (long long t : times)
        list->append(t);
    return list;
}

// A float source over keys 0, 10, 20 with the values 1, 2, 4.
qxSmartPointer<qxDataPumpFloatSource> floatSource()
{
    auto source = make<qxDataPumpFloatSource>();
    source->setTimeList(keys({0, 10, 20}));
    auto values = make<Core::qxFloatList>();
    for (float v : {1.0f, 2.0f, 4.0f})
        values->append(v);
    source->setFloatList(values);
    return source;
}

std::vector<std::string>& reports()
{
    // The report handler is a plain function pointer and cannot carry state, so the captured texts
    // live in this static. They outlast a test, and whoever captures must clear them first.
    static std::vector<std::string> texts;
    return texts;
}

int captureReport(Core::qxReportHandler::ReportType type, const char* text)
{
    // The type goes in front of the text so that a test can check the level and the wording in one
    // comparison.
    reports().push_back(std::to_string((int)type) + ":" + text);
    return Core::qxReportHandler::kContinue;
}
} // namespace

TEST_F(qxDataPumpTest, NewSourcesTakeTheirDefaults)
{
    auto source = make<qxDataPumpFloatSource>();
    EXPECT_EQ(source->_timeMode, qxDataPumpSource::TIME_MODE_REPEAT);
    EXPECT_EQ(source->_sourceCount, 1);
    Core::qxMetaEnum* modes = qxDataPumpSource::getTIME_MODEMetaEnum();
    ASSERT_NE(modes, nullptr);
    EXPECT_STREQ(modes->getName(), "TIME_MODE");
    EXPECT_STREQ(modes->getEnumName(3).c_str(), "TIME_MODE_LOOP");
    EXPECT_EQ(qxDataPumpSource::k_timeMode->getMeta(), Core::qxEnumMetaField::getClassMeta());

    source->setTimeList(keys({5, 10, 40}));
    EXPECT_EQ(source->_timeStart, 5);
    // The duration is the time of the last key, 40, and not the distance from the first key, which
    // would be 35.
    EXPECT_EQ(source->_timeDuration, 40);
    source->setTimeDuration(30);
    source->setTimeMode(qxDataPumpSource::TIME_MODE_LOOP);
    EXPECT_EQ(source->_timeDuration, 30);
    // Loop mode left the duration of 30 alone; changing to clamp mode sets it back to the last
    // key.
    source->setTimeMode(qxDataPumpSource::TIME_MODE_CLAMP);
    EXPECT_EQ(source->_timeDuration, 40);
}

TEST_F(qxDataPumpTest, TimeFramesOfEveryMode)
{
    struct Case
    {
        qxDataPumpSource::TIME_MODE mode;
        long long duration; // 0: the last key
        long long time;
        long long at;
        int i0;
        long long at0;
        int i1;
        long long at1;
    };
    using S = qxDataPumpSource;
    // Repeat has a period one longer than the duration, so 46 = 2 * 21 + 4 becomes 4. Loop has the
    // duration itself as its period: -5 becomes 25, between key 2 and key 0, the latter counted at
    // time 30. Bounce runs back after the duration, so 25 becomes 40 - 25 = 15. A time exactly on
    // a key gives that key twice in repeat mode, but in clamp mode the key and its successor,
    // except at the last key.
    const Case cases[] = {
        {S::TIME_MODE_REPEAT, 0, 21, 0, 0, 0, 0, 0},    // period 21
        {S::TIME_MODE_REPEAT, 0, 20, 20, 2, 20, 2, 20}, // exact hit on the last key
        {S::TIME_MODE_REPEAT, 0, -1, 20, 2, 20, 2, 20}, // before the start
        {S::TIME_MODE_REPEAT, 0, 15, 15, 1, 10, 2, 20},
        {S::TIME_MODE_REPEAT, 0, 46, 4, 0, 0, 1, 10},
        {S::TIME_MODE_LOOP, 30, 25, 25, 2, 20, 0, 30}, // last key back to the first
        {S::TIME_MODE_LOOP, 30, 30, 0, 0, 0, 0, 0},
        {S::TIME_MODE_LOOP, 30, -5, 25, 2, 20, 0, 30},
        {S::TIME_MODE_LOOP, 30, 13, 13, 1, 10, 2, 20},
        {S::TIME_MODE_BOUNCE, 0, 25, 15, 1, 10, 2, 20}, // returning
        {S::TIME_MODE_BOUNCE, 0, 45, 5, 0, 0, 1, 10},   // forward again
        {S::TIME_MODE_BOUNCE, 0, -5, 5, 0, 0, 1, 10},   // mirrored
        {S::TIME_MODE_BOUNCE, 0, 20, 20, 2, 20, 2, 20},
        {S::TIME_MODE_BOUNCE, 30, 25, 25, 2, 20, 1, 10}, // forward past the last key
        {S::TIME_MODE_BOUNCE, 30, 35, 25, 2, 20, 2, 30}, // returning past the last key
        {S::TIME_MODE_CLAMP, 0, -5, 0, 0, 0, 1, 10},
        {S::TIME_MODE_CLAMP, 0, 25, 20, 2, 20, 2, 20},
        {S::TIME_MODE_CLAMP, 0, 10, 10, 1, 10, 2, 20},
        {S::TIME_MODE_CLAMP, 0, 12, 12, 1, 10, 2, 20},
    };
    for (const Case& c : cases)
    {
        auto source = floatSource();
        // The mode goes first because setting it can reset the duration.
        source->setTimeMode(c.mode);
        if (c.duration)
            source->setTimeDuration(c.duration);
        // No case expects -99, so an output that was not written is noticed.
        long long at = -99, at0 = -99, at1 = -99;
        int i0 = -99, i1 = -99;
        ASSERT_TRUE(source->getTimeFrame(c.time, &at, &i0, &at0, &i1, &at1));
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " time " + std::to_string(c.time));
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(i0, c.i0);
        EXPECT_EQ(at0, c.at0);
        EXPECT_EQ(i1, c.i1);
        EXPECT_EQ(at1, c.at1);
    }
}

TEST_F(qxDataPumpTest, LinearInterpolationOfFloatsAndVectors)
{
    struct Case
    {
        qxDataPumpSource::TIME_MODE mode;
        long long duration;
        long long time;
        float value;
    };
    using S = qxDataPumpSource;
    // The values follow from the key pair and the position between its times. Loop at 25 is
    // halfway from key 2 (value 4 at 20) to key 0 (value 1 at 30), which gives 2.5; bounce at 25
    // is turned back to 15, halfway from 2 to 4, which gives 3.
    const Case cases[] = {
        {S::TIME_MODE_REPEAT, 0, 5, 1.5f},  {S::TIME_MODE_REPEAT, 0, 10, 2.0f},
        {S::TIME_MODE_REPEAT, 0, 20, 4.0f}, {S::TIME_MODE_REPEAT, 0, 21, 1.0f},
        {S::TIME_MODE_LOOP, 30, 25, 2.5f},  {S::TIME_MODE_CLAMP, 0, -5, 1.0f},
        {S::TIME_MODE_CLAMP, 0, 25, 4.0f},  {S::TIME_MODE_CLAMP, 0, 10, 2.0f},
        {S::TIME_MODE_BOUNCE, 0, 25, 3.0f},
    };
    for (const Case& c : cases)
    {
        auto source = floatSource();
        source->setTimeMode(c.mode);
        if (c.duration)
            source->setTimeDuration(c.duration);
        auto dpi = make<qxDataPumpFloatLinearInterface>();
        dpi->setDataPumpSource(source);
        EXPECT_TRUE(dpi->update(c.time));
        EXPECT_FLOAT_EQ(dpi->_tmp, c.value) << "mode " << c.mode << " time " << c.time;
    }

    auto source = make<qxDataPumpVec3fSource>();
    source->setTimeList(keys({0, 10}));
    auto values = make<Math::qxVec3fList>();
    values->append(qxVec3f(0, 0, 0));
    values->append(qxVec3f(10, 20, -10));
    source->setVec3fList(values);
    auto dpi3 = make<qxDataPumpVec3fLinearInterface>();
    dpi3->setDataPumpSource(source);
    EXPECT_TRUE(dpi3->update(5));
    EXPECT_EQ(dpi3->_tmp, qxVec3f(5, 10, -5));
    EXPECT_EQ(dpi3->getMetaField(), qxDataPumpVec3fLinearInterface::k_tmp);

    auto lonely = make<qxDataPumpVec4fLinearInterface>();
    EXPECT_FALSE(lonely->update(5)); // no source
}

TEST_F(qxDataPumpTest, BezierSegmentsAndTheirTraceAtTheDetailLevel)
{
    auto source = make<qxDataPumpVec4fSource>();
    source->setTimeList(keys({0, 10, 20}));
    // Four values belong to each key, so key k owns the points 4k to 4k + 3 and the three keys
    // need 12. The x of a point is its number, which shows the point a result came from.
    source->_sourceCount = 4;
    auto points = make<Math::qxVec4fList>();
    for (int i = 0; i < 12; ++i)
        points->append(qxVec4f((float)i, (float)(2 * i), 0, 1));
    source->setVec4fList(points);
    auto dpi = make<qxDataPumpVec4fBezierInterface>();
    dpi->setDataPumpSource(source);

    reports().clear();
    Core::qxReportHandler::HandlerFunction previous = Core::qxReportHandler::_Handler;
    // The handler is shared by the whole program, so the old one is kept and put back before the
    // checks.
    Core::qxReportHandler::_Handler = &captureReport;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(dpi->update(5)); // u = 1/2 over points 0..3: (0 + 3 + 6 + 3) / 8
    std::string printed = testing::internal::GetCapturedStdout();
    Core::qxReportHandler::_Handler = previous;
    EXPECT_EQ(dpi->_tmp, qxVec4f(1.5f, 3.0f, 0, 1));
    // The trace must reach the handler only, with nothing printed on standard output.
    EXPECT_EQ(printed, "");
    ASSERT_EQ(reports().size(), 2u);
    std::string detail = std::to_string((int)Core::qxReportHandler::kDetail) + ":";
    EXPECT_EQ(reports()[0], detail + "time 5: at 5, i0 0, at0 0, i1 1, at1 10\n");
    // t is the position between the two key times, (5 - 0) / (10 - 0).
    EXPECT_EQ(reports()[1], detail + "t 0.500000\n");

    struct Case
    {
        qxDataPumpSource::TIME_MODE mode;
        long long time;
        float x;
    };
    using S = qxDataPumpSource;
    // At time 10 repeat and bounce give key 1 twice, which selects the end of its segment, point 4
    // + 3 = 7. Clamp gives the pair 1 and 2 with t = 0 and so the start, point 4. At 20 clamp has
    // no later key, gives key 2 twice and ends on point 11.
    const Case cases[] = {
        {S::TIME_MODE_REPEAT, 10, 7}, // the end point of key 1's segment
        {S::TIME_MODE_BOUNCE, 10, 7}, //
        {S::TIME_MODE_CLAMP, 10, 4},  // the start point in clamp mode
        {S::TIME_MODE_CLAMP, 20, 11}, // the last key: its end point
        {S::TIME_MODE_CLAMP, 0, 0},
    };
    for (const Case& c : cases)
    {
        source->setTimeMode(c.mode);
        EXPECT_TRUE(dpi->update(c.time));
        EXPECT_EQ(dpi->_tmp.x, c.x) << "mode " << c.mode << " time " << c.time;
    }
    // The source uses this same list, so the removal reaches it. The last case left it in clamp
    // mode, where time 20 needs point 11.
    points->remove(11); // a missing control point is not read
    EXPECT_FALSE(dpi->update(20));
}

TEST_F(qxDataPumpTest, PumpsCopyIntoMatchingFieldsOnly)
{
    auto source = floatSource();
    auto dpi = make<qxDataPumpFloatLinearInterface>();
    dpi->setDataPumpSource(source);
    auto pump = make<qxDataPump>();
    ASSERT_NE(pump->_destObj, nullptr); // a new pump holds an empty object
    EXPECT_FALSE(pump->update(5));
    pump->setDataPumpInterface(dpi.get());

    auto target = make<qxFloatObject>();
    // Looks the field up by name, and also stores the class and field names, from which the field
    // can be found again after reading a file.
    pump->setDestByFieldName(target.get(), "_value");
    EXPECT_EQ(pump->_destMeta, qxFloatObject::k_value);
    EXPECT_STREQ(pump->_destMetaClassName.c_str(), "qxFloatObject");
    EXPECT_STREQ(pump->_destMetaFieldName.c_str(), "_value");
    EXPECT_TRUE(pump->update(5));
    EXPECT_EQ(target->_value, 1.5f);

    // Without a source the interface keeps its value, and the pump still copies it.
    auto idle = make<qxDataPumpFloatLinearInterface>();
    idle->_tmp = 9.0f;
    pump->setDataPumpInterface(idle.get());
    EXPECT_TRUE(pump->update(5));
    EXPECT_EQ(target->_value, 9.0f);

    auto vector = make<qxVec3fObject>();
    pump->setDestByMeta(vector.get(), qxVec3fObject::k_value);
    vector->_value = qxVec3f(1, 2, 3);
    // The interface delivers a float and the field is a vector: the pump refuses and leaves the
    // target untouched.
    EXPECT_FALSE(pump->update(5));
    EXPECT_EQ(vector->_value, qxVec3f(1, 2, 3));

    pump->setDestByFieldName(target.get(), "_noSuchField");
    // A failed lookup clears the field found earlier, so the pump does not go on writing to the
    // old one.
    EXPECT_EQ(pump->_destMeta, nullptr);
    EXPECT_FALSE(pump->update(5));
}

TEST_F(qxDataPumpTest, AfterReadingAPumpFindsItsFieldByName)
{
    auto target = make<qxFloatObject>();
    auto pump = make<qxDataPump>();
    pump->setDestByFieldName(target.get(), "_value");
    Core::qxMetaField* transient = qxDataPump::getClassMeta()->getMetaField("_destMeta");
    ASSERT_NE(transient, nullptr);
    EXPECT_FALSE(transient->isPersistent());

    auto read = make<qxDataPump>();
    // Only the two names are filled in, as after reading a file, since _destMeta is not
    // persistent. postFileRead must come after them because it finds the field from them.
    read->_destMetaClassName = pump->_destMetaClassName;
    read->_destMetaFieldName = pump->_destMetaFieldName;
    read->postFileRead();
    EXPECT_EQ(read->_destMeta, qxFloatObject::k_value);

    auto unknown = make<qxDataPump>();
    unknown->_destMetaClassName = "qxNoSuchClass";
    unknown->_destMetaFieldName = "_value";
    unknown->postFileRead();
    // An unknown class name leaves the field null.
    EXPECT_EQ(unknown->_destMeta, nullptr);
}

TEST_F(qxDataPumpTest, ManagerDrivesItsPumpsAndKeepsItsListOutOfFiles)
{
    auto manager = make<qxDataPumpManager>();
    ASSERT_NE(manager->getList(), nullptr);
    EXPECT_EQ(manager->getList()->getCount(), 0);
    EXPECT_FALSE(qxDataPumpManager::k_dataPumpList->isPersistent());

    auto source = floatSource();
    auto dpi = make<qxDataPumpFloatLinearInterface>();
    dpi->setDataPumpSource(source);
    auto a = make<qxFloatObject>(), b = make<qxFloatObject>();
    auto pa = make<qxDataPump>(), pb = make<qxDataPump>();
    pa->setDataPumpInterface(dpi.get());
    pb->setDataPumpInterface(dpi.get());
    pa->setDestByFieldName(a.get(), "_value");
    pb->setDestByFieldName(b.get(), "_value");

    auto pumps = make<qxDataPumpList>();
    pumps->append(pa);
    pumps->append(pb);
    EXPECT_TRUE(manager->append(pumps.get()));
    // pa is in the list already and is added again: the manager keeps repeats, so the count is 3.
    EXPECT_TRUE(manager->append(pa.get()));
    EXPECT_EQ(manager->getList()->getCount(), 3);
    EXPECT_TRUE(manager->update(15));
    // 15 is halfway between keys 10 and 20, so both targets get 2 + (4 - 2) / 2 = 3 through the
    // interface they share.
    EXPECT_EQ(a->_value, 3.0f);
    EXPECT_EQ(b->_value, 3.0f);

    // Removing a pump takes out its first occurrence only: pa, pb, pa becomes pb, pa.
    EXPECT_TRUE(manager->remove(pa.get()));
    EXPECT_EQ(manager->getList()->get(0), pb.get());
    EXPECT_EQ(manager->getList()->get(1), pa.get());
    EXPECT_TRUE(manager->remove(pumps.get()));
    EXPECT_EQ(manager->getList()->getCount(), 0);
    EXPECT_FALSE(manager->remove(pa.get()));
    EXPECT_EQ(pa->getRefCount(), 2u); // the test's and the other list's
    manager->append(manager->getList());
    EXPECT_EQ(manager->getList()->getCount(), 0);
}

TEST_F(qxDataPumpTest, InfoRecordsCarryTheirPumpsIntoFilesAndManagers)
{
    auto info = make<qxDataPumpInfo>();
    ASSERT_NE(info->getList(), nullptr);
    // The list of an info record is written to files, unlike the manager's list of the same name.
    EXPECT_TRUE(qxDataPumpInfo::k_dataPumpList->isPersistent());
    EXPECT_STREQ(qxDataPumpInfo::getClassMeta()->getParent()->getName(), "qxInfo");

    auto a = make<qxDataPump>(), b = make<qxDataPump>();
    EXPECT_TRUE(info->append(a.get()));
    auto more = make<qxDataPumpList>();
    more->append(b);
    EXPECT_TRUE(info->append(more.get()));
    EXPECT_EQ(info->getList()->getCount(), 2);

    auto manager = make<qxDataPumpManager>();
    // Given an info record, the manager takes in the pumps of its list one by one, not the record
    // itself.
    EXPECT_TRUE(manager->append(info.get()));
    EXPECT_EQ(manager->getList()->getCount(), 2);
    EXPECT_TRUE(manager->remove(info.get()));
    EXPECT_EQ(manager->getList()->getCount(), 0);

    // The manager let go of its own entries only; the record still holds both pumps, so the first
    // removal succeeds and the second finds nothing.
    EXPECT_TRUE(info->remove(a.get()));
    EXPECT_FALSE(info->remove(a.get()));
    EXPECT_TRUE(info->remove(more.get()));
    EXPECT_EQ(info->getList()->getCount(), 0);
}
