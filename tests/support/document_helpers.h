// A fixture for tests of documents: each test runs with its own preferences file, its own XDG data
// folder, the undo log off and undo recording on; faces and edges are built in a document's model by
// corner lists with recording suspended, sharing vertices and edges at equal corners.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

namespace kvtest
{

class DocumentTest : public ::testing::Test
{
public:
    using P = tavrel::geometry::CPoint3d;

    // Runs what closes documents that have no window (as a package's document has none): each such
    // close prints the check that says so. Answers how many did; any other failed check it prints fails
    // the test, and whatever else it prints goes on to the error stream.
    static int WindowlessCloses(const std::function<void()>& action);

protected:
    void SetUp() override;
    void TearDown() override;

    // The model the geometry helpers build in; set by the test (usually its document's model).
    void BuildIn(CKorvantaModel* pModel)
    {
        m_pBuildModel = pModel;
        m_vertices.clear();
        m_edges.clear();
    }
    CVertex* V(const P& p);
    CEdge* E(const P& a, const P& b);
    // A face on the edges between consecutive corners, in the plane z = 0 unless given.
    CFace* Face(std::initializer_list<P> points,
                const tavrel::geometry::CPlane& plane = tavrel::geometry::CPlane(0, 0, 1, 0));

    std::filesystem::path m_dir;
    std::filesystem::path m_savedPrefs;
    std::string m_savedDataHome;
    bool m_bHadDataHome = false;
    CKorvantaModel* m_pBuildModel = nullptr;
    std::map<std::tuple<double, double, double>, CVertex*> m_vertices;
    std::map<std::pair<CVertex*, CVertex*>, CEdge*> m_edges;
};

} // namespace kvtest
