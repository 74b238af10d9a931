// Model records read from outside bytes, as the model-record fuzz target reads them, so that every input
// it ever found at fault can be replayed by a test.
// Input: the first byte picks a class of the record-class table (a value past its end picks none), the
// second the file version whose version map is current (3000 to 7000, by the byte modulo 5); the rest is
// the archive. A picked class gets its class record in front of the rest, so the rest starts with a
// record of that class, read as the first entity. Then come a count and one ReadObject per entity, as a
// component's element list holds them. The drawing elements read anywhere in the stream that no
// component holds yet are handed to a component, which is erased; then what nothing else owns is erased.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class CArchive;
struct CRuntimeClass;

namespace kvtest
{

// One line of the record table: a class read as an object, or a value that records embed (read
// through its own function, with no class record in front).
struct RecordClass
{
    RecordClass(const CRuntimeClass* pClass) : m_pClass(pClass) {}
    RecordClass(void (*pReadValue)(CArchive&)) : m_pReadValue(pReadValue) {}

    const CRuntimeClass* m_pClass = nullptr;
    void (*m_pReadValue)(CArchive&) = nullptr;
};

// Every model class that can be read from an archive, in table order.
const std::vector<RecordClass>& RecordClasses();

struct RecordReading
{
    int m_entities = 0;      // the entities the archive read that were alive when reading ended
    bool m_bRefused = false; // the read ended with an exception
    int m_cause = -1;        // the cause of an archive exception, else -1
};

// Reads one input (see above) under an active model of the readings' own, erases everything and answers
// what happened.
RecordReading ReadRecordInput(const uint8_t* data, size_t size);
RecordReading ReadRecordInput(const std::vector<uint8_t>& bytes);

// The input that picks a class and a file version for a record.
std::vector<uint8_t> RecordInput(const CRuntimeClass* pClass, int fileVersion,
                                 const std::vector<uint8_t>& record);

#ifdef KV_TEST_DATA
// The bytes of a file under tests/data/invalid.
inline std::vector<uint8_t> ReadInvalidInput(const std::string& name)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/invalid/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

} // namespace kvtest
