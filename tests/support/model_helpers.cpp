/*
 * Turns archive writers and readers into plain byte vectors, assembles model file contents by
 * hand, and gives each model test clean global state. ModelTest::SetUp resets the process-wide
 * switches before it makes the model, and TearDown takes the model down before it puts them back
 * and removes the preferences folder.
 */
#include "tests/support/model_helpers.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

#include "foundation/cfile.h"
#include "foundation/profile.h"
#include "model/entity/entity.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/defaults.h"
#include "tests/support/archivetesting.h"

Bytes StoreBytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file(1024);
    {
        // The inner block ends the archive before the file is measured: the archive buffers, and
        // its last bytes reach the file only with Close.
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void LoadBytes(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

Bytes ReadFixture(const char* name)
{
    // A file that cannot be opened gives an empty vector, not an error, so a wrong name shows up
    // only in what the test does with the bytes.
    std::ifstream in(std::filesystem::path(KV_TEST_DATA) / "model" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadInvalidFixture(const char* name)
{
    std::ifstream in(std::filesystem::path(KV_TEST_DATA) / "invalid" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ArchiveString(const std::u16string& text)
{
    // The length has a single byte and counts UTF-16 units, so the text must stay shorter than
    // 255. "A" becomes FF FE FF 01 41 00.
    Bytes bytes{0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())};
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Long(LONG value)
{
    return kvtest::LittleEndian(value);
}

CGuid FixedGuid()
{
    CGuid guid;
    guid.Parse(CString(u"00112233-4455-6677-8899-aabbccddeeff"));
    return guid;
}

Bytes FixedGuidBytes()
{
    // Written out by hand to match the text in FixedGuid; change both together.
    return {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
}

Bytes NewerModelSchemaFile()
{
    // The raw bytes introduce a new class in the archive: the tag FF FF, schema 0, then the name
    // length 0x0B for the 11 letters of CVersionMap. The 99 after CKorvantaModel is the schema
    // that is too new.
    return Cat({ArchiveString(u"Korvanta Model"),
                ArchiveString(u"{9.2.17}"),
                FixedGuidBytes(),
                ArchiveString(u""),
                Long(0),
                {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00, 'C', 'V', 'e', 'r', 's', 'i', 'o', 'n', 'M', 'a', 'p'},
                ArchiveString(u"CKorvantaModel"),
                Long(99),
                ArchiveString(u"End-Of-Version-Map"),
                Long(0),
                Long(2),
                Long(1200)});
}

std::string CapturedOutput(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    // The error stream is collected first but appended last. Both captures have to be fetched,
    // since that is what ends them.
    const std::string errors = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + errors;
}

void ModelTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs that run side by side out of each other's folders.
    m_prefsDir = std::filesystem::temp_directory_path() /
                 ("kv_model_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::create_directories(m_prefsDir);
    // The old file is remembered before the switch, and the profile value is written after it, so
    // that it lands in the test's own preferences.
    m_savedPrefs = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(m_prefsDir / "defaults.conf");
    WriteProfileBool(u"Undo", u"Logging", FALSE);

    g_bUndoRecording = true;
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    CVersionMap::SetCurrentMap(nullptr);
    CKorvantaModel::s_bSuspendValidityChecks = false;
    m_pModel = new CKorvantaModel;
    CKorvantaModel::SetActiveModel(m_pModel);
    ClearMessageLog();
}

void UnrecordedModelTest::SetUp()
{
    ModelTest::SetUp();
    // This has to follow the base SetUp, which turns recording on; the model itself is thus still
    // made with recording on.
    g_bUndoRecording = false;
}

void ModelTest::TearDown()
{
    // The active model is cleared first, so that it never points at a deleted model.
    CKorvantaModel::SetActiveModel(nullptr);
    delete m_pModel;
    CVersionMap::SetCurrentMap(nullptr);
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    // Validity checks are left suspended whatever their state was before the test, unlike the
    // preferences file, which goes back to the saved one.
    CKorvantaModel::s_bSuspendValidityChecks = true;
    g_bUndoRecording = true;
    ClearMessageLog();
    platform::UserDefaults::standard().setFile(m_savedPrefs);
    std::filesystem::remove_all(m_prefsDir);
}
