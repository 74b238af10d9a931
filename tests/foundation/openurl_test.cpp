/*
 * Tests opening addresses and files without starting a program. The fixture replaces the desktop
 * launcher with one that records program and arguments as one line in m_calls, and creates real
 * files, because missing ones are refused. Most checks compare both the returned flag and the
 * recorded lines, so a refusal has to leave no call behind. The last test puts a host in front of
 * the launcher and checks that the launcher stays unused until the host is gone.
 */
#include "foundation/openurl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/application/workspace.h"
#include "tests/support/foundationhost_helpers.h"

namespace fs = std::filesystem;

namespace
{

// Records what the desktop would have been asked to start, and starts nothing.
class OpenURLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setLauncher hands back the launcher it replaces. TearDown has to reinstall it, because
        // the lambda captures this fixture.
        m_previous = platform::Workspace::setLauncher(
            [this](const std::string& program, const std::vector<std::string>& arguments)
            {
                std::string call = program;
                for (const std::string& argument : arguments)
                    call += " " + argument;
                m_calls.push_back(call);
                // Success is reported for each launch, so a FALSE seen by a test without a host
                // was decided before the launcher.
                return true;
            });
        // The space in the folder name makes the paths of all files here need escaping; the
        // process id keeps parallel runs apart.
        m_folder = fs::temp_directory_path() / ("kv_openurl " + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        platform::Workspace::setLauncher(m_previous);
        fs::remove_all(m_folder);
    }
    fs::path MakeFile(const std::string& name)
    {
        const fs::path file = m_folder / name;
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // its path is returned.
        std::ofstream(file) << "x";
        return file;
    }

    std::vector<std::string> m_calls;
    fs::path m_folder;

private:
    platform::Workspace::Launcher m_previous;
};

} // namespace

TEST_F(OpenURLTest, WebAddressesAreEscapedAndFilePathsBecomeFileURLs)
{
    struct Case
    {
        std::string text;
        bool bFilePath;
        bool bOpened;
        // Empty means that nothing may be launched.
        std::string call;
    };
    // In a URL a plain # would begin a fragment, so the name must arrive with %23, and with %20
    // for its space.
    const fs::path model = MakeFile("Box #1.kvr");
    // Only the folder part uses the escaping function; the file name is spelled out in the table,
    // so its escaping is checked independently.
    const std::string folderURL = "file://" + platform::addingPercentEscapes(m_folder.string());
    const Case cases[] = {
        {"https://example.com/a b?q=1&r=caf\xc3\xa9", false, true,
         "xdg-open https://example.com/a%20b?q=1&r=caf%C3%A9"},
        // An escape in the text is escaped again, as the Mac does.
        {"https://example.com/a%20b", false, true, "xdg-open https://example.com/a%2520b"},
        {"mailto:someone@example.com", false, true, "xdg-open mailto:someone@example.com"},
        {model.string(), true, true, "xdg-open " + folderURL + "/Box%20%231.kvr"},
        // Only web, mail and local file addresses are opened.
        {"javascript:alert(1)", false, false, ""},
        {"ftp://example.com/", false, false, ""},
        {(m_folder / "missing.kvr").string(), true, false, ""},
        {"", false, false, ""},
        {"", true, false, ""},
    };
    for (const Case& c : cases)
    {
        m_calls.clear();
        EXPECT_EQ(OpenURL(ustring(c.text), c.bFilePath ? TRUE : FALSE), c.bOpened ? TRUE : FALSE) << c.text;
        EXPECT_EQ(m_calls, c.call.empty() ? std::vector<std::string>() : std::vector<std::string>{c.call})
            << c.text;
    }
    m_calls.clear();
    EXPECT_TRUE(OpenURLString(CString(u"http://example.com/x y")));
    EXPECT_EQ(m_calls, std::vector<std::string>{"xdg-open http://example.com/x%20y"});
}

TEST_F(OpenURLTest, FilesOpenWithTheNamedOrTheDefaultApplication)
{
    const fs::path image = MakeFile("texture.png");
    const std::string imageURL = "file://" + platform::addingPercentEscapes(image.string());
    // A named application gets the plain path as its argument. With an empty name the file goes to
    // xdg-open as an escaped file URL.
    EXPECT_TRUE(OpenFileWithApplication(ustring(image.string()), ustring("/usr/bin/gimp")));
    EXPECT_TRUE(OpenFileWithApplication(ustring(image.string()), ustring()));
    EXPECT_FALSE(
        OpenFileWithApplication(ustring((m_folder / "gone.png").string()), ustring("/usr/bin/gimp")));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"/usr/bin/gimp " + image.string(), "xdg-open " + imageURL}));
}

TEST_F(OpenURLTest, SeveralFilesOpenEachWithItsDefaultApplication)
{
    // The third file is not created, so it can serve as the one that fails.
    const ustring files[] = {ustring(MakeFile("a.pdf").string()), ustring(MakeFile("b.txt").string()),
                             ustring((m_folder / "missing.txt").string())};
    // A count of zero or a null array gives FALSE and launches nothing.
    EXPECT_FALSE(OpenFilesWithDefaultApplications(files, 0));
    EXPECT_FALSE(OpenFilesWithDefaultApplications(nullptr, 2));
    EXPECT_TRUE(m_calls.empty());

    // With a count of 2 the missing third file isn't looked at, so the result is TRUE.
    EXPECT_TRUE(OpenFilesWithDefaultApplications(files, 2));
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_NE(m_calls[0].find("/a.pdf"), std::string::npos);
    EXPECT_NE(m_calls[1].find("/b.txt"), std::string::npos);

    // One the desktop cannot take makes the answer FALSE; the others are still opened.
    m_calls.clear();
    EXPECT_FALSE(OpenFilesWithDefaultApplications(files, 3));
    EXPECT_EQ(m_calls.size(), 2u);
}

TEST_F(OpenURLTest, AHostInPlaceTakesTheEscapedURLInsteadOfTheDesktop)
{
    std::vector<std::string> opened;
    {
        // The host applies until the closing brace. Its callback receives the URL already escaped.
        kvtest::FoundationHostScope host({},
                                         [&](const std::string& url)
                                         {
                                             opened.push_back(url);
                                             // The callback's result becomes the caller's result.
                                             // A refusal gives FALSE and does not fall back to the
                                             // desktop, as the empty m_calls shows.
                                             return url.find("refuse") == std::string::npos;
                                         });
        EXPECT_TRUE(OpenURL(ustring("https://k.test/a b"), FALSE));
        EXPECT_FALSE(OpenURLString(CString(u"https://k.test/refuse")));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://k.test/a%20b", "https://k.test/refuse"}));
    EXPECT_TRUE(m_calls.empty());

    // Restored: the desktop's opener again.
    EXPECT_TRUE(OpenURL(ustring("https://k.test/"), FALSE));
    EXPECT_EQ(m_calls.size(), 1u);
}
