// Libraries loaded while the program runs: everything bound at once, and only the library's own
// symbols handed out.
#include "platform/base/sharedlibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

const std::filesystem::path kLibrary = std::filesystem::path(KV_TEST_PLUGINS) / "libkv_test_plugin.so";

TEST(SharedLibraryTest, HandsOutOnlyItsOwnSymbols)
{
    ASSERT_TRUE(std::filesystem::exists(kLibrary)) << "build the kv_test_plugin target";
    const auto library = platform::SharedLibrary::open(kLibrary);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->symbol("ExporterA"), nullptr);
    EXPECT_EQ(library->symbol("Missing"), nullptr);
    EXPECT_EQ(library->symbol(""), nullptr);
    // Found through its dependencies, but not the library's own.
    EXPECT_EQ(library->symbol("abort"), nullptr);
    EXPECT_EQ(library->symbol("malloc"), nullptr);
}

TEST(SharedLibraryTest, SaysWhyALibraryDoesNotLoad)
{
    std::string reason;
    EXPECT_EQ(platform::SharedLibrary::open(std::filesystem::path(KV_TEST_PLUGINS) / "missing.so", &reason),
              nullptr);
    EXPECT_NE(reason.find("missing.so"), std::string::npos) << reason;
    // Every symbol is bound as the library loads, so one that nothing defines stops it then.
    reason.clear();
    EXPECT_EQ(platform::SharedLibrary::open(
                  std::filesystem::path(KV_TEST_PLUGINS) / "libkv_test_plugin_unresolved.so", &reason),
              nullptr);
    EXPECT_NE(reason.find("KvTestNowhere"), std::string::npos) << reason;
    // A bare name is a file of the current folder, not one found along the library path.
    EXPECT_EQ(platform::SharedLibrary::open("libc.so.6"), nullptr);
}

} // namespace
