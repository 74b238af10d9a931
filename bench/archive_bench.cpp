// Archive throughput: a million mixed scalars (999 999, whole rounds of seven kinds) and 100 000 strings
// written and read through a memory file and a disk file, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"

namespace
{
constexpr int kScalars = 999999;
constexpr int kStrings = 100000;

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
static_assert(kScalars % 7 == 0);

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

const std::vector<BYTE>& StreamBytes()
{
    static std::vector<BYTE> s_bytes = []
    {
        CMemFile file(1 << 20);
        {
            CArchive ar(&file, CArchive::store);
            WriteStream(ar);
            ar.Close();
        }
        std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }();
    return s_bytes;
}

std::string DiskPath()
{
    return (std::filesystem::temp_directory_path() / ("kv_archive_bench_" + std::to_string(::getpid())))
        .string();
}

// Bytes per wall-clock second (the benchmarks use real time); the archive runs name memcpy as the
// baseline their ratio is taken against.
void SetBytes(benchmark::State& state, bool archive = true)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(StreamBytes().size()));
    if (archive)
        state.SetLabel("vs BM_Memcpy");
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<BYTE>& source = StreamBytes();
    std::vector<BYTE> target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, false);
}

void BM_ArchiveWriteMemFile(benchmark::State& state)
{
    for (auto _ : state)
    {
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
    std::vector<BYTE> bytes = StreamBytes();
    for (auto _ : state)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        ReadStream(ar);
    }
    SetBytes(state);
}

void BM_ArchiveWriteDiskFile(benchmark::State& state)
{
    CString path(DiskPath().c_str());
    for (auto _ : state)
    {
        CFile file;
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
        file.Open(CString(path.c_str()), CFile::modeCreate | CFile::modeWrite);
        file.Write(StreamBytes().data(), static_cast<UINT>(StreamBytes().size()));
        file.Close();
    }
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

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveWriteMemFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadMemFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveWriteDiskFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveReadDiskFile)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
