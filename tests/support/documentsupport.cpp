/*
 * SetUp moves the preferences file and the XDG data folder into a directory made for the running
 * test, and TearDown puts both back before deleting it. In between, V, E and Face build topology
 * through two maps, one from coordinates to vertices and one from vertex pairs to edges, so faces
 * with a common side share that edge. E and Face add to the build model, so BuildIn must have set
 * it first. WindowlessCloses stands apart and sorts what an action prints on the error stream.
 */
#include "tests/support/document_helpers.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "foundation/profile.h"
#include "platform/application/alert.h"
#include "platform/base/defaults.h"
#include "view/toolmanager.h"

namespace kvtest
{

void DocumentTest::SetUp()
{
    // The process id keeps parallel runs apart, and suite and test name keep tests of one run
    // apart.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            ("kv_doc_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "data");
    // Read before setFile points elsewhere, since TearDown needs the old path. The undo setting is
    // written after the switch, so it lands in the test's file.
    m_savedPrefs = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    WriteProfileBool(u"Undo", u"Logging", FALSE);
    if (const char* data = std::getenv("XDG_DATA_HOME"))
    {
        // Set apart from the value, so that TearDown can tell a variable that was empty from one
        // that was not set. The text is copied because setenv may invalidate getenv's pointer.
        m_bHadDataHome = true;
        m_savedDataHome = data;
    }
    ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    g_bUndoRecording = true;
    platform::clearAlertAnswers();
}

int DocumentTest::WindowlessCloses(const std::function<void()>& action)
{
    // googletest allows one stderr capture at a time, so the action must not start its own.
    testing::internal::CaptureStderr();
    action();
    std::istringstream printed(testing::internal::GetCapturedStderr());
    int closes = 0;
    for (std::string line; std::getline(printed, line);)
    {
        // Tested first, because such a line also matches the general test below and would fail the
        // test.
        if (line.find("failed assertion `controller != nil'") != std::string::npos)
            ++closes;
        else if (line.find("failed assertion") != std::string::npos)
            ADD_FAILURE() << line;
        else
            std::cerr << line << '\n';
    }
    return closes;
}

void DocumentTest::TearDown()
{
    CToolManager::SetCurrent(nullptr);
    CKorvantaModel::SetActiveModel(nullptr);
    g_bUndoRecording = true;
    platform::UserDefaults::standard().setFile(m_savedPrefs);
    if (m_bHadDataHome)
        ::setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(m_dir);
}

CVertex* DocumentTest::V(const P& p)
{
    // Coordinates are compared exactly, without tolerance: 0.1 + 0.2 and 0.3 make two vertices.
    const auto key = std::make_tuple(p.X(), p.Y(), p.Z());
    auto found = m_vertices.find(key);
    if (found != m_vertices.end())
        return found->second;
    CUndoSuspend suspend(true);
    CVertex* pVertex = new CVertex(p);
    m_vertices[key] = pVertex;
    return pVertex;
}

CEdge* DocumentTest::E(const P& a, const P& b)
{
    CVertex* pA = V(a);
    CVertex* pB = V(b);
    // Ordering the pair lets E(a, b) and E(b, a) find the same edge; it runs in the direction
    // first asked for.
    const auto key = std::minmax(pA, pB);
    auto found = m_edges.find(key);
    if (found != m_edges.end())
        return found->second;
    CUndoSuspend suspend(true);
    CEdge* pEdge = new CEdge(pA, pB, false);
    m_pBuildModel->GetRootComponent()->AddElement(pEdge);
    m_edges[key] = pEdge;
    return pEdge;
}

CFace* DocumentTest::Face(std::initializer_list<P> points, const tavrel::geometry::CPlane& plane)
{
    std::vector<P> corners(points);
    std::vector<CEdge*> edges;
    // The modulo closes the ring: of four corners, the last edge joins corner 3 to corner 0.
    for (size_t i = 0; i < corners.size(); ++i)
        edges.push_back(E(corners[i], corners[(i + 1) % corners.size()]));
    CUndoSuspend suspend(true);
    CFace* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
    m_pBuildModel->GetRootComponent()->AddElement(pFace);
    return pFace;
}

} // namespace kvtest
