// The program's main command: each file's status line and counts, clear messages for bad files, the
// exit code, and the default template when no file is given.
#include "app/shell/modelrunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/profile.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"

namespace
{

class ModelRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("kv_runner_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::create_directories(m_dir);
        m_saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        WriteProfileBool(u"Undo", u"Logging", FALSE);
        m_bSuspended = CKorvantaModel::s_bSuspendValidityChecks;
    }
    void TearDown() override
    {
        CKorvantaModel::s_bSuspendValidityChecks = m_bSuspended;
        platform::UserDefaults::standard().setFile(m_saved);
        std::filesystem::remove_all(m_dir);
    }

    // A model of one construction point written to the file.
    std::string WriteModel(const char* name)
    {
        const std::string path = (m_dir / name).string();
        auto* pModel = new CKorvantaModel;
        {
            CUndoSuspend suspend(true);
            pModel->GetRootComponent()->AddEntity(
                new CConstructionPoint(tavrel::geometry::CPoint3d(1, 2, 3)));
        }
        EXPECT_TRUE(pModel->SaveFile(ustring(path).c_str()));
        pModel->Release();
        return path;
    }
    std::string WriteBytes(const char* name, const std::string& bytes)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_saved;
    bool m_bSuspended = true;
};

} // namespace

TEST_F(ModelRunnerTest, GoodTruncatedAndTextFiles)
{
    const std::string good = WriteModel("good.kvr");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = WriteBytes("truncated.kvr", bytes.substr(0, bytes.size() / 2));
    const std::string text = WriteBytes("text.kvr", "a text file\n");
    const std::string missing = (m_dir / "missing.kvr").string();
    struct Case
    {
        std::string path;
        int code;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {good, 0,
         good + ": status 0, file version 7.1.6978\nfaces 0, edges 0, components 0, materials 0, scenes 0\n",
         ""},
        {truncated, 1, "", truncated + ": the file could not be read: it is damaged or incomplete\n"},
        {text, 1, "", text + ": not a Korvanta model file\n"},
        {missing, 1, "", missing + ": no such file\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunModelFiles({c.path}, "", out, err), c.code);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
    // One bad file among good ones fails the run, and every file is reported.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunModelFiles({good, text, good}, "", out, err), 1);
    const std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4);
}

TEST_F(ModelRunnerTest, WithoutFilesTheTemplateIsLoaded)
{
    const std::string path = WriteModel("template.kvr");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunModelFiles({}, path, out, err), 0);
    EXPECT_EQ(
        out.str(),
        path + ": status 0, file version 7.1.6978\nfaces 0, edges 0, components 0, materials 0, scenes 0\n");
    EXPECT_EQ(RunModelFiles({}, (m_dir / "none.kvr").string(), out, err), 1);
    EXPECT_NE(err.str().find("the default template could not be read"), std::string::npos);
}
