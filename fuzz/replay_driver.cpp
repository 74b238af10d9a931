// The entry of a fuzz target built by the normal compiler as a replay program: it runs the target once
// on every file named and on every file under every folder named (in name order), as libFuzzer does
// with a corpus, and says how many inputs it ran. An input that breaks the target ends the program
// through the target's own abort or the sanitizers, so each seed and each kept crash input stays a
// regression test, and a target that no longer links fails the build. It sets KV_FUZZ_REPLAY for the
// target.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional, as for libFuzzer: one driver object serves every target.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{

// Every regular file of the path: itself, or what lies under the folder, sorted.
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path, std::error_code& ec)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    if (fs::is_regular_file(path, ec))
    {
        inputs.push_back(path);
        return inputs;
    }
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            inputs.push_back(it->path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    // A target may do less of its start-up work when it is replayed rather than fuzzed.
    ::setenv("KV_FUZZ_REPLAY", "1", 1);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s file-or-folder...\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code ec;
        const std::vector<std::filesystem::path> inputs = InputsOf(argv[i], ec);
        if (ec)
        {
            std::fprintf(stderr, "%s: %s\n", argv[i], ec.message().c_str());
            return 2;
        }
        for (const std::filesystem::path& input : inputs)
        {
            std::ifstream in(input, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
            if (!in.eof() && in.fail())
            {
                std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
                return 2;
            }
            // As libFuzzer does: a buffer of its own, never null, also for an empty input.
            std::vector<uint8_t> data(bytes.begin(), bytes.end());
            data.reserve(1);
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++count;
        }
    }
    std::printf("%zu inputs replayed\n", count);
    return count == 0 ? 1 : 0;
}
