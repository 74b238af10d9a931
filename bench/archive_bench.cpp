// Archive throughput: a million mixed scalars (999 999, whole rounds of seven kinds) and 100 000 strings
// written and read through a memory file and a disk file, beside memcpy of the same bytes. Target: the
// read from memory within 4x memcpy. Before timing, each benchmark checks its work once: what is read
// back is every value written, what is written is the stream's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/checked.h"
#include "foundation/carchive.h"
#include "foundation/cfile.h"

namespace
{
constexpr int kScalars = 999999;
constexpr int kStrings = 100000;

// Built on the first call and shared from then on. The check that precedes each timed loop makes
// that call, so formatting 100 000 strings never falls inside a measurement.
const std::vector<CString>& Strings()
{
    static std::vector<CString> s_strings = []
    {
        std::vector<CString> strings;
        strings.reserve(kStrings);
        for (int i = 0; i < kStrings; ++i)
        {
            CString text;
            text.Format(u"Layer %d \u00E9dge", i);
            strings.push_back(text);
        }
        return strings;
    }();
    return s_strings;
}

// Seven scalar kinds in turn, then the strings. The scalars go in whole rounds of the seven kinds, so
// the loop adds no branch of its own per scalar (memcpy has none either).
constexpr int kRounds = kScalars / 7;
// 999 999 / 7 is 142 857 with nothing left over. A count that is no multiple of seven would make
// the rounds handle fewer scalars than kScalars says, so it does not compile.
static_assert(kScalars % 7 == 0);

// ReadStream and ReadBackMatches extract the same types in the same order, so a change here must
// be made in both. Round 1 has i = 7 and writes 7, 8, 9, 10, 11, 12 and false, as 13 is odd.
void WriteStream(CArchive& ar)
{
    for (int r = 0; r < kRounds; ++r)
    {
        const int i = r * 7;
        ar << static_cast<BYTE>(i) << static_cast<WORD>(i + 1) << static_cast<LONG>(i + 2)
           << static_cast<DWORD>(i + 3) << static_cast<float>(i + 4) << static_cast<double>(i + 5)
           << ((i + 6) % 2 == 0);
    }
    for (const CString& text : Strings())
        ar << text;
}

// The timed reader: it compares nothing, so that the loop measures extraction alone. The values
// still go to DoNotOptimize, or the compiler could drop work whose result nobody uses.
void ReadStream(CArchive& ar)
{
    BYTE by;
    WORD w;
    LONG l;
    DWORD dw;
    float f;
    double d;
    bool b;
    for (int r = 0; r < kRounds; ++r)
    {
        ar >> by >> w >> l >> dw >> f >> d >> b;
        benchmark::DoNotOptimize(b);
    }
    benchmark::DoNotOptimize(by + w + l + dw + f + d);
    CString text;
    for (int i = 0; i < kStrings; ++i)
        ar >> text;
    benchmark::DoNotOptimize(text);
}

// Reads the stream and answers whether every value is the one written.
bool ReadBackMatches(CArchive& ar)
{
    bool bSame = true;
    for (int r = 0; r < kRounds; ++r)
    {
        // The expected values go through the writer's casts, so narrowing agrees on both sides: i
        // = 259 is stored as BYTE 3 and compared with 3. The largest float, 999 996, is below 2^24
        // and therefore exact.
        const int i = r * 7;
        BYTE by;
        WORD w;
        LONG l;
        DWORD dw;
        float f;
        double d;
        bool b;
        ar >> by >> w >> l >> dw >> f >> d >> b;
        // After a first mismatch the comparisons are skipped but the extraction goes on, and the
        // answer stays false.
        bSame = bSame && by == static_cast<BYTE>(i) && w == static_cast<WORD>(i + 1) &&
                l == static_cast<LONG>(i + 2) && dw == static_cast<DWORD>(i + 3) &&
                f == static_cast<float>(i + 4) && d == static_cast<double>(i + 5) && b == ((i + 6) % 2 == 0);
    }
    CString text;
    for (const CString& expected : Strings())
    {
        ar >> text;
        bSame = bSame && text == expected;
    }
    return bSame;
}

// The reference for the whole program: the written files are compared with it, the read benchmarks
// take their input from it, and its size gives the bytes per iteration in SetBytes.
const std::vector<BYTE>& StreamBytes()
{
    static std::vector<BYTE> s_bytes = []
    {
        CMemFile file(1 << 20);
        {
            CArchive ar(&file, CArchive::store);
            WriteStream(ar);
            // Close hands the archive's buffered rest to the file; the length taken below would
            // otherwise miss the tail.
            ar.Close();
        }
        std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }();
    return s_bytes;
}

// The process id keeps two runs at the same time off each other's file. Both disk benchmarks use
// this one path, and each removes the file when it is done.
std::string DiskPath()
{
    return (std::filesystem::temp_directory_path() / ("kv_archive_bench_" + std::to_string(::getpid())))
        .string();
}

// Bytes per wall-clock second (the benchmarks use real time); the archive runs name memcpy as the
// baseline their ratio is taken against, with the target where there is one.
void SetBytes(benchmark::State& state, const char* label = "vs BM_Memcpy")
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(StreamBytes().size()));
    // Null comes from BM_Memcpy, which is the baseline itself.
    if (label != nullptr)
        state.SetLabel(label);
}

// The bytes of a file from its start.
std::vector<BYTE> FileBytes(CFile& file)
{
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    // Cut to the count really read, so a short read shows up as a difference from StreamBytes. The
    // file's position is moved by this call.
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

bool ReadBackMatches(const std::vector<BYTE>& bytes)
{
    // CMemFile gets a writable pointer while the source is const, hence the copy.
    std::vector<BYTE> copy(bytes);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    return ReadBackMatches(ar);
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<BYTE>& source = StreamBytes();
    std::vector<BYTE> target(source.size());
    std::memcpy(target.data(), source.data(), source.size());
    if (target != source || !ReadBackMatches(source))
    {
        // Returning before the loop leaves a failed check without a timing.
        state.SkipWithError("the copy or the stream is not the one written");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        // Makes the compiler treat the copied memory as observed, so the repeated identical copies
        // are not removed.
        benchmark::ClobberMemory();
    }
    SetBytes(state, nullptr);
}

void BM_ArchiveWriteMemFile(benchmark::State& state)
{
    {
        CMemFile file(1 << 20);
        CArchive ar(&file, CArchive::store);
        WriteStream(ar);
        ar.Close();
        // Compared only after Close, when all bytes have reached the file.
        if (FileBytes(file) != StreamBytes())
        {
            state.SkipWithError("the written bytes are not the stream's");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        // A new file and archive for each iteration: their construction, the growth of the memory
        // and their destruction are part of the measured time.
        CMemFile file(1 << 20);
        CArchive ar(&file, CArchive::store);
        WriteStream(ar);
        ar.Close();
        benchmark::DoNotOptimize(file.m_lpBuffer);
    }
    SetBytes(state);
}

void BM_ArchiveReadMemFile(benchmark::State& state)
{
    // Must outlive the files made over it below, in the check and in each iteration.
    std::vector<BYTE> bytes = StreamBytes();
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        if (!ReadBackMatches(ar))
        {
            state.SkipWithError("the values read back are not the ones written");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        // Declared after the file, so it is destroyed before the file it refers to.
        CArchive ar(&file, CArchive::load);
        ReadStream(ar);
    }
    SetBytes(state, "vs BM_Memcpy <= 4");
}

void BM_ArchiveWriteDiskFile(benchmark::State& state)
{
    CString path(DiskPath().c_str());
    {
        CFile file;
        // Opened for reading too, since FileBytes reads the result back through the same file.
        file.Open(path, CFile::modeCreate | CFile::modeReadWrite);
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        WriteStream(ar);
        // With bNoFlushOnDelete the destructor does not write out the buffer, so this Close must
        // come, and before the file is closed.
        ar.Close();
        const bool bSame = FileBytes(file) == StreamBytes();
        file.Close();
        if (!bSame)
        {
            std::filesystem::remove(DiskPath());
            state.SkipWithError("the written file is not the stream's bytes");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CFile file;
        // modeCreate empties the file left by the previous iteration, so every pass writes from
        // length 0. Opening and closing are timed as well.
        file.Open(path, CFile::modeCreate | CFile::modeReadWrite);
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        WriteStream(ar);
        ar.Close();
        file.Close();
    }
    std::filesystem::remove(DiskPath());
    SetBytes(state);
}

void BM_ArchiveReadDiskFile(benchmark::State& state)
{
    std::string path = DiskPath();
    {
        CFile file;
        // Writes its own input from StreamBytes, because the disk write benchmark removes its file
        // and may not have run at all under a filter.
        file.Open(CString(path.c_str()), CFile::modeCreate | CFile::modeWrite);
        file.Write(StreamBytes().data(), static_cast<UINT>(StreamBytes().size()));
        file.Close();
    }
    {
        CFile file;
        file.Open(CString(path.c_str()), CFile::modeRead);
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        // Kept in a variable so that archive and file are closed before a failure removes the
        // file.
        const bool bSame = ReadBackMatches(ar);
        ar.Close();
        file.Close();
        if (!bSame)
        {
            std::filesystem::remove(path);
            state.SkipWithError("the values read back are not the ones written");
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        CFile file;
        file.Open(CString(path.c_str()), CFile::modeRead);
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        ReadStream(ar);
        ar.Close();
        file.Close();
    }
    std::filesystem::remove(path);
    SetBytes(state);
}
} // namespace

// Wall-clock time counts the waits for the disk, which CPU time would leave out. Registered first,
// memcpy is reported ahead of the runs whose labels refer to it.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveWriteMemFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadMemFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveWriteDiskFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadDiskFile)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
