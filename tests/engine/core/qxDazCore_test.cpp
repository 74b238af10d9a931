/*
 * Checks the engine core from start to stop. Calls to qxRefVorthex and qxReleaseVorthex are
 * counted: the first creates the global DazCore and the last release removes it. The default pool
 * class name, the ini text and the environment are set before a start and stay in force across
 * restarts, so tests that change them put them back. In between, the tests look at version checks,
 * paths, memory pools, settings and the list of registered classes. The longest tables pin down
 * parents and abstract marks by class name.
 */
#include "engine/core/qxDazCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxElfFile.h"
#include "engine/core/qxEventTracker.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxPluginHelper.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxStackMemoryPool.h"
#include "engine/core/qxTimer.h"

using namespace Qon::Core;

TEST(qxDazCore, StartsAndStopsByReferenceCount)
{
    // The pool class must be named before the start, because the core takes its first memory from
    // that pool.
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    // Holds only if the tests that ran before have released all their references.
    EXPECT_EQ(DazCore, nullptr);
    Qon::qxRefVorthex(3200);
    ASSERT_NE(DazCore, nullptr);
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(qxGetVorthexRefCount(), 2);
    Qon::qxReleaseVorthex();
    EXPECT_NE(DazCore, nullptr);
    // The pre-exit step is already done when the count falls from 2 to 1, while the core still
    // exists. The last release then takes the core away.
    EXPECT_TRUE(DazCore->_preExitDone);
    Qon::qxReleaseVorthex();
    EXPECT_EQ(DazCore, nullptr);
    EXPECT_EQ(qxGetVorthexRefCount(), 0);
}

TEST(qxDazCore, FirstClassesOfTheClassList)
{
    Qon::qxRefVorthex(3200);
    ASSERT_GE(DazCore->getNumObjectMetas(), 3);
    // These three head the list in a fixed order, and other classes follow them.
    EXPECT_STREQ(DazCore->getObjectMeta(0)->getName(), "qxObject");
    EXPECT_STREQ(DazCore->getObjectMeta(1)->getName(), "qxMetaObject");
    EXPECT_STREQ(DazCore->getObjectMeta(2)->getName(), "qxMetaField");
    // A lookup by name and the class's static pointer must lead to the same meta object.
    EXPECT_EQ(DazCore->getObjectMeta("qxObject"), qxObject::_Meta);
    Qon::qxReleaseVorthex();
}

namespace
{

int mismatchReports = 0;
int answerWith = 0;

// Counts only errors that name both versions, so other reports cannot disturb the totals. The
// return value is the handler's answer, which a test sets through answerWith.
int countingHandler(qxReportHandler::ReportType type, const char* text)
{
    if (type == qxReportHandler::kError && std::strstr(text, "(version 3200)") &&
        std::strstr(text, "(version 3100)"))
        ++mismatchReports;
    return answerWith;
}

} // namespace

TEST(qxDazCore, VersionMismatchIsReportedUntilTheHandlerSaysNotAgain)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    // Installed after the first start, so it sees only the reports of the calls that follow.
    qxReportHandler::_Handler = &countingHandler;
    mismatchReports = 0;
    answerWith = qxReportHandler::kContinue;
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(mismatchReports, 0);
    // The running core was started as 3200, so a caller that passes 3100 does not match. With the
    // answer kContinue each such call is reported again.
    Qon::qxRefVorthex(3100);
    Qon::qxRefVorthex(3100);
    EXPECT_EQ(mismatchReports, 2);
    // With the flag off a mismatch is silent, and the total stays at 2.
    DazCore->_failOnDllVersionMismatch = false;
    Qon::qxRefVorthex(3100);
    EXPECT_EQ(mismatchReports, 2);
    DazCore->_failOnDllVersionMismatch = true;
    // The answer takes effect after the report that asked for it: the first call below is still
    // reported, making 3, and the second is not.
    answerWith = qxReportHandler::kNotAgain;
    Qon::qxRefVorthex(3100);
    Qon::qxRefVorthex(3100);
    EXPECT_EQ(mismatchReports, 3);
    // Releases whatever the calls above have added, so the next test starts without a core.
    while (qxGetVorthexRefCount() > 0)
        Qon::qxReleaseVorthex();
    // The default handler is back once the core has stopped, so the test does not have to restore
    // it.
    EXPECT_EQ(qxReportHandler::_Handler, &qxReportHandler::defaultReportHandler);
}

TEST(qxDazCore, PathsAndFormats)
{
    // The variable must be gone before the start for the path to be null.
    unsetenv("QX_ROOT");
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(DazCore->getVorthexPath(), nullptr);
    EXPECT_STREQ(DazCore->getApplicationPath(), ".");
    std::string longText(200, 'f');
    DazCore->setMemoryEventFormat(longText.c_str());
    // The format is cut to 127 characters, so longer text is shortened and not refused.
    EXPECT_EQ(std::strlen(DazCore->_memoryEventFormat), 127u);
    DazCore->setMemoryEventFormat("");
    EXPECT_STREQ(DazCore->_memoryEventFormat, "");
    // Null counts as empty text here and leaves an empty string behind.
    DazCore->setEventTrackerFileName(nullptr);
    EXPECT_STREQ(DazCore->_eventTrackerFileName, "");
    Qon::qxReleaseVorthex();

    setenv("QX_ROOT", "/opt/vorthex", 1);
    // A new start is needed for the changed variable to show in the path.
    Qon::qxRefVorthex(3200);
    EXPECT_STREQ(DazCore->getVorthexPath(), "/opt/vorthex");
    Qon::qxReleaseVorthex();
    // The environment belongs to the whole process, so the variable would otherwise reach the
    // later tests.
    unsetenv("QX_ROOT");
}

TEST(qxDazCore, StringCompareSortsTextPointers)
{
    const char* texts[] = {"pear", "apple", "fig"};
    // qsort passes the addresses of the array's elements, so stringCompare receives pointers to
    // text pointers and must follow one more level before comparing.
    std::qsort(texts, 3, sizeof(const char*), &stringCompare);
    EXPECT_STREQ(texts[0], "apple");
    EXPECT_STREQ(texts[2], "pear");
}

TEST(qxDazCore, WholeLibraryRegisters)
{
    Qon::qxRefVorthex(3200);
    int before = DazCore->getNumObjectMetas();
    Qon::libQXCore_dazRegister();
    EXPECT_GT(DazCore->getNumObjectMetas(), before);
    EXPECT_NE(DazCore->getObjectMeta("qxDoubleArrayMetaField"), nullptr);
    int after = DazCore->getNumObjectMetas();
    // Registering the library again must add nothing, as several callers may ask for it.
    Qon::libQXCore_dazRegister();
    EXPECT_EQ(DazCore->getNumObjectMetas(), after);
    Qon::qxReleaseVorthex();
}

TEST(qxDazCore, DefaultPoolClassByName)
{
    struct Case
    {
        const char* name;
        bool malloc;
    };
    // Only the exact name selects the malloc pool. Null, an unknown name and the same name in
    // lower case all end at the arena pool, with no error.
    for (Case c : {Case{nullptr, false}, Case{"qxArenaMemoryPool", false}, Case{"qxmallocmemorypool", false},
                   Case{"qxSomethingElse", false}, Case{"qxMallocMemoryPool", true}})
    {
        qxSetDefaultMemoryPoolClassName(c.name);
        Qon::qxRefVorthex(3200);
        qxMemoryPool* first = qxMemoryPool::getDefaultMemoryPool();
        EXPECT_TRUE(first->isOfExactType(c.malloc ? qxMallocMemoryPool::_Meta : qxArenaMemoryPool::_Meta))
            << (c.name ? c.name : "null");
        EXPECT_EQ(qxMemoryPool::getMemoryPoolIndex(first), 0u);
        {
            // The object model works on either pool.
            Qon::qxSmartPointer<qxObject> object = qxObject::_Meta->createInstanceRef();
            // The inner block ends before the release below, so the object goes back to its pool
            // while that pool still exists.
            EXPECT_EQ(object->getMemoryPool(), first);
        }
        Qon::libQXCore_dazRegister();
        Qon::qxReleaseVorthex();
    }
    // The chosen name outlives a stop, and some tests start the core without naming a pool, so the
    // malloc pool is put back.
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
}

namespace
{

// The process number in the name keeps test runs that happen at the same time from sharing a file.
std::string scratchPath(const char* name)
{
    return ::testing::TempDir() + name + std::to_string(getpid());
}

} // namespace

TEST(qxDazCore, GivenIniTextDrivesTheStart)
{
    std::string events = scratchPath("kv_events_");
    // The values differ from the defaults where a test can tell, such as a capacity of 4096
    // against 524288. The tools entry lists two directories separated by a comma, the first with a
    // variable in it.
    std::string ini = "[CORE]\n"
                      "useGlobalEventTracker = true\n"
                      "eventTrackerInitialCapacity = 4096\n"
                      "saveEventTrackerOnExit = true\n"
                      "showMemoryStatisticsOnExit = true\n"
                      "showObjectStatisticsOnExit = true\n"
                      "eventTrackerFileName = " +
                      events +
                      "\n"
                      "failOnDllVersionMismatch = false\n"
                      "[PLUGINS]\n"
                      "tools = $(VorthexRoot)/plugins, /opt/extra\n";
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    // Has to come before the start, which is when the settings are read. The string ini lives
    // until the end of the test, past the stop.
    qxSetVorthexIniContents(ini.c_str());
    testing::internal::CaptureStdout();
    Qon::qxRefVorthex(3200);
    std::string banner = testing::internal::GetCapturedStdout();
    EXPECT_NE(banner.find("Ostrel Vorthex"), std::string::npos);
    ASSERT_NE(DazCore->_registry, nullptr);
    EXPECT_FALSE(DazCore->_failOnDllVersionMismatch);
    ASSERT_NE(DazCore->_eventTracker, nullptr);
    // The setting is a lower bound; the tracker may make room for more.
    EXPECT_GE(DazCore->_eventTracker->getCapacity(), 4096);
    // The pool that exists before the tracker must be connected to it as well.
    EXPECT_EQ(DazCore->_bootstrapMemoryPool->getEventTracker(), DazCore->_eventTracker);
    ASSERT_NE(DazCore->_pluginHelper, nullptr);
    EXPECT_EQ(DazCore->_pluginHelper->_repositoryList->getCount(), 3); // two of tools, then Vorthex
    ASSERT_NE(qxTimer::_GlobalTimer, nullptr);
    EXPECT_STREQ(qxTimer::_GlobalTimer->getMeta()->getName(), "qxMacosLongTimer");
    EXPECT_EQ(qxQXBResource, DazCore->_resource);

    Qon::qxRefVorthex(3100); // silent: the file turns the version check off
    Qon::qxReleaseVorthex();
    // The call with 3100 raised the count to 2, so the release above only brings it back to 1.
    ASSERT_NE(DazCore, nullptr);
    EXPECT_TRUE(DazCore->_preExitDone);
    // A second capture surrounds the final release, because the statistics are printed during the
    // stop.
    testing::internal::CaptureStdout();
    Qon::qxReleaseVorthex();
    std::string printed = testing::internal::GetCapturedStdout();
    // Without this the later tests would start with these settings, and the test of the defaults
    // would fail.
    qxSetVorthexIniContents(nullptr);

    EXPECT_EQ(DazCore, nullptr);
    EXPECT_EQ(qxQXBResource, nullptr);
    EXPECT_EQ(qxTimer::_GlobalTimer, nullptr);
    EXPECT_NE(printed.find("    Total events:"), std::string::npos);
    // The file is written during the stop, so it can only be looked for now.
    FILE* saved = std::fopen(events.c_str(), "rb");
    EXPECT_NE(saved, nullptr) << "the event log is saved at stop";
    // The expectation above does not end the test, so a null file must be kept away from fclose.
    if (saved)
        std::fclose(saved);
    std::remove(events.c_str());
}

TEST(qxDazCore, WithoutIniTextEverySettingHasItsDefault)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    // No tracker exists unless the settings ask for one.
    EXPECT_EQ(DazCore->_eventTracker, nullptr);
    EXPECT_TRUE(DazCore->_failOnDllVersionMismatch);
    EXPECT_EQ(DazCore->_eventTrackerInitialCapacity, 524288);
    EXPECT_NE(qxMemoryPool::getNonTrackedMemoryPool(), nullptr);
    // The temporary pool for resources is made only when a size is set, as the next test does.
    EXPECT_EQ(DazCore->_resourceTempMemoryPool, nullptr);
    Qon::qxReleaseVorthex();
    // The pool goes away with the core, and its static pointer must be cleared too.
    EXPECT_EQ(qxMemoryPool::getNonTrackedMemoryPool(), nullptr);
}

TEST(qxDazCore, ResourceTemporaryPoolFromTheSettings)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    qxSetVorthexIniContents("[CORE]\nresourceTempMemoryPoolSize = 65536\n");
    Qon::qxRefVorthex(3200);
    qxMemoryPool* pool = DazCore->_resourceTempMemoryPool;
    ASSERT_NE(pool, nullptr);
    // A size in the settings creates a stack pool of exactly that size, and the resource object is
    // given the same pool.
    EXPECT_TRUE(pool->isOfExactType(qxStackMemoryPool::_Meta));
    EXPECT_EQ(pool->getMaxSize(), 65536u);
    EXPECT_EQ(DazCore->_resource->_temporaryMemoryPool, pool);
    Qon::qxReleaseVorthex();
    qxSetVorthexIniContents(nullptr);
}

TEST(qxDazCore, EveryClassOfTheLibraryIsRegisteredUnderItsParent)
{
    struct Case
    {
        const char* name;
        const char* parent;
        bool abstract;
    };
    const Case cases[] = {
        {"qxDirectoryList", "qxObjectList", false},
        {"qxQXBFile", "qxDirectory", false},
        {"qxResource", "qxObject", false},
        {"qxDriverDatabase", "qxObject", false},
        {"qxDriverVersion", "qxObject", false},
        {"qxPluginHelper", "qxObject", false},
        {"qxPluginRepository", "qxNamedObject", false},
        {"qxPluginRepositoryList", "qxObjectList", false},
        {"qxLibraryList", "qxObjectList", false},
        {"qxLibraryLoader", "qxObject", true},
        {"qxTimer", "qxObject", true},
        {"qxMacosLongTimer", "qxLongTimer", false},
        {"qxCallStackTracer", "qxUnsignedLongList", false},
        {"qxContextList", "qxNonRefCountedObjectList", false},
        {"qxElfFile", "qxProgramFile", false},
        {"qxStringObjList", "qxObjectList", false},
    };
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    // The library's first registration brings these along.
    for (const char* name : {"qxThreadManager", "qxThreadList", "qxThread", "qxErrorHandler", "qxContextExt"})
        EXPECT_NE(DazCore->getObjectMeta(name), nullptr) << name;
    // The check above has to come before this call, which registers the whole library and would
    // hide a class missing from the first registration.
    Qon::libQXCore_dazRegister();
    for (const Case& c : cases)
    {
        qxMetaObject* meta = DazCore->getObjectMeta(c.name);
        ASSERT_NE(meta, nullptr) << c.name;
        ASSERT_NE(meta->_parent, nullptr) << c.name;
        EXPECT_STREQ(meta->_parent->getName(), c.parent) << c.name;
        EXPECT_EQ(meta->_abstractState, c.abstract) << c.name;
    }
    {
        // Abstract platform services create their implementation.
        Qon::qxSmartPointer<qxObject> timer, folder;
        // Asking the general class for an instance gives the platform's own: qxTimer yields a
        // qxMacosLongTimer. The inner block drops both objects before the core is released.
        timer.adopt(qxTimer::getClassTypeSafe()->createInstance());
        folder.adopt(qxFolder::getClassTypeSafe()->createInstance());
        EXPECT_STREQ(timer->getMeta()->getName(), "qxMacosLongTimer");
        EXPECT_STREQ(folder->getMeta()->getName(), "qxStandardFolder");
    }
    // Implementations are written under their abstract class.
    for (auto [name, writtenAs] : {std::pair{"qxArenaMemoryPool", "qxMemoryPool"},
                                   {"qxMallocMemoryPool", "qxMemoryPool"},
                                   {"qxPthreadThreadManager", "qxThreadManager"},
                                   {"qxSoftwareAlarm", "qxAlarm"},
                                   {"qxMemoryFile", "qxFile"},
                                   {"qxStandardQueue", "qxQueue"}})
    {
        qxMetaObject* meta = DazCore->getObjectMeta(name);
        ASSERT_NE(meta, nullptr) << name;
        // The proxy is a function pointer that the next line calls, so it must be set.
        ASSERT_NE(meta->_writeProxy, nullptr) << name;
        // The proxy returns the meta object of the class to write in place of the actual one, so a
        // qxArenaMemoryPool is written as a qxMemoryPool.
        EXPECT_STREQ(meta->_writeProxy()->getName(), writtenAs) << name;
    }
    EXPECT_FALSE(qxElfFile::_Meta->_persistent);
    EXPECT_FALSE(qxProgramFile::_Meta->_persistent);
    Qon::qxReleaseVorthex();
}

// Every class of the library's tree carries its abstract mark: an abstract class makes no
// instance of its own, and one without a proxy makes none at all.
TEST(qxDazCore, EveryClassCarriesItsAbstractMark)
{
    struct Case
    {
        const char* name;
        bool abstract;
    };
    // The tree marks qxLibrary abstract, yet every library's createLibraryObject makes one: the
    // class stays concrete so that libraries can register.
    constexpr bool kLibraryIsMade = false;
    // Rows are looked up by name, so their order does not matter to the test.
    const Case cases[] = {
        {"qxObject", false},
        {"__internalObjectList", false},
        {"qxAlarm", true},
        {"qxSoftwareAlarm", false},
        {"qxCallStackTable", false},
        {"qxContext", true},
        {"qxContextExt", true},
        {"qxContextExtInfo", false},
        {"qxDataList", false},
        {"qxBoolList", false},
        {"qxCharList", false},
        {"qxDependencyList", false},
        {"qxDoubleList", false},
        {"qxFloatList", false},
        {"qxIntList", false},
        {"qxLongList", false},
        {"qxMemoryDescriptorList", false},
        {"qxNonRefCountedObjectList", false},
        {"qxContextList", false},
        {"qxNonRefCountedThreadList", false},
        {"qxObjectList", false},
        {"qxContextExtInfoList", false},
        {"qxContextExtList", false},
        {"qxDirectory", false},
        {"qxQXBFile", false},
        {"qxDirectoryList", false},
        {"qxFloatListList", false},
        {"qxInfoList", false},
        {"qxIntListList", false},
        {"qxLibraryList", false},
        {"qxMediaList", false},
        {"qxMemoryFileEntryList", false},
        {"qxMetaFieldList", false},
        {"qxMetaObjectList", false},
        {"qxMetaObjectListList", false},
        {"qxNamedObjectList", false},
        {"qxObjectListList", false},
        {"qxPluginRepositoryList", false},
        {"qxPointerListList", false},
        {"qxRegistryValueList", false},
        {"qxShortListList", false},
        {"qxStringObjList", false},
        {"qxStringRefListList", false},
        {"qxThreadList", false},
        {"qxUnsignedShortListList", false},
        {"qxPointerList", false},
        {"qxShortList", false},
        {"qxStringRefList", false},
        {"qxUnsignedCharList", false},
        {"qxUnsignedIntList", false},
        {"qxCallStackTracer", false},
        {"qxUnsignedLongList", false},
        {"qxUnsignedShortList", false},
        {"qxDependencyOrderedList", false},
        {"qxDriverDatabase", false},
        {"qxDriverVersion", false},
        {"qxErrorHandler", false},
        {"qxEventTracker", false},
        {"qxFolder", false},
        {"qxStandardFolder", false},
        {"qxLibrary", kLibraryIsMade},
        {"qxLibraryLoader", true},
        {"qxLocationTable", false},
        {"qxMedia", true},
        {"qxMemoryPool", true},
        {"qxArenaMemoryPool", false},
        {"qxBlockMemoryPool", false},
        {"qxFastStackMemoryPool", false},
        {"qxFixedSizeMemoryPool", false},
        {"qxMallocMemoryPool", false},
        {"qxStackMemoryPool", false},
        {"qxMetaEnum", false},
        {"qxMetaField", true},
        {"qxBoolMetaField", false},
        {"qxBoolArrayMetaField", false},
        {"qxCharMetaField", false},
        {"qxCharArrayMetaField", false},
        {"qxCompoundMetaField", true},
        {"qxDependencyMetaField", false},
        {"qxMemoryDescriptorMetaField", false},
        {"qxDoubleMetaField", false},
        {"qxDoubleArrayMetaField", false},
        {"qxEnumMetaField", false},
        {"qxEnumArrayMetaField", false},
        {"qxFloatMetaField", false},
        {"qxFloatArrayMetaField", false},
        {"qxIntMetaField", false},
        {"qxIntArrayMetaField", false},
        {"qxLongMetaField", false},
        {"qxLongArrayMetaField", false},
        {"qxRefMetaField", true},
        {"qxMemoryRefMetaField", false},
        {"qxMemoryRefArrayMetaField", false},
        {"qxObjectRefMetaField", false},
        {"qxObjectRefArrayMetaField", false},
        {"qxRawRefMetaField", false},
        {"qxRawRefArrayMetaField", false},
        {"qxStringMetaField", false},
        {"qxStringArrayMetaField", false},
        {"qxShortMetaField", false},
        {"qxShortArrayMetaField", false},
        {"qxStructMetaField", false},
        {"qxUnsignedCharMetaField", false},
        {"qxUnsignedCharArrayMetaField", false},
        {"qxUnsignedIntMetaField", false},
        {"qxUnsignedIntArrayMetaField", false},
        {"qxUnsignedLongMetaField", false},
        {"qxUnsignedLongArrayMetaField", false},
        {"qxUnsignedShortMetaField", false},
        {"qxUnsignedShortArrayMetaField", false},
        {"qxMetaObject", false},
        {"qxNamedObject", false},
        {"qxDirEntry", false},
        {"qxExternalDirEntry", false},
        {"qxExternalIndexedEntry", false},
        {"qxExternalInfoEntry", false},
        {"qxMemoryDirEntry", false},
        {"qxObjectDirEntry", false},
        {"qxFile", true},
        {"qxMediaFile", false},
        {"qxMemoryFile", false},
        {"qxStandardFile", false},
        {"qxInfo", false},
        {"qxNamedObjectInfo", false},
        {"qxMemoryFileEntry", false},
        {"qxPluginRepository", false},
        {"qxSemaphore", true},
        {"qxMacosPthreadSemaphore", false},
        {"qxThread", true},
        {"qxPthreadThread", false},
        {"qxObjectStringMap", false},
        {"qxPluginHelper", false},
        {"qxProgramFile", false},
        {"qxElfFile", false},
        {"qxQueue", true},
        {"qxStandardQueue", false},
        {"qxRegistry", false},
        {"qxRegistryValue", false},
        {"qxResource", false},
        {"qxStackTrace", true},
        {"qxStringObj", false},
        {"qxStringPool", false},
        {"qxStringTable", false},
        {"qxSymbolTable", false},
        {"qxThreadManager", true},
        {"qxPthreadThreadManager", false},
        {"qxTimer", true},
        {"qxLongTimer", true},
        {"qxMacosLongTimer", false},
    };
    // Stops the build when a row is added or lost without changing this number, so a class cannot
    // drop out of the table unnoticed.
    static_assert(sizeof cases / sizeof cases[0] == 149);
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    // A start alone registers only part of the classes; the rest of the table needs this call.
    Qon::libQXCore_dazRegister();
    for (const Case& c : cases)
    {
        qxMetaObject* meta = DazCore->getObjectMeta(c.name);
        ASSERT_NE(meta, nullptr) << c.name;
        EXPECT_EQ(meta->_abstractState, c.abstract) << c.name;
        // A class with a proxy is left out here, because its createInstance may return an instance
        // of another class.
        if (c.abstract && !meta->_abstractProxy)
        {
            // If an instance is made against expectation, the smart pointer still releases it
            // before the core stops.
            Qon::qxSmartPointer<qxObject> made;
            made.adopt(meta->createInstance());
            EXPECT_EQ(made.get(), nullptr) << c.name;
        }
    }
    Qon::qxReleaseVorthex();
}

TEST(qxDazCore, AListBringsTheClassOfItsElements)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    // The element class must not be there yet, or finding it later would prove nothing.
    EXPECT_EQ(DazCore->getObjectMeta("qxFloatList"), nullptr);
    // Registers only the outer list; qxFloatList has to follow from its element type.
    qxFloatListList::dazRegister();
    qxMetaObject* lists = DazCore->getObjectMeta("qxFloatListList");
    qxMetaObject* elements = DazCore->getObjectMeta("qxFloatList");
    ASSERT_NE(lists, nullptr);
    ASSERT_NE(elements, nullptr);
    // The loop finds both positions by comparing meta objects, since the lookup by name does not
    // give an index.
    int listsAt = -1, elementsAt = -1;
    for (int i = 0; i < DazCore->getNumObjectMetas(); ++i)
    {
        if (DazCore->getObjectMeta(i) == lists)
            listsAt = i;
        if (DazCore->getObjectMeta(i) == elements)
            elementsAt = i;
    }
    // The outer list takes its place before its element class does, so code that walks the classes
    // by index meets qxFloatListList first.
    EXPECT_LT(listsAt, elementsAt);
    Qon::qxReleaseVorthex();
}
