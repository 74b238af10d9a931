#include "tests/foundation/userdefaults_helpers.h"

#include <fstream>
#include <unistd.h>

#include "platform/base/defaults.h"

void PrivateDefaultsTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            ("kv_prefs_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::create_directories(m_dir);
    m_saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
}

void PrivateDefaultsTest::TearDown()
{
    platform::UserDefaults::standard().setFile(m_saved);
    std::filesystem::remove_all(m_dir);
}

std::optional<std::string> PrivateDefaultsTest::Stored(const std::string& key)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setFile(defaults.file());
    return defaults.stringForKey(key);
}

size_t PrivateDefaultsTest::StoredCount()
{
    std::ifstream in(platform::UserDefaults::standard().file());
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}
