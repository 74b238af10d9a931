/*
 * Registers two sample classes with known fields and defaults and provides the fixture for tests
 * that work with scene files. SetUp starts the engine, redirects reports into a list, registers
 * the classes and makes a temporary folder; TearDown undoes this. The remaining helpers move whole
 * files between disk and memory.
 */
#include "tests/engine/core/qxSceneTest_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/qxReportHandler.h"

namespace Qon::Core
{

// Null at first; tests use these pointers after SetUp has registered the classes.
qxMetaField* qxSceneSample::k_whole = nullptr;
qxMetaField* qxSceneSample::k_wide = nullptr;
qxMetaField* qxSceneSample::k_narrow = nullptr;
qxMetaField* qxSceneSample::k_flag = nullptr;
qxMetaField* qxSceneSample::k_letter = nullptr;
qxMetaField* qxSceneSample::k_texts = nullptr;
qxMetaField* qxSceneSample::k_peers = nullptr;
qxMetaField* qxSceneSample::k_raw = nullptr;
qxMetaField* qxSceneSample::k_shorts = nullptr;
qxMetaField* qxSceneSample::k_scratch = nullptr;
qxMetaField* qxSceneTiny::k_a = nullptr;
qxMetaField* qxSceneTiny::k_b = nullptr;

QX_IMPLEMENT_CLASS(qxSceneSample, qxNamedObject, &qxSceneSample::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxSceneTiny, qxObject, &qxSceneTiny::dazRegisterInitialize, nullptr, nullptr)

void qxSceneSample::dazRegisterInitialize()
{
    // The order matters: the numbers passed to as() and field() below are positions in this array.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSceneSample, _whole, qxIntMetaField),
        QX_FIELD(qxSceneSample, _wide, qxDoubleMetaField),
        QX_FIELD(qxSceneSample, _narrow, qxShortMetaField),
        QX_FIELD(qxSceneSample, _flag, qxBoolMetaField),
        QX_FIELD(qxSceneSample, _letter, qxCharMetaField),
        QX_FIELD(qxSceneSample, _texts, qxStringArrayMetaField),
        QX_FIELD(qxSceneSample, _peers, qxObjectRefArrayMetaField),
        QX_FIELD(qxSceneSample, _raw, qxRawRefMetaField),
        QX_FIELD(qxSceneSample, _shorts, qxMemoryRefMetaField),
        QX_FIELD(qxSceneSample, _scratch, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(-3);
    // _num has to match the length of the member array, _texts[2] here and _peers[2] below.
    declared.as<qxStringArrayMetaField>(5)->_num = 2;
    qxObjectRefArrayMetaField* peers = declared.as<qxObjectRefArrayMetaField>(6);
    peers->_num = 2;
    peers->_refCounted = true;
    peers->_destruct = true;
    qxMemoryRefMetaField* shorts = declared.as<qxMemoryRefMetaField>(8);
    // The element type is read from the generic short field at this moment, so that field must
    // already exist.
    shorts->_memType = qxShortMetaField::_MetaField;
    shorts->_destruct = true;
    declared.as<qxIntMetaField>(9)->setDefault(99);
    // Not stored in files, so a changed _scratch does not travel with the object.
    declared.field(9)->_persistent = false;
    declared.complete();
}

void qxSceneTiny::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSceneTiny, _a, qxIntMetaField),
        QX_FIELD(qxSceneTiny, _b, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(1)->setDefault(42);
    declared.complete();
}

std::vector<std::string>& qxSceneTest::reports()
{
    // One list serves all tests, which is why SetUp empties it.
    static std::vector<std::string> texts;
    return texts;
}

static qxReportHandler::HandlerFunction gSavedHandler = nullptr;

// The handler is a plain function pointer and cannot carry a fixture, so the texts go to the
// static list. A null text is kept as an empty one.
static int recordReport(qxReportHandler::ReportType, const char* text)
{
    qxSceneTest::reports().push_back(text ? text : "");
    return qxReportHandler::kContinue;
}

void qxSceneTest::SetUp()
{
    qxEngineTest::SetUp();
    reports().clear();
    gSavedHandler = qxReportHandler::_Handler;
    qxReportHandler::_Handler = &recordReport;
    qxTestNode::dazRegister();
    qxSceneSample::dazRegister();
    qxSceneTiny::dazRegister();
    qxQXBFile::dazRegister();
    // mkdtemp replaces the six X in place, so it needs a writable string. Each test gets a folder
    // of its own.
    std::string pattern = ::testing::TempDir() + "kv_qxb_XXXXXX";
    _folder = mkdtemp(pattern.data());
}

void qxSceneTest::TearDown()
{
    std::filesystem::remove_all(_folder);
    // Restored before the engine is torn down, so reports made during that go to the earlier
    // handler.
    qxReportHandler::_Handler = gSavedHandler;
    qxEngineTest::TearDown();
}

std::vector<unsigned char> qxSceneTest::readBytes(const std::string& file)
{
    // Binary mode keeps every byte as it is. A file that cannot be opened gives an empty vector.
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void qxSceneTest::writeBytes(const std::string& file, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

int qxSceneTest::readInto(qxSmartPointer<qxQXBFile>& into, const std::string& file)
{
    // A new object for each read, so nothing from an earlier file remains in it.
    into.adopt(qxQXBFile::_instantiateFromPool(nullptr));
    return into->readFile(file.c_str());
}

} // namespace Qon::Core
