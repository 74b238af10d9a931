#pragma once

#include <string>
#include <vector>

#include "engine/core/qxQXBFile.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

// One field of every stored kind beside qxTestNode's: wider and narrower scalars, a string
// array, an array of counted references, a raw pointer, a block of shorts and a field that
// files never hold.
class qxSceneSample : public qxNamedObject
{
    QX_DECLARE_CLASS(qxSceneSample)
public:
    qxSceneSample() {}
    static void dazRegisterInitialize();
    static qxMetaField* k_whole;
    static qxMetaField* k_wide;
    static qxMetaField* k_narrow;
    static qxMetaField* k_flag;
    static qxMetaField* k_letter;
    static qxMetaField* k_texts;
    static qxMetaField* k_peers;
    static qxMetaField* k_raw;
    static qxMetaField* k_shorts;
    static qxMetaField* k_scratch;

    int _whole;
    double _wide;
    short _narrow;
    bool _flag;
    char _letter;
    qxStringRef _texts[2];
    qxObject* _peers[2];
    void* _raw;
    qxMemory* _shorts;
    int _scratch;
};

// Two ints: the small class of the hand-assembled files.
class qxSceneTiny : public qxObject
{
    QX_DECLARE_CLASS(qxSceneTiny)
public:
    qxSceneTiny() {}
    static void dazRegisterInitialize();
    static qxMetaField* k_a;
    static qxMetaField* k_b;
    int _a;
    int _b;
};

// A fresh engine with the sample classes registered and a folder for files.
class qxSceneTest : public qxEngineTest
{
public:
    // The texts of the reports made during the test.
    static std::vector<std::string>& reports();

protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const char* name) const { return _folder + "/" + name; }
    static std::vector<unsigned char> readBytes(const std::string& file);
    static void writeBytes(const std::string& file, const std::vector<unsigned char>& bytes);
    // Reads a file into a fresh scene file object; answers readFile's result.
    int readInto(qxSmartPointer<qxQXBFile>& into, const std::string& file);

    std::string _folder;
};

} // namespace Qon::Core
