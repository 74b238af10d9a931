// Archive throughput: one million mixed scalars and 100 000 strings written and read through a memory
// file and a disk file, beside memcpy of the same bytes.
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
constexpr int kScalars = 1000000;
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

// Seven scalar kinds in turn, then the strings.
void WriteStream(CArchive& ar)
{
    for (int i = 0; i < kScalars; ++i)
    {
        switch (i % 7)
        {
        case 0:
            ar << static_cast<BYTE>(i);
            break;
        case 1:
            ar << static_cast<WORD>(i);
            break;
        case 2:
            ar << static_cast<LONG>(i);
            break;
        case 3:
            ar << static_cast<DWORD>(i);
            break;
        case 4:
            ar << static_cast<float>(i);
            break;
        case 5:
            ar << static_cast<double>(i);
            break;
        default:
            ar << (i % 2 == 0);
            break;
        }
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
    for (int i = 0; i < kScalars; ++i)
    {
        switch (i % 7)
        {
        case 0:
            ar >> by;
            break;
        case 1:
            ar >> w;
            break;
        case 2:
            ar >> l;
            break;
        case 3:
            ar >> dw;
            break;
        case 4:
            ar >> f;
            break;
        case 5:
            ar >> d;
            break;
        default:
            ar >> b;
            break;
        }
    }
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
