/*
 * Builds the fixture's larger pieces, a box with shared edges and a placed image entity, adding
 * edges to a component before the face that uses them and keeping undo suspended meanwhile.
 */
#include "tests/support/component_helpers.h"

#include <map>

using tavrel::geometry::CPlane;

namespace kvtest
{

std::vector<CFace*> ComponentViewTest::BoxIn(CComponent* pIn, const P& lo, const P& hi)
{
    CUndoSuspend suspend(true);
    std::vector<CVertex*> corners;
    // The bits of the index choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // high x, low y, high z.
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            new CVertex(P(i & 1 ? hi.X() : lo.X(), i & 2 ? hi.Y() : lo.Y(), i & 4 ? hi.Z() : lo.Z())));
    std::map<std::pair<int, int>, CEdge*> edges;
    auto edge = [&](int a, int b)
    {
        // The smaller index goes first, so the two sides that meet at an edge find the same one:
        // 24 requests make 12 edges.
        auto key = std::minmax(a, b);
        auto it = edges.find(key);
        if (it != edges.end())
            return it->second;
        auto* pEdge = new CEdge(corners[a], corners[b], false);
        pIn->AddElement(pEdge);
        edges[key] = pEdge;
        return pEdge;
    };
    struct Side
    {
        int ring[4];
        CPlane plane;
    };
    // Each ring runs anticlockwise seen from outside, in agreement with its plane's outward
    // normal; a changed ring needs its plane checked too.
    const Side sides[6] = {
        {{0, 2, 3, 1}, CPlane(0, 0, -1, lo.Z())}, {{4, 5, 7, 6}, CPlane(0, 0, 1, -hi.Z())},
        {{0, 1, 5, 4}, CPlane(0, -1, 0, lo.Y())}, {{2, 6, 7, 3}, CPlane(0, 1, 0, -hi.Y())},
        {{0, 4, 6, 2}, CPlane(-1, 0, 0, lo.X())}, {{1, 3, 7, 5}, CPlane(1, 0, 0, -hi.X())},
    };
    std::vector<CFace*> faces;
    for (const Side& side : sides)
    {
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
            ring[i] = edge(side.ring[i], side.ring[(i + 1) % 4]);
        auto* pFace = new CFace(4, ring, side.plane);
        pIn->AddElement(pFace);
        faces.push_back(pFace);
    }
    return faces;
}

CImage* ComponentViewTest::Image(int w, int h, const T& placement)
{
    CComponentDefinition* pDefinition = Definition(u"Picture", CComponentDefinition::kImageComponent);
    CFace* pFace =
        FaceIn(pDefinition, {{0, 0, 0}, {double(w), 0, 0}, {double(w), double(h), 0}, {0, double(h), 0}});
    CUndoSuspend suspend(true);
    auto* pDib = new CDib;
    // Three bytes a pixel with no row padding: a 2 x 2 picture takes 12.
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3), 0);
    for (size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] = 255; // red picture
    pDib->Create(w, h, 24, pixels.data(), 1.0);
    auto* pMaterial = new CMaterial;
    // A unique name lets one test make several images in the same model.
    pMaterial->SetName(Root()->GetMaterialManager()->GetUniqueName(CString(u"Picture")));
    pMaterial->SetTexture(new CTexture(u"/photos/holiday.png", pDib, w, h));
    pMaterial->SetType(kMaterialTexture);
    pMaterial->SetUsedByImage(true);
    Root()->GetMaterialManager()->AddMaterial(pMaterial);
    pFace->SetMaterial(pMaterial);
    pFace->SetBackMaterial(pMaterial);
    // The cast is unchecked and relies on the definition having been made with kImageComponent
    // above.
    auto* pImage = static_cast<CImage*>(pDefinition->CreateInstance());
    Root()->AddElement(pImage);
    pImage->SetTransform(placement);
    return pImage;
}

} // namespace kvtest
