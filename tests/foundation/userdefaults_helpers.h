// A test fixture that points the user defaults at a file of its own for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

class PrivateDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The text stored under key, as the file holds it after a reload.
    static std::optional<std::string> Stored(const std::string& key);
    static size_t StoredCount();

    std::filesystem::path m_dir;
    std::filesystem::path m_saved;
};
