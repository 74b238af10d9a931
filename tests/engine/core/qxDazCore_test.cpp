#include "engine/core/qxDazCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/qxArenaMemoryPool.h"
#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxReportHandler.h"

using namespace Qon::Core;

TEST(qxDazCore, StartsAndStopsByReferenceCount)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    EXPECT_EQ(DazCore, nullptr);
    Qon::qxRefVorthex(3200);
    ASSERT_NE(DazCore, nullptr);
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(qxGetVorthexRefCount(), 2);
    Qon::qxReleaseVorthex();
    EXPECT_NE(DazCore, nullptr);
    EXPECT_TRUE(DazCore->_preExitDone);
    Qon::qxReleaseVorthex();
    EXPECT_EQ(DazCore, nullptr);
    EXPECT_EQ(qxGetVorthexRefCount(), 0);
}

TEST(qxDazCore, FirstClassesOfTheClassList)
{
    Qon::qxRefVorthex(3200);
    ASSERT_GE(DazCore->getNumObjectMetas(), 3);
    EXPECT_STREQ(DazCore->getObjectMeta(0)->getName(), "qxObject");
    EXPECT_STREQ(DazCore->getObjectMeta(1)->getName(), "qxMetaObject");
    EXPECT_STREQ(DazCore->getObjectMeta(2)->getName(), "qxMetaField");
    EXPECT_EQ(DazCore->getObjectMeta("qxObject"), qxObject::_Meta);
    Qon::qxReleaseVorthex();
}

namespace
{

int mismatchReports = 0;
int answerWith = 0;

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
    qxReportHandler::_Handler = &countingHandler;
    mismatchReports = 0;
    answerWith = qxReportHandler::kContinue;
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(mismatchReports, 0);
    Qon::qxRefVorthex(3100);
    Qon::qxRefVorthex(3100);
    EXPECT_EQ(mismatchReports, 2);
    DazCore->_failOnDllVersionMismatch = false;
    Qon::qxRefVorthex(3100);
    EXPECT_EQ(mismatchReports, 2);
    DazCore->_failOnDllVersionMismatch = true;
    answerWith = qxReportHandler::kNotAgain;
    Qon::qxRefVorthex(3100);
    Qon::qxRefVorthex(3100);
    EXPECT_EQ(mismatchReports, 3);
    while (qxGetVorthexRefCount() > 0)
        Qon::qxReleaseVorthex();
    EXPECT_EQ(qxReportHandler::_Handler, &qxReportHandler::defaultReportHandler);
}

TEST(qxDazCore, PathsAndFormats)
{
    unsetenv("QX_ROOT");
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(DazCore->getVorthexPath(), nullptr);
    EXPECT_STREQ(DazCore->getApplicationPath(), ".");
    std::string longText(200, 'f');
    DazCore->setMemoryEventFormat(longText.c_str());
    EXPECT_EQ(std::strlen(DazCore->_memoryEventFormat), 127u);
    DazCore->setMemoryEventFormat("");
    EXPECT_STREQ(DazCore->_memoryEventFormat, "");
    DazCore->setEventTrackerFileName(nullptr);
    EXPECT_STREQ(DazCore->_eventTrackerFileName, "");
    Qon::qxReleaseVorthex();

    setenv("QX_ROOT", "/opt/vorthex", 1);
    Qon::qxRefVorthex(3200);
    EXPECT_STREQ(DazCore->getVorthexPath(), "/opt/vorthex");
    Qon::qxReleaseVorthex();
    unsetenv("QX_ROOT");
}

TEST(qxDazCore, StringCompareSortsTextPointers)
{
    const char* texts[] = {"pear", "apple", "fig"};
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
            EXPECT_EQ(object->getMemoryPool(), first);
        }
        Qon::libQXCore_dazRegister();
        Qon::qxReleaseVorthex();
    }
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
}
