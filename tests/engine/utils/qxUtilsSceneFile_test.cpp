// Utility objects written to a binary scene file and read back.
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxQXBFile.h"
#include "engine/utils/qxDataPump.h"
#include "engine/utils/qxDataPumpInfo.h"
#include "engine/utils/qxHistogram.h"
#include "engine/utils/qxRandomNumber.h"
#include "engine/utils/qxUtilsLibrary.h"
#include "engine/utils/qxValueObject.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Qon;
using namespace Qon::Utils;

namespace
{
// Adds to the engine fixture the registered classes and a new temporary folder for each test.
class qxUtilsSceneFileTest : public qxUtilsEngineTest
{
protected:
    void SetUp() override
    {
        // The engine core must be running before classes register, so the base goes first here and
        // last in TearDown.
        qxUtilsEngineTest::SetUp();
        libQXUtils_dazRegister();
        Core::qxQXBFile::dazRegister();
        std::string pattern = ::testing::TempDir() + "kv_utils_XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        _folder = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(_folder);
        qxUtilsEngineTest::TearDown();
    }

    // Writes the object under the name and reads the file back into `in`.
    Core::qxObject* roundTrip(Core::qxObject* object, const char* name, qxSmartPointer<Core::qxQXBFile>& in)
    {
        std::string file = _folder + "/utils.qxb";
        {
            qxSmartPointer<Core::qxQXBFile> out;
            out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
            // A negative result from addObject, or zero or less from writeFile, means failure. The
            // null returned then passes through dynamicCast and stops the test at its ASSERT_NE.
            if (out->addObject(object, name, Core::qxDirEntry::kLocal) < 0 ||
                out->writeFile(file.c_str()) <= 0)
                return nullptr;
        }
        in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        if (in->readFile(file.c_str()) <= 0)
            return nullptr;
        // Returned as a plain pointer with no reference for the caller to release; the tests keep
        // `in` alive for as long as they use the object.
        return in->findObjectRefByEntryName(name);
    }

    template <class S> static qxSmartPointer<S> make()
    {
        qxSmartPointer<S> s;
        s.adopt(S::_instantiateFromPool(nullptr));
        return s;
    }

    std::string _folder;
};
} // namespace

TEST_F(qxUtilsSceneFileTest, GeneratorContinuesItsSequenceAfterSaveAndLoad)
{
    auto generator = make<qxMersenneTwisterRandomNumber>();
    generator->seed(77);
    // A Mersenne Twister commonly works on blocks of 624 numbers: 620 draws leave four, so the ten
    // compared below cross into a new block computed from the restored state.
    for (int i = 0; i < 620; ++i) // close to the regeneration, so that it happens after the read
        generator->getNumber();
    qxSmartPointer<Core::qxQXBFile> in;
    auto* read = qxMersenneTwisterRandomNumber::dynamicCast(roundTrip(generator, "rng", in));
    ASSERT_NE(read, nullptr);
    // Were both the same object, the comparison below would draw from one sequence in turn and
    // prove nothing about the file.
    EXPECT_NE(read, generator.get());
    EXPECT_EQ(read->_mti, generator->_mti);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(read->getNumber(), generator->getNumber()) << i;
}

TEST_F(qxUtilsSceneFileTest, HistogramRangeTravelsThroughItsShadowFields)
{
    auto h = make<qxFloatHistogram>();
    // Four bins over -1 to 3 are each 1 wide, so the sample 0.5 lies 1.5 widths above the minimum
    // and falls into bin 1.
    h->initialize(-1, 3, 4);
    h->addSample(0.5f);
    qxSmartPointer<Core::qxQXBFile> in;
    auto* read = qxFloatHistogram::dynamicCast(roundTrip(h, "histogram", in));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getMinValue(), -1.0f);
    EXPECT_EQ(read->getMaxValue(), 3.0f);
    EXPECT_EQ(read->getBinWidth(), 1.0f);
    EXPECT_EQ(read->getBinCount(), 4);
    EXPECT_EQ(read->getCount(1), 1);
}

TEST_F(qxUtilsSceneFileTest, PumpsRebindTheirFieldAndManagersComeBackEmpty)
{
    auto target = make<qxFloatObject>();
    auto pump = make<qxDataPump>();
    pump->setDestByFieldName(target.get(), "_value");
    auto info = make<qxDataPumpInfo>();
    info->setName("pumps");
    info->append(pump.get());

    qxSmartPointer<Core::qxQXBFile> in;
    auto* readInfo = qxDataPumpInfo::dynamicCast(roundTrip(info, "info", in));
    ASSERT_NE(readInfo, nullptr);
    ASSERT_EQ(readInfo->getList()->getCount(), 1);
    qxDataPump* readPump = readInfo->getList()->get(0);
    // The field pointer must be the very one the class registered, next to the name kept as text.
    EXPECT_EQ(readPump->_destMeta, qxFloatObject::k_value);
    EXPECT_STREQ(readPump->_destMetaFieldName.c_str(), "_value");

    auto manager = make<qxDataPumpManager>();
    manager->append(pump.get());
    // The second trip overwrites the same file on disk, but what was read before stays with the
    // first file object.
    qxSmartPointer<Core::qxQXBFile> in2;
    auto* readManager = qxDataPumpManager::dynamicCast(roundTrip(manager, "manager", in2));
    ASSERT_NE(readManager, nullptr);
    ASSERT_NE(readManager->getList(), nullptr);
    // The manager held one pump when it was written; the list must exist after the read, but
    // without entries.
    EXPECT_EQ(readManager->getList()->getCount(), 0);
}
