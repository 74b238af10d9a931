/*
 * Checks how FaceBuilder groups faces by their drawing properties and turns a group into
 * triangles. AddFace collects, Build makes one group per key without tessellating, and
 * BuildBulkGeometry or BuildClusteredGeometry later fills a group's front and back sides from its
 * face list. Reference corners come from TessellateFace, called on one face after the other into a
 * single list; the bulk sides must name the same corners in the same order. Large groups are split
 * into parts, so the helpers read a side as a list of parts. Bulk sides can be made with or
 * without texture coordinates.
 */
#include "render/builders/facebuilder.h"

#include <sched.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/math/qxPlane.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxGeometry.h"
#include "geometry/boundingbox.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/base/cores.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::korvanta::FaceGeometryAttr;
using Qon::korvanta::FaceGraph;
using Qon::korvanta::FaceGroup;
using Qon::korvanta::ImageFace;

class FaceBuilderTest : public PipelineTest
{
protected:
    // Returns the vertex already made at this position or makes one, so faces with a common corner
    // share its vertex. The search walks through the vertices made so far, which gets slow with
    // thousands of faces; the large groups use faces with vertices of their own instead.
    CVertex* V(const P& p)
    {
        for (CVertex* v : vertices_)
            if (v->GetPosition() == p)
                return v;
        vertices_.push_back(new CVertex(p));
        return vertices_.back();
    }
    // A face through the corners in the component (the root by default), facing +z unless told.
    CFace* Face(std::vector<P> corners, CComponent* component = nullptr,
                const tavrel::geometry::CPlane& plane = tavrel::geometry::CPlane(0, 0, 1, 0))
    {
        CComponent* owner = component ? component : m_pModel->GetRootComponent();
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
        {
            // The modulus closes the outline: with four corners the last edge runs from corner 3
            // back to corner 0. Edges are made anew for each face, even along a side where two
            // faces meet.
            auto* edge = new CEdge(V(corners[i]), V(corners[(i + 1) % corners.size()]), false);
            owner->AddElement(edge);
            edges.push_back(edge);
        }
        // The plane is taken as given and not derived from the corners, so a caller must pass one
        // that fits their positions and the way they turn.
        auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        owner->AddElement(face);
        return face;
    }
    CFace* Square(double x0, double y0, double side, CComponent* component = nullptr)
    {
        // The corners run counterclockwise seen from +z, which matches the normal of the default
        // plane.
        return Face({{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}},
                    component);
    }
    // A face of vertices of its own through the corners, facing +z; holes are loops of corners
    // turning the other way.
    CFace* ApartFace(const std::vector<P>& corners, const std::vector<std::vector<P>>& holes = {})
    {
        CComponent* owner = m_pModel->GetRootComponent();
        auto ring = [&](const std::vector<P>& points)
        {
            // Indices count from first because vertices_ also holds the vertices of earlier rings
            // and faces. Corner i is vertices_[first + i], and the ring closes with a step back to
            // first.
            const size_t first = vertices_.size();
            for (const P& point : points)
                vertices_.push_back(new CVertex(point));
            std::vector<CEdge*> edges;
            for (size_t i = 0; i < points.size(); ++i)
            {
                edges.push_back(
                    new CEdge(vertices_[first + i], vertices_[first + (i + 1) % points.size()], false));
                owner->AddElement(edges.back());
            }
            return edges;
        };
        std::vector<CEdge*> edges = ring(corners);
        auto* face =
            new CFace(static_cast<int>(edges.size()), edges.data(), tavrel::geometry::CPlane(0, 0, 1, 0));
        for (const std::vector<P>& hole : holes)
        {
            std::vector<CEdge*> hole_edges = ring(hole);
            // A hole becomes a further loop that carries the face's own normal, although its
            // corners turn clockwise seen from +z. The loops are added before the face joins its
            // component.
            face->AddLoop(new CLoop(static_cast<int>(hole_edges.size()), hole_edges.data(),
                                    tavrel::geometry::CVector3d(face->GetNormal())));
        }
        owner->AddElement(face);
        return face;
    }
    static FaceGroup* Group(Qon::Sg::qxGroup* graph, int i)
    {
        // The cast is unchecked: i must be below the child count, and graph must be a face graph,
        // not the ImageFace that an image definition gives.
        return static_cast<FaceGroup*>(graph->getChild(i));
    }
    // A side's geometries: the side's own, or its parts in order.
    static std::vector<Qon::Sg::qxGeometry*> Parts(Qon::Sg::qxNode* side)
    {
        std::vector<Qon::Sg::qxGeometry*> parts;
        // A side is either one geometry node or a group of them, and both forms come back as a
        // list. A null side gives an empty list, so a missing side shows up as a wrong number of
        // parts.
        if (side && side->isOfType(Qon::Sg::qxGeometry::getClassTypeSafe()))
            parts.push_back(static_cast<Qon::Sg::qxGeometry*>(side));
        else if (side && side->isOfType(Qon::Sg::qxGroup::getClassTypeSafe()))
            for (int i = 0; i < static_cast<Qon::Sg::qxGroup*>(side)->getChildCount(); ++i)
                parts.push_back(
                    static_cast<Qon::Sg::qxGeometry*>(static_cast<Qon::Sg::qxGroup*>(side)->getChild(i)));
        return parts;
    }
    static FaceGeometryAttr* Attr(Qon::Sg::qxNode* side)
    {
        std::vector<Qon::Sg::qxGeometry*> parts = Parts(side);
        // Gives null for a side of several parts, so a test that checks the result against null
        // also checks that the side was not split.
        Qon::Sg::qxGeometry* geometry = parts.size() == 1 ? parts[0] : nullptr;
        return geometry && geometry->getGeometryAttrCount() > 0
                   ? static_cast<FaceGeometryAttr*>(geometry->getGeometryAttr(0))
                   : nullptr;
    }
    // The vertex each corner of a side's triangles names, in draw order.
    static std::vector<unsigned int> CornerVertices(const FaceGeometryAttr* attr)
    {
        std::vector<unsigned int> corners;
        const Qon::Gfx::qxIndexArray* indices = attr->getIndexArray();
        // Reads three corners per triangle, starting at _offset: with offset 6 and one triangle
        // these are index entries 6, 7 and 8. Without an index array the corners are the
        // consecutive vertices themselves.
        for (unsigned int k = 0; k < 3 * attr->_numPrims; ++k)
            corners.push_back(indices ? indices->getIndex(attr->_offset + k) : attr->_offset + k);
        return corners;
    }
    static FaceVertex Corner(float x, float y, float z, float front_s, float back_s)
    {
        // Front and back differ in t and q whatever s the caller passes, so a side that took the
        // other's coordinates would be noticed. The back's q of 2 also stands apart from the 1
        // that a reader supplies by default.
        return FaceVertex{{x, y, z}, {0, 0, 1}, {front_s, 0.5f, 1}, {back_s, 0.25f, 2}};
    }

    BuildContext context_;
    std::vector<CVertex*> vertices_;
};
} // namespace

TEST_F(FaceBuilderTest, KeysSplitOnSelectionAndLayerButNotOnCastShadows)
{
    CComponent* root = m_pModel->GetRootComponent();
    CLayer* layer = m_pModel->GetRootComponent()->GetLayerManager()->AddLayer(u"L");
    CMaterial* red = NewMaterial(tavrel::utils::CColor(255, 0, 0, 255));
    // Each row changes one property of the second face and says how many groups the pair then
    // makes: 1 where the property is not part of the key, 2 where it is.
    struct Case
    {
        const char* what;
        void (*change)(CFace*, CLayer*, CMaterial*);
        size_t groups;
    };
    const Case cases[] = {
        {"nothing", [](CFace*, CLayer*, CMaterial*) {}, 1},
        {"selected", [](CFace* f, CLayer*, CMaterial*) { f->SetSelectedFlag(true); }, 2},
        {"cast shadows", [](CFace* f, CLayer*, CMaterial*) { f->SetCastsShadows(!f->CastsShadows()); }, 1},
        {"receives shadows",
         [](CFace* f, CLayer*, CMaterial*) { f->SetReceivesShadows(!f->ReceivesShadows()); }, 2},
        {"hidden", [](CFace* f, CLayer*, CMaterial*) { f->SetHidden(true); }, 2},
        {"layer", [](CFace* f, CLayer* l, CMaterial*) { f->SetLayer(l); }, 2},
        {"material", [](CFace* f, CLayer*, CMaterial* m) { f->SetMaterial(m); }, 2},
        {"back material", [](CFace* f, CLayer*, CMaterial* m) { f->SetBackMaterial(m); }, 2},
    };
    double x = 0;
    for (const Case& c : cases)
    {
        CFace* plain = Square(x, 0, 1);
        CFace* changed = Square(x, 5, 1);
        // Two units on, the next pair of unit squares has no corner in common with this one, where
        // V would hand out the same vertex.
        x += 2;
        // Both faces start with false. The row that flips the flag then gives the changed face
        // true, which sorts after the plain one, as the check on group 0 requires.
        plain->SetReceivesShadows(false);
        changed->SetReceivesShadows(false);
        c.change(changed, layer, red);
        FaceBuilder builder(&context_, root);
        builder.AddFace(plain);
        builder.AddFace(changed);
        // The count is of faces and not of groups, so it is 2 in the rows that give a single group
        // as well.
        EXPECT_EQ(builder.GetFaceCount(), 2) << c.what;
        Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
        ASSERT_TRUE(graph->isOfType(FaceGraph::getClassTypeSafe())) << c.what;
        EXPECT_EQ(static_cast<FaceGraph*>(graph.get())->_parentComponent, root);
        ASSERT_EQ((size_t)graph->getChildCount(), c.groups) << c.what;
        // The plain face's key sorts first: null before an entity, false before true.
        EXPECT_EQ(Group(graph, 0)->_faceList->get(0), plain) << c.what;
        for (int i = 0; i < graph->getChildCount(); ++i)
            EXPECT_EQ(Group(graph, i)->_parentComponent, root);
    }
}

TEST_F(FaceBuilderTest, MaterialKeysFollowEntityIdsWhateverTheAddresses)
{
    std::vector<CMaterial*> materials;
    for (int i = 0; i < 6; ++i)
        materials.push_back(NewMaterial(tavrel::utils::CColor(10 * i, 0, 0, 255)));
    FaceBuilder builder(&context_, m_pModel->GetRootComponent());
    // Added in reverse, with one face left without material.
    builder.AddFace(Square(100, 0, 1));
    // Faces go in from the last material to the first, so keeping insertion order would give the
    // reverse of what is checked.
    for (int i = 5; i >= 0; --i)
    {
        CFace* face = Square(i * 2, 0, 1);
        face->SetMaterial(materials[(size_t)i]);
        builder.AddFace(face);
    }
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
    ASSERT_EQ(graph->getChildCount(), 7);
    EXPECT_EQ(Group(graph, 0)->_faceProperty.front_material, nullptr);
    for (int i = 1; i < 7; ++i)
    {
        // Seven groups give six neighbouring pairs, and a negative comparison in each means
        // strictly ascending order. The first pair compares null with a material, so null ranks
        // before any of them.
        auto* a = static_cast<const CMaterial*>(Group(graph, i - 1)->_faceProperty.front_material);
        auto* b = static_cast<const CMaterial*>(Group(graph, i)->_faceProperty.front_material);
        EXPECT_LT(CompareEntityOrder(a, b), 0) << i;
    }
}

TEST_F(FaceBuilderTest, FacesWithoutLoopsAreNotCounted)
{
    auto* bare = new CFace();
    m_pModel->GetRootComponent()->AddElement(bare);
    // The case depends on a default-made face having no loop, so that is asserted before the
    // builder sees it.
    ASSERT_EQ(bare->CountLoops(), 0);
    FaceBuilder builder(&context_, m_pModel->GetRootComponent());
    builder.AddFace(bare);
    EXPECT_EQ(builder.GetFaceCount(), 0);
    // Null gives a printed assertion and leaves the count as it was.
    std::string out = CapturedOutput([&] { builder.AddFace(nullptr); });
    EXPECT_NE(out.find("failed assertion `face != NULL'"), std::string::npos);
    EXPECT_EQ(builder.GetFaceCount(), 0);
}

TEST_F(FaceBuilderTest, GroupBoundsHoldTheirFacesAndFaceCameraDefinitionsEveryTurn)
{
    FaceBuilder plain(&context_, m_pModel->GetRootComponent());
    plain.AddFace(Face({{1, -5, 0}, {3, -5, 0}, {3, 2, 1}, {1, 2, 1}}));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = plain.Build();
    auto* box = static_cast<Qon::Math::qxAABox*>(Group(graph, 0)->_bound);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->_min, Qon::Math::qxVec3f(1, -5, 0));
    EXPECT_EQ(box->_max, Qon::Math::qxVec3f(3, 2, 1));

    CComponentDefinition* definition = m_pModel->CreateDefinition(u"Tree");
    ASSERT_NE(definition->GetBehavior(), nullptr);
    definition->GetBehavior()->SetAlwaysFaceCamera(true);
    FaceBuilder turning(&context_, definition);
    turning.AddFace(Face({{1, -5, 0}, {3, -5, 0}, {3, 2, 1}, {1, 2, 1}}, definition));
    graph = turning.Build();
    box = static_cast<Qon::Math::qxAABox*>(Group(graph, 0)->_bound);
    // The corners have x from 1 to 3 and y from -5 to 2. For a definition that faces the camera,
    // the expected box takes the largest absolute value among them, 5, to both sides in x and in
    // y, while z keeps its 0 to 1.
    EXPECT_EQ(box->_min, Qon::Math::qxVec3f(-5, -5, 0));
    EXPECT_EQ(box->_max, Qon::Math::qxVec3f(5, 5, 1));
}

TEST_F(FaceBuilderTest, ImageDefinitionsGiveOneImageFace)
{
    CComponentDefinition* image = m_pModel->CreateDefinition(u"Image");
    // The definition's type decides the kind of node: Build then returns an ImageFace in place of
    // a face graph, even when no face was added, and in that case its face list is null.
    image->SetType(CComponentDefinition::kImageComponent);
    {
        FaceBuilder builder(&context_, image);
        Qon::qxSmartPointer<Qon::Sg::qxGroup> node = builder.Build();
        ASSERT_TRUE(node->isOfType(ImageFace::getClassTypeSafe()));
        EXPECT_EQ(static_cast<ImageFace*>(node.get())->_faceList, nullptr);
        EXPECT_EQ(node->getChildCount(), 0);
    }
    CFace* face =
        Face({{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 0, 1}}, image, tavrel::geometry::CPlane(-1, 0, 0, 0));
    FaceBuilder builder(&context_, image);
    builder.AddFace(face);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> node = builder.Build();
    ASSERT_TRUE(node->isOfType(ImageFace::getClassTypeSafe()));
    auto* image_face = static_cast<ImageFace*>(node.get());
    // The normal comes from the face's plane, and the face itself is kept in the list.
    EXPECT_EQ(image_face->_faceNormal, Qon::Math::qxVec3f(-1, 0, 0));
    EXPECT_EQ(image_face->_parentComponent, image);
    ASSERT_NE(image_face->_faceList, nullptr);
    EXPECT_EQ(image_face->_faceList->get(0), face);
}

TEST_F(FaceBuilderTest, AConvexPolygonBecomesAFanOfTrianglesSharingItsFirstCorner)
{
    for (int n : {3, 5, 8})
    {
        // Each polygon is centred at x = 10 * n, so the circles of radius 1 lie around 30, 50 and
        // 80 and no vertex is taken over from the polygon before.
        std::vector<P> corners;
        for (int i = 0; i < n; ++i)
            corners.emplace_back(10 * n + std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0);
        CFace* face = Face(corners);
        // The list starts with a vertex that does not belong to the face, which shows that
        // tessellating appends and does not clear. A pentagon then brings the size to 1 + 3 * 3 =
        // 10.
        FaceVertexList list{Corner(9, 9, 9, 0, 0)};
        FaceBuilder::TessellateFace(face, &list);
        ASSERT_EQ(list.size(), 1u + 3u * (size_t)(n - 2)) << n;
        // What was there stays in front.
        EXPECT_EQ(list[0].position[0], 9.0f);
        // Triangles begin at entries 1, 4, 7 and so on, behind the vertex put in first. The first
        // corner of each must be the corner the fan turns around.
        for (size_t t = 0; t + 3 < list.size(); t += 3)
        {
            EXPECT_EQ(list[1 + t].position[0], list[1].position[0]) << n;
            EXPECT_EQ(list[1 + t].position[1], list[1].position[1]) << n;
            EXPECT_FLOAT_EQ(list[1 + t].normal[2], 1.0f);
        }
    }
}

TEST_F(FaceBuilderTest, TextureCoordinatesFollowThePlacedSide)
{
    CMaterial* textured = NewMaterial(tavrel::utils::CColor(200, 200, 200, 255));
    textured->SetTexture(NewTexture(4, 4));
    CFace* face = Square(0, 0, 2);
    face->SetMaterial(textured);
    FaceVertexList plain;
    FaceBuilder::TessellateFace(face, &plain);
    ASSERT_FALSE(plain.empty());
    // The plane's frame may swap or reverse x and y, so sums of absolute values are compared
    // instead of u with x and v with y.
    for (const FaceVertex& v : plain)
    {
        // The plane frame in model units; the texture's own scale comes with its material.
        EXPECT_FLOAT_EQ(std::fabs(v.front_uvq[0]) + std::fabs(v.front_uvq[1]),
                        std::fabs(v.position[0]) + std::fabs(v.position[1]));
        EXPECT_FLOAT_EQ(v.front_uvq[2], 1.0f);
    }

    CFaceTextureSide side;
    tavrel::geometry::CMatrix3x3 scale;
    // Different factors keep the two directions apart: a corner at plane coordinates (2, 2) is
    // expected at (1, 2/3) once placed.
    scale.SetScale(2, 3);
    side.SetMatrix(scale, true);
    // The placement is set for the front side alone, so the loop below expects new front
    // coordinates and unchanged back ones.
    CFaceTextureCoords::SetSide(face, true, &side);
    FaceVertexList placed;
    FaceBuilder::TessellateFace(face, &placed);
    ASSERT_EQ(placed.size(), plain.size());
    for (size_t i = 0; i < placed.size(); ++i)
    {
        // The placement takes the texture into the plane: the plane's points go through its inverse.
        EXPECT_FLOAT_EQ(placed[i].front_uvq[0], plain[i].front_uvq[0] / 2) << i;
        EXPECT_FLOAT_EQ(placed[i].front_uvq[1], plain[i].front_uvq[1] / 3) << i;
        // The back side has no texture: its frame alone.
        EXPECT_FLOAT_EQ(placed[i].back_uvq[0], plain[i].back_uvq[0]) << i;
    }
}

TEST_F(FaceBuilderTest, SidesGetTheirFormatNormalsAndTextureCoordinates)
{
    Qon::qxSmartPointer<FaceGroup> group;
    group.adopt(FaceGroup::_instantiateFromPool(nullptr));
    // The back is marked projective and has to carry q, so the two sides are expected in different
    // vertex formats.
    group->_faceProperty.back_projective = true;
    const FaceVertexList vertices{Corner(0, 0, 0, 0.1f, 0.7f), Corner(1, 0, 0, 0.2f, 0.8f),
                                  Corner(0, 1, 2, 0.3f, 0.9f)};
    // A plane passed to CreateGeometry is kept as the geometry's reference plane; the sides of a
    // bulk geometry are expected to have none.
    const float plane[4] = {0, 0, 1, 0.5f};
    struct Case
    {
        int side;
        unsigned int format;
        float normal_z;
        bool back;
    };
    for (const Case& c : {Case{0, 0x00010003u, 1, false}, Case{1, 0x03010003u, -1, true}})
    {
        Qon::qxSmartPointer<Qon::Sg::qxGeometry> geometry =
            FaceBuilder::CreateGeometry(vertices, c.side, group, plane);
        FaceGeometryAttr* attr = Attr(geometry);
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(geometry->getGeometryAttrCount(), 1);
        Qon::Gfx::qxVertexArray* array = attr->getVertexArray();
        ASSERT_NE(array, nullptr);
        EXPECT_EQ((unsigned int)array->getVertexFormat(), c.format);
        EXPECT_EQ(array->getVertexCount(), 3u);
        EXPECT_EQ(attr->_is_back_face, c.back);
        ASSERT_NE(attr->_reference_plane, nullptr);
        for (unsigned int i = 0; i < 3; ++i)
        {
            Qon::Math::qxVec3f position, normal;
            ASSERT_TRUE(array->getPosition(i, position));
            EXPECT_EQ(position, Qon::Math::qxVec3f(vertices[i].position[0], vertices[i].position[1],
                                                   vertices[i].position[2]));
            ASSERT_TRUE(array->getNormal(i, normal));
            // The vertices hold the front's normal, (0, 0, 1); the back has to store it reversed
            // while its positions stay the same.
            EXPECT_EQ(normal, Qon::Math::qxVec3f(0, 0, c.normal_z));
            Qon::Math::qxVec4f stq;
            ASSERT_TRUE(array->getTextureCoord4(i, 0, stq));
            const float* uvq = c.back ? vertices[i].back_uvq : vertices[i].front_uvq;
            EXPECT_EQ(stq.x, uvq[0]);
            EXPECT_EQ(stq.y, uvq[1]);
            // Four components carry (s, t, 0, q); two leave the rest to the reader's default.
            EXPECT_EQ(stq.z, 0.0f);
            // The back's vertices hold q = 2, so reading 1 there would mean that q was lost. For
            // the front, 1 is what the reader supplies.
            EXPECT_EQ(stq.w, c.back ? uvq[2] : 1.0f);
        }
        auto* bound = static_cast<Qon::Math::qxAABox*>(geometry->_bound);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->_min, Qon::Math::qxVec3f(0, 0, 0));
        EXPECT_EQ(bound->_max, Qon::Math::qxVec3f(1, 1, 2));
    }

    // No vertices: a bounded node without geometry; no group: nothing.
    Qon::qxSmartPointer<Qon::Sg::qxGeometry> empty = FaceBuilder::CreateGeometry({}, 0, group, nullptr);
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_NE(empty->_bound, nullptr);
    EXPECT_EQ(empty->getGeometryAttrCount(), 0);
    std::string out = CapturedOutput(
        [&] { EXPECT_EQ(FaceBuilder::CreateGeometry(vertices, 0, nullptr, nullptr).get(), nullptr); });
    EXPECT_NE(out.find("failed assertion `face_group != NULL'"), std::string::npos);
}

// A group as large as a model's: its faces are tessellated on several threads, each face's corners
// where the corners of the faces before it end. The sides hold what tessellating the faces one
// after the other gives, in face order, within the bound of every corner.
TEST_F(FaceBuilderTest, ALargeGroupHoldsItsFacesInOrderWhereverTheyWereTessellated)
{
    FaceBuilder builder(&context_, m_pModel->GetRootComponent());
    constexpr int kFaces = 20000;
    std::vector<CFace*> faces;
    // Faces apart from each other: their corners need no search for a vertex already made.
    auto face = [&](const std::vector<P>& corners)
    {
        CComponent* owner = m_pModel->GetRootComponent();
        const size_t first = vertices_.size();
        for (const P& corner : corners)
            vertices_.push_back(new CVertex(corner));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < corners.size(); ++i)
        {
            edges.push_back(
                new CEdge(vertices_[first + i], vertices_[first + (i + 1) % corners.size()], false));
            owner->AddElement(edges.back());
        }
        auto* made =
            new CFace(static_cast<int>(edges.size()), edges.data(), tavrel::geometry::CPlane(0, 0, 1, 0));
        owner->AddElement(made);
        return made;
    };
    for (int i = 0; i < kFaces; ++i)
    {
        // A grid of 200 faces to a row, two units apart. The widest shape is 1 across and the
        // tallest 1.5 high, so no two faces touch.
        const double x = 2.0 * (i % 200), y = 2.0 * (i / 200);
        // Squares, convex pentagons and L shapes (not convex): two, three and four triangles.
        switch (i % 3)
        {
        case 0:
            faces.push_back(face({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}));
            break;
        case 1:
            faces.push_back(
                face({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x + 0.5, y + 1.5, 0}, {x, y + 1, 0}}));
            break;
        default:
            faces.push_back(face({{x, y, 0},
                                  {x + 1, y, 0},
                                  {x + 1, y + 0.5, 0},
                                  {x + 0.5, y + 0.5, 0},
                                  {x + 0.5, y + 1, 0},
                                  {x, y + 1, 0}}));
            break;
        }
        builder.AddFace(faces.back());
    }
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
    // The faces share the same properties, so one key holds them all and the reference list can
    // follow the order of adding.
    ASSERT_EQ(graph->getChildCount(), 1);
    FaceGroup* group = Group(graph, 0);
    FaceBuilder::BuildBulkGeometry(group);

    FaceVertexList expected;
    for (CFace* face : faces)
        FaceBuilder::TessellateFace(face, &expected);
    // 6666 rounds of the three shapes give 27 corners each, and the two faces left over add a
    // square's 6 and a pentagon's 9: 179997 in all.
    ASSERT_EQ(expected.size(), (size_t)kFaces / 3 * (6 + 9 + 12) + 6 + 9);
    // low starts above any coordinate used here and high below, so the first vertex replaces both.
    Qon::Math::qxVec3f low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const FaceVertex& v : expected)
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], v.position[axis]);
            high[axis] = std::max(high[axis], v.position[axis]);
        }
    // The faces come in parts that follow one another, each bounded by its own corners.
    std::vector<Qon::Sg::qxGeometry*> fronts = Parts(group->_bulkGeometry[0]);
    // More than eight parts shows that the group really was split, so the comparison below also
    // crosses the borders between parts.
    EXPECT_GT(fronts.size(), 8u);
    for (int side : {0, 1})
    {
        ASSERT_NE(group->_bulkGeometry[side], nullptr);
        std::vector<Qon::Sg::qxGeometry*> parts = Parts(group->_bulkGeometry[side]);
        ASSERT_EQ(parts.size(), fronts.size());
        const float sign = side == 0 ? 1.0f : -1.0f;
        // next is the place in the reference list and carries on from part to part, so a part that
        // was missing, repeated or out of order would break the match. It starts at 0 again for
        // the back, whose triangles name the corners in the same order.
        size_t next = 0, vertices = 0;
        for (size_t at = 0; at < parts.size(); ++at)
        {
            Qon::Sg::qxGeometry* part = parts[at];
            ASSERT_EQ(part->getGeometryAttrCount(), 1);
            auto* attr = static_cast<FaceGeometryAttr*>(part->getGeometryAttr(0));
            Qon::Gfx::qxVertexArray* array = attr->getVertexArray();
            // Each square's, pentagon's and L's corners are kept once: 4, 5 and 6 vertices for 6, 9
            // and 12 corners, which 16-bit indices name; the back draws through the front's indices.
            ASSERT_NE(attr->getIndexArray(), nullptr);
            EXPECT_EQ(attr->getIndexArray()->getWidth(), Qon::Gfx::qxIndexArray::k16Bit);
            EXPECT_EQ(attr->getIndexArray(),
                      static_cast<FaceGeometryAttr*>(fronts[at]->getGeometryAttr(0))->getIndexArray());
            const std::vector<unsigned int> corners = CornerVertices(attr);
            ASSERT_GT(corners.size(), 0u);
            ASSERT_LE(next + corners.size(), expected.size());
            vertices += array->getVertexCount();
            Qon::Math::qxVec3f part_low(1e9f, 1e9f, 1e9f), part_high(-1e9f, -1e9f, -1e9f);
            for (size_t k = 0; k < corners.size(); ++k)
            {
                const unsigned int i = corners[k];
                // Indices count from the start of the part's own vertex array and not of the whole
                // side, so they must stay below that array's count.
                ASSERT_LT(i, array->getVertexCount());
                const FaceVertex& v = expected[next + k];
                Qon::Math::qxVec3f p, n;
                Qon::Math::qxVec2f uv;
                ASSERT_TRUE(array->getPosition(i, p) && array->getNormal(i, n) &&
                            array->getTextureCoord(i, 0, uv));
                ASSERT_EQ(p, Qon::Math::qxVec3f(v.position[0], v.position[1], v.position[2]))
                    << side << " " << next + k;
                ASSERT_EQ(n, Qon::Math::qxVec3f(sign * v.normal[0], sign * v.normal[1], sign * v.normal[2]));
                // Both sides are compared with the front's coordinates, since no face here has a
                // placed texture that would set the sides apart.
                ASSERT_EQ(uv.x, v.front_uvq[0]);
                ASSERT_EQ(uv.y, v.front_uvq[1]);
                for (int axis = 0; axis < 3; ++axis)
                {
                    part_low[axis] = std::min(part_low[axis], p[axis]);
                    part_high[axis] = std::max(part_high[axis], p[axis]);
                }
            }
            Qon::Math::qxVec3f min, max;
            part->_bound->getBounds(min, max);
            EXPECT_EQ(min, part_low);
            EXPECT_EQ(max, part_high);
            next += corners.size();
        }
        EXPECT_EQ(next, expected.size());
        // Kept once, the corners come to 15 for each of the 6666 rounds, and the last square and
        // pentagon add 9: 99999 vertices for 179997 corners.
        EXPECT_EQ(vertices, (size_t)kFaces / 3 * (4 + 5 + 6) + 4 + 5);
        Qon::Math::qxVec3f min, max;
        // The side as a whole has a bound as well, whether it is one node or a group, and it must
        // fit the corners as tightly as the parts' bounds do.
        group->_bulkGeometry[side]->_bound->getBounds(min, max);
        EXPECT_EQ(min, low);
        EXPECT_EQ(max, high);
    }
    // The group's own bound, made in parts from the faces' corners, holds them all as well.
    ASSERT_NE(group->_bound, nullptr);
    Qon::Math::qxVec3f min, max;
    group->_bound->getBounds(min, max);
    EXPECT_EQ(min, low);
    EXPECT_EQ(max, high);
}

// Whichever thread tessellates which faces of a large group, and while its parts are still being made,
// both sides hold the bytes that one thread gives: the group built on one core (one face after the
// other) and again on every core the test may use match part for part, byte for byte, bounds too.
TEST_F(FaceBuilderTest, ALargeGroupHoldsTheSameBytesOnOneCoreAsOnAll)
{
    // Holds what two builds of a part could differ in. The defaulted comparison covers all five
    // members, so parts match only if vertex bytes, index bytes, bounds, offset and triangle count
    // are equal.
    struct Side
    {
        std::vector<unsigned char> vertices, indices;
        std::vector<float> bounds;
        unsigned int offset = 0, prims = 0;
        bool operator==(const Side&) const = default;
    };
    auto read = [](Qon::Sg::qxNode* node)
    {
        std::vector<Side> sides;
        for (Qon::Sg::qxGeometry* part : Parts(node))
        {
            Side side;
            auto* attr = static_cast<FaceGeometryAttr*>(part->getGeometryAttr(0));
            const Qon::Gfx::qxVertexArray* array = attr->getVertexArray();
            const auto* bytes = array->getData();
            // The length is the vertex count times the stride, so the bytes of normals are
            // compared along with the positions.
            side.vertices.assign(bytes, bytes + (size_t)array->getVertexCount() * array->getStride());
            if (const Qon::Gfx::qxIndexArray* indices = attr->getIndexArray())
                side.indices.assign(indices->getData(), indices->getData() + (size_t)indices->getCount() *
                                                                                 indices->getIndexSize());
            Qon::Math::qxVec3f min, max;
            part->_bound->getBounds(min, max);
            side.bounds = {min[0], min[1], min[2], max[0], max[1], max[2]};
            side.offset = attr->_offset;
            side.prims = attr->_numPrims;
            sides.push_back(std::move(side));
        }
        return sides;
    };
    // Squares, convex pentagons and L shapes, apart from each other; a face whose outline meets itself
    // sends the group back to one face after the other once every part is made.
    auto faces = [&](bool meets_itself)
    {
        std::vector<CFace*> made;
        for (int i = 0; i < 30000; ++i)
        {
            // The second set of faces is moved 1000 units along x, away from the first set, which
            // is still in the same component.
            const double x = 2.0 * (i % 200) + (meets_itself ? 1000.0 : 0.0), y = 2.0 * (i / 200);
            if (i % 3 == 0)
                made.push_back(ApartFace({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}));
            else if (i % 3 == 1)
                made.push_back(ApartFace(
                    {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x + 0.5, y + 1.5, 0}, {x, y + 1, 0}}));
            else
                made.push_back(ApartFace({{x, y, 0},
                                          {x + 1, y, 0},
                                          {x + 1, y + 0.5, 0},
                                          {x + 0.5, y + 0.5, 0},
                                          {x + 0.5, y + 1, 0},
                                          {x, y + 1, 0}}));
            // The extra face visits (x + 1, -3) twice. It goes in right after face 20000, so other
            // faces lie before and after it in the group, and it sits below the grid, whose rows
            // start at y = 0.
            if (meets_itself && i == 20000)
                made.push_back(ApartFace({{x, -4, 0},
                                          {x + 2, -4, 0},
                                          {x + 1, -3, 0},
                                          {x + 2, -2, 0},
                                          {x, -2, 0},
                                          {x + 1, -3, 0}}));
        }
        return made;
    };
    for (const bool meets_itself : {false, true})
    {
        SCOPED_TRACE(meets_itself ? "a face that meets itself" : "faces that keep their promise");
        const std::vector<CFace*> group_faces = faces(meets_itself);
        // Indexed by one_core and then by side, so built[1] comes from the single core and
        // built[0] from all of them.
        std::vector<Side> built[2][2];
        for (const bool one_core : {true, false})
        {
            cpu_set_t all;
            CPU_ZERO(&all);
            // The allowed cores are read before the mask is narrowed and kept in all, because they
            // are put back after the build. The 0 stands for the calling thread, and threads it
            // starts inherit its mask.
            ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
            if (one_core)
            {
                cpu_set_t one;
                CPU_ZERO(&one);
                // Takes the lowest core of the allowed set instead of core 0, which need not
                // belong to it.
                for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                    if (CPU_ISSET(cpu, &all))
                    {
                        CPU_SET(cpu, &one);
                        break;
                    }
                ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
                // Makes sure that UsableCores follows the mask. If it did not, this pass could be
                // split over threads like the other one and the comparison would show nothing.
                EXPECT_EQ(platform::UsableCores(), 1u);
            }
            FaceBuilder builder(&context_, m_pModel->GetRootComponent());
            for (CFace* face : group_faces)
                builder.AddFace(face);
            Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
            ASSERT_EQ(graph->getChildCount(), 1);
            FaceGroup* group = Group(graph, 0);
            FaceBuilder::BuildBulkGeometry(group, false);
            // The cores are given back as soon as the build is done, so that the next pass can use
            // all of them.
            ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
            for (int side : {0, 1})
                built[one_core][side] = read(group->_bulkGeometry[side]);
        }
        for (int side : {0, 1})
        {
            EXPECT_GT(built[1][side].size(), 8u) << side;
            ASSERT_EQ(built[0][side].size(), built[1][side].size()) << side;
            for (size_t part = 0; part < built[1][side].size(); ++part)
                EXPECT_TRUE(built[0][side][part] == built[1][side][part]) << side << " " << part;
        }
    }
}

// Drawn untextured, a group's faces are tessellated without texture coordinates: each face's corners
// are welded into the very vertices and indices, positions and normals that the textured sides weld
// them into, part for part, however its texture is placed, whatever holes or repeated corners it has,
// and in a large group tessellated on several threads too.
TEST_F(FaceBuilderTest, UntexturedSidesWeldTheCornersTheTexturedSidesWeld)
{
    CMaterial* textured = NewMaterial(tavrel::utils::CColor(200, 200, 200, 255));
    textured->SetTexture(NewTexture(4, 4));
    // Gives a face a textured material and a front placement scaled by 2 and 3, so that its front
    // and back coordinates differ.
    auto place = [&](CFace* face)
    {
        face->SetMaterial(textured);
        CFaceTextureSide side;
        tavrel::geometry::CMatrix3x3 scale;
        scale.SetScale(2, 3);
        side.SetMatrix(scale, true);
        CFaceTextureCoords::SetSide(face, true, &side);
        return face;
    };
    // Makes a square, an L and a square with a clockwise hole. They overlap at the same place, but
    // each has vertices of its own.
    auto shapes = [&](double x, double y)
    {
        return std::vector<CFace*>{
            ApartFace({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}),
            ApartFace({{x, y, 0},
                       {x + 1, y, 0},
                       {x + 1, y + 0.5, 0},
                       {x + 0.5, y + 0.5, 0},
                       {x + 0.5, y + 1, 0},
                       {x, y + 1, 0}}),
            ApartFace({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}},
                      {{{x + 0.25, y + 0.25, 0},
                        {x + 0.25, y + 0.75, 0},
                        {x + 0.75, y + 0.75, 0},
                        {x + 0.75, y + 0.25, 0}}}),
        };
    };
    struct Case
    {
        const char* what;
        // A function and not a list, so a case's faces are made when its turn comes and not while
        // the table is set up.
        std::function<std::vector<CFace*>()> faces;
    };
    const Case cases[] = {
        {"a square, an L shape and a square with a hole", [&] { return shapes(0, 0); }},
        {"the same with placed textures",
         [&]
         {
             std::vector<CFace*> faces = shapes(4, 0);
             for (CFace* face : faces)
                 place(face);
             return faces;
         }},
        {"an outline that meets itself",
         [&]
         {
             return std::vector<CFace*>{
                 ApartFace({{8, 0, 0}, {10, 0, 0}, {9, 1, 0}, {10, 2, 0}, {8, 2, 0}, {9, 1, 0}})};
         }},
        {"a large group of all of them",
         [&]
         {
             std::vector<CFace*> faces;
             // The total goes 300 past platform::kLeastItemsInParts; as each round adds three
             // faces, it may end up to two above that. Every fourth round is placed, and its
             // material puts those faces under a different key, so this case has more than one
             // group.
             for (int i = 0; faces.size() < platform::kLeastItemsInParts + 300; ++i)
                 for (CFace* face : shapes(2.0 * (i % 150), 20.0 + 2.0 * (i / 150)))
                     faces.push_back(i % 4 == 0 ? place(face) : face);
             return faces;
         }},
    };
    // Texture coordinates are left out, as they are what the two builds are meant to differ in.
    // The corner indices show whether welding picked the same vertices.
    struct Part
    {
        std::vector<unsigned int> corners;
        std::vector<Qon::Math::qxVec3f> positions, normals;
        bool operator==(const Part&) const = default;
    };
    auto read = [](Qon::Sg::qxNode* side)
    {
        std::vector<Part> parts;
        for (Qon::Sg::qxGeometry* geometry : Parts(side))
        {
            auto* attr = static_cast<FaceGeometryAttr*>(geometry->getGeometryAttr(0));
            Part part;
            part.corners = CornerVertices(attr);
            const Qon::Gfx::qxVertexArray* array = attr->getVertexArray();
            for (unsigned int i = 0; i < array->getVertexCount(); ++i)
            {
                Qon::Math::qxVec3f p, n;
                EXPECT_TRUE(array->getPosition(i, p) && array->getNormal(i, n));
                part.positions.push_back(p);
                part.normals.push_back(n);
            }
            parts.push_back(std::move(part));
        }
        return parts;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<CFace*> faces = c.faces();
        for (CFace* face : faces)
        {
            FaceVertexList with, without;
            FaceBuilder::TessellateFace(face, &with);
            FaceBuilder::TessellateFace(face, &without, false);
            // Single faces are compared before whole groups: leaving out the coordinates must
            // change neither the number nor the order of corners. The memcmp below asks for the
            // same bits, which == would not, as it takes 0 and -0 for equal.
            ASSERT_EQ(with.size(), without.size());
            for (size_t i = 0; i < with.size(); ++i)
            {
                EXPECT_EQ(std::memcmp(with[i].position, without[i].position, sizeof with[i].position), 0)
                    << i;
                EXPECT_EQ(std::memcmp(with[i].normal, without[i].normal, sizeof with[i].normal), 0) << i;
                // Coordinates that were not asked for read as zero.
                EXPECT_EQ(without[i].front_uvq[0], 0.0f) << i;
                EXPECT_EQ(without[i].back_uvq[1], 0.0f) << i;
            }
        }
        FaceBuilder builder(&context_, m_pModel->GetRootComponent());
        for (CFace* face : faces)
            builder.AddFace(face);
        Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
        // Indexed by texture_coords and then by side. The parts of all groups in the graph are
        // strung together, since a case may spread over several keys.
        std::vector<Part> sides[2][2];
        for (int g = 0; g < graph->getChildCount(); ++g)
        {
            FaceGroup* group = Group(graph, g);
            for (const bool texture_coords : {true, false})
            {
                // The second call replaces the sides that the first one made in the same group, so
                // each result is copied out before the next build.
                FaceBuilder::BuildBulkGeometry(group, texture_coords);
                EXPECT_EQ(FaceBuilder::BulkGeometryHasTextureCoords(group), texture_coords);
                for (int side : {0, 1})
                {
                    std::vector<Part> parts = read(group->_bulkGeometry[side]);
                    sides[texture_coords][side].insert(sides[texture_coords][side].end(), parts.begin(),
                                                       parts.end());
                }
            }
        }
        for (int side : {0, 1})
        {
            // Without this, two empty results would compare as equal and pass.
            ASSERT_FALSE(sides[1][side].empty()) << side;
            ASSERT_EQ(sides[0][side].size(), sides[1][side].size()) << side;
            for (size_t part = 0; part < sides[1][side].size(); ++part)
                EXPECT_TRUE(sides[0][side][part] == sides[1][side][part]) << side << " " << part;
        }
    }
}

// Drawn untextured, a part of a group keeps its normals in four bytes where every one of them is read
// back as the float it was (the axis-aligned faces' 0, 1 and -1), and floats where any other normal is
// among them: its slanted face's part alone in a large group, the whole of a small one. Either way
// every normal reads back as the faces' tessellation gives it.
TEST_F(FaceBuilderTest, PartsKeepNormalsInBytesOnlyWhereEveryNormalReadsBackExactly)
{
    // Faces apart from each other: their corners need no search for a vertex already made.
    auto face = [&](const std::vector<P>& corners, const tavrel::geometry::CPlane& plane)
    {
        CComponent* owner = m_pModel->GetRootComponent();
        std::vector<CVertex*> ring;
        for (const P& corner : corners)
            ring.push_back(new CVertex(corner));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < ring.size(); ++i)
        {
            edges.push_back(new CEdge(ring[i], ring[(i + 1) % ring.size()], false));
            owner->AddElement(edges.back());
        }
        auto* made = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        owner->AddElement(made);
        return made;
    };
    auto square = [&](double x, double y) {
        return face({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}, {0, 0, 1, 0});
    };
    auto away = [&](double x, double y) {
        // The same square with its corners in the opposite order, turning clockwise seen from +z,
        // so that it fits the plane facing -z.
        return face({{x, y, 0}, {x, y + 1, 0}, {x + 1, y + 1, 0}, {x + 1, y, 0}}, {0, 0, -1, 0});
    };
    // Rising 0.75 over 1 along y: the normal (0, -0.6, 0.8).
    auto slanted = [&](double x, double y) {
        // The plane passes through the corners: at the lower edge -0.6 * y + 0.6 * y = 0, and at
        // the upper edge -0.6 * (y + 1) + 0.8 * 0.75 + 0.6 * y = 0.
        return face({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0.75}, {x, y + 1, 0.75}},
                    {0, -0.6, 0.8, 0.6 * y});
    };
    struct Case
    {
        const char* what;
        int faces;
        int slanted_at; // -1: none
    };
    // 40 faces stay in one part, so a single slanted face turns the whole side to floats. 24000
    // are split, and only the part that holds face 15000 may change.
    for (const Case& c : {Case{"squares both ways", 40, -1}, Case{"one slanted among them", 40, 17},
                          Case{"a large group, one slanted", 24000, 15000}})
    {
        SCOPED_TRACE(c.what);
        FaceBuilder builder(&context_, m_pModel->GetRootComponent());
        std::vector<CFace*> faces;
        for (int i = 0; i < c.faces; ++i)
        {
            const double x = 2.0 * (i % 200) + 1000.0 * c.faces, y = 2.0 * (i / 200);
            // The slanted place overrides the alternation: face 17 is odd and would otherwise face
            // away.
            faces.push_back(i == c.slanted_at ? slanted(x, y) : i % 2 ? away(x, y) : square(x, y));
            builder.AddFace(faces.back());
        }
        Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
        ASSERT_EQ(graph->getChildCount(), 1);
        FaceGroup* group = Group(graph, 0);
        FaceBuilder::BuildBulkGeometry(group, false);
        FaceVertexList expected;
        for (CFace* face : faces)
            FaceBuilder::TessellateFace(face, &expected);
        const std::vector<Qon::Sg::qxGeometry*> fronts = Parts(group->_bulkGeometry[0]);
        const std::vector<Qon::Sg::qxGeometry*> backs = Parts(group->_bulkGeometry[1]);
        ASSERT_EQ(fronts.size(), backs.size());
        EXPECT_EQ(fronts.size() > 1, c.faces > 20000);
        size_t next = 0, float_parts = 0;
        for (size_t at = 0; at < fronts.size(); ++at)
        {
            auto* attr = static_cast<FaceGeometryAttr*>(fronts[at]->getGeometryAttr(0));
            Qon::Gfx::qxVertexArray* front = attr->getVertexArray();
            Qon::Gfx::qxVertexArray* back =
                static_cast<FaceGeometryAttr*>(backs[at]->getGeometryAttr(0))->getVertexArray();
            // The back reads the front's normals and reverses them, so the front's format decides
            // how exact both sides are.
            EXPECT_EQ(back->getNormalMirrorSource(), front);
            const std::vector<unsigned int> corners = CornerVertices(attr);
            bool exact = true;
            for (size_t k = 0; k < corners.size(); ++k)
            {
                const FaceVertex& v = expected[next + k];
                // The slanted normal (0, -0.6, 0.8) is the only one here with a y component, so a
                // part whose normals all have y = 0 is one that bytes hold exactly.
                exact = exact && v.normal[1] == 0.0f;
                Qon::Math::qxVec3f n, m;
                ASSERT_TRUE(front->getNormal(corners[k], n) && back->getNormal(corners[k], m));
                ASSERT_EQ(n, Qon::Math::qxVec3f(v.normal[0], v.normal[1], v.normal[2])) << next + k;
                ASSERT_EQ(m, Qon::Math::qxVec3f(-v.normal[0], -v.normal[1], -v.normal[2])) << next + k;
            }
            next += corners.size();
            // Counts the parts that had to keep floats: none without a slanted face and one with
            // it, however many parts the side has.
            float_parts += !exact;
            EXPECT_EQ((unsigned int)front->getVertexFormat(), exact
                                                                  ? FaceBuilder::kPackedUntexturedVertexFormat
                                                                  : FaceBuilder::kUntexturedVertexFormat)
                << at;
            // A position takes 12 bytes as three floats, and the normal adds 4 as bytes or 12 as
            // floats.
            EXPECT_EQ(front->getStride(), exact ? 16 : 24) << at;
        }
        EXPECT_EQ(next, expected.size());
        EXPECT_EQ(float_parts, c.slanted_at >= 0 ? 1u : 0u);
    }
}

// Sides draw their faces' triangles through indices into the faces' corners kept once: whatever the
// faces (many corners, holes, outlines that are not convex) and however many vertices a group has,
// the corners the indices name, part after part, are the corners tessellating the faces one after the
// other gives, and each part's indices are 16 bits wide where its vertices allow.
TEST_F(FaceBuilderTest, IndexedSidesDrawTheTrianglesTheirFacesMake)
{
    auto polygon = [](double cx, int n)
    {
        std::vector<P> corners;
        for (int i = 0; i < n; ++i)
            corners.emplace_back(cx + 10 * std::cos(2 * M_PI * i / n), 10 * std::sin(2 * M_PI * i / n), 0);
        return corners;
    };
    // As many squares as a model's large group, then the face.
    auto SquaresAnd = [&](const std::vector<P>& last)
    {
        // The squares make the group large enough for several threads. The face under test is
        // added last, so its vertices are to be placed behind those of all the squares.
        std::vector<CFace*> faces;
        for (int i = 0; i < 20000; ++i)
        {
            const double x = 2.0 * (i % 200), y = 2.0 * (i / 200);
            faces.push_back(ApartFace({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}));
        }
        faces.push_back(ApartFace(last));
        return faces;
    };
    struct Case
    {
        const char* name;
        std::function<std::vector<CFace*>()> faces;
        size_t vertices;
        size_t parts; // 0: as the faces' places make them
    };
    // The vertex numbers count different corners. The square with a hole has 4 + 4, the L has 6
    // and the polygon 300. The outline that meets itself lists six corners at five places, and the
    // face with a repeated corner lists five at four.
    const std::vector<Case> cases{
        {"a face of more corners than short indices name",
         [&] { return std::vector<CFace*>{ApartFace(polygon(0, 70000))}; }, 70000, 1},
        {"faces with holes and a concave outline",
         [&]
         {
             return std::vector<CFace*>{
                 ApartFace({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}},
                           {{{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}}),
                 ApartFace({{5, 0, 0}, {7, 0, 0}, {7, 1, 0}, {6, 1, 0}, {6, 2, 0}, {5, 2, 0}}),
                 ApartFace(polygon(20, 300))};
         },
         8 + 6 + 300, 1},
        {"a small group with more vertices than short indices name",
         [&]
         {
             std::vector<CFace*> squares;
             // 17000 squares keep 68000 vertices, past the 65536 that 16-bit indices can name, so
             // two parts are expected. The single face of 70000 corners stays whole in one part
             // and needs 32-bit indices.
             for (int i = 0; i < 17000; ++i)
             {
                 const double x = 2.0 * (i % 200), y = 2.0 * (i / 200);
                 squares.push_back(ApartFace({{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}));
             }
             return squares;
         },
         4 * 17000, 2},
        // Built on several threads, each face's vertices where the edges before it promise them. A face
        // whose outline meets itself, or gives a corner twice, tessellates into other triangles than
        // its edges promise: the group is then made one face after the other.
        {"a large group with a face that meets itself",
         [&] {
             return SquaresAnd({{0, -4, 0}, {2, -4, 0}, {1, -3, 0}, {2, -2, 0}, {0, -2, 0}, {1, -3, 0}});
         },
         4 * 20000 + 5, 0},
        {"a large group with a face that gives a corner twice",
         [&] {
             return SquaresAnd({{0, -4, 0}, {2, -4, 0}, {2, -4, 0}, {2, -2, 0}, {0, -2, 0}});
         },
         4 * 20000 + 4, 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<CFace*> faces = c.faces();
        FaceBuilder builder(&context_, m_pModel->GetRootComponent());
        for (CFace* face : faces)
            builder.AddFace(face);
        Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
        ASSERT_EQ(graph->getChildCount(), 1) << c.name;
        FaceGroup* group = Group(graph, 0);
        FaceBuilder::BuildBulkGeometry(group);
        FaceVertexList expected;
        for (CFace* face : faces)
            FaceBuilder::TessellateFace(face, &expected);
        ASSERT_FALSE(expected.empty()) << c.name;
        const std::vector<Qon::Sg::qxGeometry*> fronts = Parts(group->_bulkGeometry[0]);
        EXPECT_TRUE(c.parts == 0 || fronts.size() == c.parts) << c.name << " " << fronts.size();
        for (int side : {0, 1})
        {
            const std::vector<Qon::Sg::qxGeometry*> parts = Parts(group->_bulkGeometry[side]);
            ASSERT_EQ(parts.size(), fronts.size()) << c.name;
            const float sign = side == 0 ? 1.0f : -1.0f;
            size_t next = 0, vertices = 0;
            for (size_t at = 0; at < parts.size(); ++at)
            {
                ASSERT_EQ(parts[at]->getGeometryAttrCount(), 1) << c.name;
                auto* attr = static_cast<FaceGeometryAttr*>(parts[at]->getGeometryAttr(0));
                const Qon::Gfx::qxIndexArray* indices = attr->getIndexArray();
                ASSERT_NE(indices, nullptr) << c.name;
                EXPECT_EQ(indices,
                          static_cast<FaceGeometryAttr*>(fronts[at]->getGeometryAttr(0))->getIndexArray());
                Qon::Gfx::qxVertexArray* array = attr->getVertexArray();
                // 0x10000 vertices have the indices 0 to 65535, the most that 16 bits can name, so
                // the limit itself still counts as narrow.
                EXPECT_EQ(indices->getWidth(), array->getVertexCount() <= 0x10000u
                                                   ? Qon::Gfx::qxIndexArray::k16Bit
                                                   : Qon::Gfx::qxIndexArray::k32Bit)
                    << c.name;
                // Each part has an index array filled by its own triangles alone, three entries
                // for each.
                EXPECT_EQ(indices->getCount(), 3 * attr->_numPrims) << c.name;
                const std::vector<unsigned int> corners = CornerVertices(attr);
                ASSERT_LE(next + corners.size(), expected.size()) << c.name;
                for (size_t k = 0; k < corners.size(); ++k)
                {
                    const FaceVertex& v = expected[next + k];
                    Qon::Math::qxVec3f p, n;
                    ASSERT_LT(corners[k], array->getVertexCount()) << c.name;
                    ASSERT_TRUE(array->getPosition(corners[k], p) && array->getNormal(corners[k], n));
                    ASSERT_EQ(p, Qon::Math::qxVec3f(v.position[0], v.position[1], v.position[2]))
                        << c.name << " " << side << " " << next + k;
                    ASSERT_EQ(n,
                              Qon::Math::qxVec3f(sign * v.normal[0], sign * v.normal[1], sign * v.normal[2]))
                        << c.name;
                }
                next += corners.size();
                vertices += array->getVertexCount();
            }
            EXPECT_EQ(next, expected.size()) << c.name;
            // The triangles could match even if corners were stored twice or vertices were left
            // that no triangle names; this total would give both away.
            EXPECT_EQ(vertices, c.vertices) << c.name;
        }
    }
}

// Looks at three bulk builds: one whose sides share coordinates, one whose sides a placement sets
// apart, and that same group rebuilt without coordinates.
TEST_F(FaceBuilderTest, BulkGeometryHoldsEveryFaceOfTheGroupOncePerSide)
{
    FaceBuilder builder(&context_, m_pModel->GetRootComponent());
    builder.AddFace(Square(0, 0, 1));
    builder.AddFace(Face({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5.5, 1.5, 0}, {5, 1, 0}}));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
    FaceGroup* group = Group(graph, 0);
    // Nothing is tessellated while building.
    EXPECT_EQ(group->_bulkGeometry[0], nullptr);
    EXPECT_EQ(group->_clusteredGeometry[0], nullptr);
    FaceBuilder::BuildBulkGeometry(group);
    for (int side : {0, 1})
    {
        ASSERT_NE(group->_bulkGeometry[side], nullptr);
        FaceGeometryAttr* attr = Attr(group->_bulkGeometry[side]);
        ASSERT_NE(attr, nullptr);
        // The square's and the pentagon's corners once each, named by the corners of their
        // triangles (2 and 3) in the order they were tessellated.
        EXPECT_EQ(attr->getVertexArray()->getVertexCount(), 4u + 5u);
        EXPECT_EQ(CornerVertices(attr),
                  (std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 7, 8}));
        EXPECT_EQ(attr->_reference_plane, nullptr);
    }
    EXPECT_EQ(Attr(group->_bulkGeometry[1])->getIndexArray(), Attr(group->_bulkGeometry[0])->getIndexArray());
    EXPECT_EQ(group->_clusteredGeometry[0], nullptr);
    // Sides that share their texture coordinates: the back shows the front's vertices, each normal
    // reversed, and keeps none of its own.
    Qon::Gfx::qxVertexArray* front = Attr(group->_bulkGeometry[0])->getVertexArray();
    Qon::Gfx::qxVertexArray* back = Attr(group->_bulkGeometry[1])->getVertexArray();
    EXPECT_EQ(back->getNormalMirrorSource(), front);
    EXPECT_EQ((unsigned int)back->getVertexFormat(), 0x00010003u);
    for (unsigned int i = 0; i < back->getVertexCount(); ++i)
    {
        Qon::Math::qxVec3f p, q, n, m;
        Qon::Math::qxVec2f uv, vu;
        ASSERT_TRUE(front->getPosition(i, p) && back->getPosition(i, q) && front->getNormal(i, n) &&
                    back->getNormal(i, m) && front->getTextureCoord(i, 0, uv) &&
                    back->getTextureCoord(i, 0, vu));
        EXPECT_EQ(p, q);
        EXPECT_EQ(n, Qon::Math::qxVec3f(0, 0, 1));
        EXPECT_EQ(m, Qon::Math::qxVec3f(0, 0, -1));
        EXPECT_EQ(uv.x, vu.x);
        EXPECT_EQ(uv.y, vu.y);
    }
    // Checked after the loop, so reading positions, normals and coordinates through the back has
    // not made it fill an array of its own.
    EXPECT_EQ(back->_data, nullptr);

    // A textured side placed on its own sets the sides apart: the back has its array, with its
    // own coordinates.
    CMaterial* textured = NewMaterial(tavrel::utils::CColor(200, 200, 200, 255));
    textured->SetTexture(NewTexture(4, 4));
    CFace* placed = Square(10, 0, 2);
    placed->SetMaterial(textured);
    CFaceTextureSide side;
    tavrel::geometry::CMatrix3x3 scale;
    scale.SetScale(2, 3);
    side.SetMatrix(scale, true);
    CFaceTextureCoords::SetSide(placed, true, &side);
    FaceBuilder placed_builder(&context_, m_pModel->GetRootComponent());
    placed_builder.AddFace(placed);
    Qon::qxSmartPointer<Qon::Sg::qxGroup> placed_graph = placed_builder.Build();
    FaceGroup* placed_group = Group(placed_graph, 0);
    FaceBuilder::BuildBulkGeometry(placed_group);
    Qon::Gfx::qxVertexArray* placed_front = Attr(placed_group->_bulkGeometry[0])->getVertexArray();
    Qon::Gfx::qxVertexArray* placed_back = Attr(placed_group->_bulkGeometry[1])->getVertexArray();
    // With front and back coordinates different, the back can no longer show the front's vertices,
    // so the link to them must be absent.
    EXPECT_EQ(placed_back->getNormalMirrorSource(), nullptr);
    ASSERT_EQ(placed_back->getVertexCount(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        Qon::Math::qxVec2f uv, vu;
        Qon::Math::qxVec3f m;
        ASSERT_TRUE(placed_front->getTextureCoord(i, 0, uv) && placed_back->getTextureCoord(i, 0, vu) &&
                    placed_back->getNormal(i, m));
        // The front's coordinates went through the inverse of the scale, so multiplying them by 2
        // and 3 gives the back's unplaced ones: a 12 on the back goes with a 6 in front.
        EXPECT_FLOAT_EQ(uv.x * 2, vu.x) << i;
        EXPECT_FLOAT_EQ(uv.y * 3, vu.y) << i;
        EXPECT_EQ(m, Qon::Math::qxVec3f(0, 0, -1));
    }
    EXPECT_TRUE(FaceBuilder::BulkGeometryHasTextureCoords(placed_group));

    // Made for draws that texture nothing, the sides keep positions and normals alone, and the back
    // shows the front's even where the placements set the sides apart.
    const Qon::qxSmartPointer<Qon::Sg::qxNode> textured_front = placed_group->_bulkGeometry[0];
    FaceBuilder::BuildBulkGeometry(placed_group, false);
    EXPECT_FALSE(FaceBuilder::BulkGeometryHasTextureCoords(placed_group));
    Qon::Gfx::qxVertexArray* plain_front = Attr(placed_group->_bulkGeometry[0])->getVertexArray();
    Qon::Gfx::qxVertexArray* plain_back = Attr(placed_group->_bulkGeometry[1])->getVertexArray();
    EXPECT_EQ((unsigned int)plain_front->getVertexFormat(), FaceBuilder::kPackedUntexturedVertexFormat);
    EXPECT_EQ(plain_front->getStride(), 16);
    // The back still has its placement to differ by, but with no coordinates stored nothing
    // separates the sides, and the mirror link is back.
    EXPECT_EQ(plain_back->getNormalMirrorSource(), plain_front);
    ASSERT_EQ(plain_front->getVertexCount(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        Qon::Math::qxVec3f p, q, n, m;
        ASSERT_TRUE(plain_front->getPosition(i, p) && placed_front->getPosition(i, q) &&
                    plain_front->getNormal(i, n) && plain_back->getNormal(i, m));
        EXPECT_EQ(p, q) << i;
        EXPECT_EQ(n, Qon::Math::qxVec3f(0, 0, 1));
        EXPECT_EQ(m, Qon::Math::qxVec3f(0, 0, -1));
    }

    std::string out = CapturedOutput([&] { FaceBuilder::BuildBulkGeometry(nullptr); });
    EXPECT_NE(out.find("failed assertion `face_group != NULL'"), std::string::npos);
    Qon::qxSmartPointer<FaceGroup> listless;
    // A group straight from the pool has no face list, as no builder gave it one. Both build
    // functions then print the assertion and leave the group's sides null.
    listless.adopt(FaceGroup::_instantiateFromPool(nullptr));
    out = CapturedOutput(
        [&]
        {
            FaceBuilder::BuildBulkGeometry(listless);
            FaceBuilder::BuildClusteredGeometry(listless, {}, {});
        });
    EXPECT_NE(out.find("failed assertion `face_list != NULL'"), std::string::npos);
    EXPECT_EQ(listless->_bulkGeometry[0], nullptr);
    EXPECT_EQ(listless->_clusteredGeometry[0], nullptr);
}

TEST_F(FaceBuilderTest, ClusteredGeometryPairsFrontAndBackPerNonEmptyCluster)
{
    FaceBuilder builder(&context_, m_pModel->GetRootComponent());
    // Two squares far apart on the floor and one on a wall: three clusters.
    builder.AddFace(Square(0, 0, 1));
    builder.AddFace(Square(9, 9, 1));
    // The wall is added last, yet its cluster is expected first, so the order of clusters does not
    // follow the order of adding.
    builder.AddFace(
        Face({{0, 5, 0}, {0, 6, 0}, {0, 6, 1}, {0, 5, 1}}, nullptr, tavrel::geometry::CPlane(1, 0, 0, 0)));
    Qon::qxSmartPointer<Qon::Sg::qxGroup> graph = builder.Build();
    FaceGroup* group = Group(graph, 0);
    tavrel::geometry::CBoundingBox3d box;
    box.Add(P(0, 0, 0));
    box.Add(P(10, 10, 10));
    // Both box arguments are the same here, and the box from 0 to 10 holds all three squares.
    FaceBuilder::BuildClusteredGeometry(group, box, box);
    Qon::Sg::qxGroup* front = group->_clusteredGeometry[0];
    Qon::Sg::qxGroup* back = group->_clusteredGeometry[1];
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // There is one child for each cluster that holds faces, in the same order on both sides, so
    // child i of the back belongs to child i of the front.
    ASSERT_EQ(front->getChildCount(), 3);
    ASSERT_EQ(back->getChildCount(), 3);
    std::vector<float> ds;
    for (int i = 0; i < 3; ++i)
    {
        FaceGeometryAttr* f = Attr(static_cast<Qon::Sg::qxGeometry*>(front->getChild(i)));
        FaceGeometryAttr* b = Attr(static_cast<Qon::Sg::qxGeometry*>(back->getChild(i)));
        ASSERT_NE(f, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(f->_is_back_face);
        EXPECT_TRUE(b->_is_back_face);
        // One square per cluster gives two triangles with six vertices: corners that triangles
        // share are stored again here, where a bulk side would keep four.
        EXPECT_EQ(f->getVertexArray()->getVertexCount(), 6u);
        ASSERT_NE(f->_reference_plane, nullptr);
        ASSERT_NE(b->_reference_plane, nullptr);
        // Both sides refer to the same plane; its normal is not reversed for the back.
        EXPECT_EQ(f->_reference_plane->_normal, b->_reference_plane->_normal);
        EXPECT_EQ(f->_reference_plane->_distance, b->_reference_plane->_distance);
    }
    // The wall's cluster lies across x (partitioning 0, walked first) through x = 0.
    EXPECT_EQ(Attr(static_cast<Qon::Sg::qxGeometry*>(front->getChild(0)))->_reference_plane->_normal,
              Qon::Math::qxVec3f(1, 0, 0));
}

} // namespace korvanta::graphics
