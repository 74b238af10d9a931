// A bundle's information list: what the loader takes from it, and every list it refuses.
#include "app/plugins/plugininfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<PluginInfo> Read(const std::string& bytes)
{
    return ReadPluginInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(PluginInfoTest, TakesTheTwoNamesAmongOtherEntries)
{
    const std::optional<PluginInfo> info = Read(ReadFile(KV_TEST_DATA "/app/plugininfo_exporter.plist"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->executable, "libexporter.so");
    EXPECT_EQ(info->principalClass, "Exporter_2D");
}

TEST(PluginInfoTest, RefusesBadLists)
{
    // The existence check matters because a missing file would read as empty, and an empty list is
    // refused as well: a misspelt name would pass unnoticed.
    for (const char* name :
         {"missing_class", "missing_executable", "executable_array", "class_integer", "executable_parent",
          "executable_path", "executable_absolute", "executable_empty", "class_not_identifier",
          "class_leading_digit", "duplicate_executable", "key_without_value", "value_without_key",
          "root_array", "truncated", "no_plist", "external_entity"})
    {
        const std::string path = std::string(KV_TEST_DATA "/invalid/plugininfo_") + name + ".plist";
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_FALSE(Read(ReadFile(path)).has_value()) << name;
    }
    // No bytes at all, once with a null pointer and once with a valid one.
    EXPECT_FALSE(ReadPluginInfo(nullptr, 0).has_value());
    EXPECT_FALSE(Read("").has_value());
}

TEST(PluginInfoTest, RefusesListsLargerThanAnyPluginsOwn)
{
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             "<key>Executable</key><string>lib.so</string>"
                             "<key>PrincipalClass</key><string>Exporter</string><key>Padding</key><string>";
    const std::string tail = "</string></dict></plist>";
    // The padding brings the list to exactly kMaxPluginInfoSize bytes, which is still accepted.
    // The extra x goes inside the Padding string, so the list stays well formed and its size, now
    // one byte over, is the sole reason to refuse it.
    std::string bytes = head + std::string(kMaxPluginInfoSize - head.size() - tail.size(), 'x') + tail;
    EXPECT_TRUE(Read(bytes).has_value());
    bytes.insert(head.size(), "x");
    EXPECT_FALSE(Read(bytes).has_value());
}

} // namespace
