// Shared pieces of the model tests: archives over memory, a private preferences file with the undo log
// switched off, a fixture that gives each test a fresh active model, and the expected text of a message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "foundation/carchive.h"
#include "foundation/messagelog.h"
#include "model/root/korvantamodel.h"

using Bytes = std::vector<BYTE>;

// Runs a writer on a storing archive over a memory file and answers the bytes.
Bytes StoreBytes(const std::function<void(CArchive&)>& write);
// Runs a reader on a loading archive over a copy of the bytes.
void LoadBytes(Bytes bytes, const std::function<void(CArchive&)>& read);
// The bytes of a file under tests/data/model.
Bytes ReadFixture(const char* name);
// The bytes of a file under tests/data/invalid.
Bytes ReadInvalidFixture(const char* name);
// ---- pieces of crafted model files
// The string form of the archive: FF FE FF, a length byte, UTF-16LE characters.
Bytes ArchiveString(const std::u16string& text);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Long(LONG value);
// A fixed identifier: 00112233-4455-6677-8899-aabbccddeeff.
CGuid FixedGuid();
// The 16 bytes of FixedGuid in the stored order: DWORD, WORD, WORD (little-endian), then 8 bytes.
Bytes FixedGuidBytes();
// A file of version 9.2.17 with FixedGuid whose version map lists the model root with a schema past
// the newest.
Bytes NewerModelSchemaFile();

// What an action printed on the standard output, then on the error stream (failed assertions).
std::string CapturedOutput(const std::function<void()>& action);

// The text that AppendToMessageLog gives for a message; the log is left empty.
template <typename... Args> CString MessageText(UINT nID, Args... args)
{
    ClearMessageLog();
    AppendToMessageLog(nID, args...);
    CString text = GetMessageLog();
    ClearMessageLog();
    return text;
}

// Each test runs with a new active model (undo recording on, no operation open), an empty message
// log, entity validity checks switched on, and its own preferences file.
class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CKorvantaModel* m_pModel = nullptr;
    std::filesystem::path m_prefsDir;
    std::filesystem::path m_savedPrefs;
};

// A model test that records no undo: what a test erases is deleted at once (the fixture turns
// recording back on after the test).
class UnrecordedModelTest : public ModelTest
{
protected:
    void SetUp() override;
};
