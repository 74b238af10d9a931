// Libraries loaded while the program runs: everything bound at once, and only the library's own
// symbols handed out.
#include "platform/base/sharedlibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST(SharedLibraryTest, InstalledLibrariesAreFoundByTheirNameOnly)
{
    // The system's zlib: found along the library path, its own functions handed out.
    const auto zlib = platform::SharedLibrary::openInstalled("libz.so.1");
    ASSERT_NE(zlib, nullptr);
    EXPECT_NE(zlib->symbol("zlibVersion"), nullptr);
    EXPECT_EQ(zlib->symbol("malloc"), nullptr);
    // One of the program's own, beside its other libraries: found along the program's run path, also
    // when a sanitizer's wrapper around the loader is the one that asks.
    const auto own = platform::SharedLibrary::openInstalled("libkv_platform_glu.so");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->path(), "libkv_platform_glu.so");
    struct Case
    {
        std::string name;
        std::string said;
    };
    for (const Case& c : {Case{"libkv_no_such_library.so.7", "libkv_no_such_library.so.7"},
                          Case{"", "not the name of an installed library"},
                          Case{"./libz.so.1", "not the name of an installed library"},
                          Case{(std::filesystem::path(KV_TEST_PLUGINS) / "libkv_test_plugin.so").string(),
                               "not the name of an installed library"}})
    {
        std::string reason;
        EXPECT_EQ(platform::SharedLibrary::openInstalled(c.name, &reason), nullptr) << c.name;
        EXPECT_NE(reason.find(c.said), std::string::npos) << c.name << ": " << reason;
    }
}

} // namespace
