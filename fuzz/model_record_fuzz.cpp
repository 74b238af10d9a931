// Fuzz target of the model records read from an archive: any bytes must give entities or a CException,
// and whatever was read must come apart again through the model's own erasing, never with a crash,
// undefined behaviour or a leak. The input's form is that of the tests' record reader: a byte picking
// the class of the first record, a byte picking the file version, then the archive. The classes it
// picks from are the table in RecordClasses() (tests/support/record_helpers.cpp), one line per class: a
// class that becomes readable from an archive gets its line at the end there, its fixtures a seed line in
// scripts/fuzz.
#include <cstddef>
#include <cstdint>

#include "model/root/modelclasses.h"
#include "tests/support/record_helpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxInput = 64 * 1024;
    if (size > kMaxInput)
        return 0;
    kvtest::ReadRecordInput(data, size);
    return 0;
}
