// The peer viewer's copy of a user-figures model: the faces of a model file written as a Wavefront OBJ
// (a vertex each model vertex, a polygon each face's outer loop), read by the program's own reader; and
// on standard output the model's camera as the peer viewer's options, for a picture of the same view
// at the given size.
//   user_figures_obj model.kvr out.obj WxH
// Only what the figures' models hold is converted: faces of the model's top level without holes. Any
// other entity's count is reported and the run fails, so that the two pictures never hold different
// models unnoticed.
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"
#include "model/topology/edge.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

int main(int argc, char** argv)
{
    RegisterModelClasses();
    int width = 0, height = 0;
    if (argc != 4 || std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    {
        std::fprintf(stderr, "usage: user_figures_obj model.kvr out.obj WxH\n");
        return 2;
    }
    auto* pModel = new CKorvantaModel;
    int status = 0;
    if (!pModel->LoadFile(ustring(argv[1]).c_str()))
    {
        std::fprintf(stderr, "user_figures_obj: %s could not be read\n", argv[1]);
        status = 1;
    }
    std::FILE* out = status == 0 ? std::fopen(argv[2], "w") : nullptr;
    if (status == 0 && out == nullptr)
    {
        std::fprintf(stderr, "user_figures_obj: %s could not be written\n", argv[2]);
        status = 1;
    }
    if (out != nullptr)
    {
        std::unordered_map<const CVertex*, size_t> numbers;
        std::string polygon;
        size_t faces = 0, others = 0;
        for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
        {
            auto* pFace = dynamic_cast<CFace*>(pElement);
            if (pFace == nullptr || pFace->GetLoops().GetSize() != 1)
            {
                others += dynamic_cast<CEdge*>(pElement) == nullptr ? 1 : 0;
                continue;
            }
            polygon = "f";
            std::unique_ptr<CEnumVertex> vertices(pFace->GetOuterLoop()->EnumVertices());
            CVertex* pVertex = nullptr;
            while (vertices->Next(pVertex))
            {
                auto [at, bNew] = numbers.emplace(pVertex, numbers.size() + 1);
                if (bNew)
                {
                    const auto& p = pVertex->GetPosition();
                    std::fprintf(out, "v %.9g %.9g %.9g\n", p.m_x, p.m_y, p.m_z);
                }
                polygon += " " + std::to_string(at->second);
            }
            std::fprintf(out, "%s\n", polygon.c_str());
            ++faces;
        }
        if (std::fclose(out) != 0 || others != 0)
        {
            std::fprintf(stderr, "user_figures_obj: %s: %zu entities other than faces without holes\n",
                         argv[1], others);
            status = 1;
        }
        else
        {
            const CCamera& camera = pModel->GetCamera();
            const auto& eye = camera.GetEye();
            const auto& target = camera.GetTarget();
            const auto& up = camera.GetUp();
            std::printf("--camera-position=%.9g,%.9g,%.9g --camera-focal-point=%.9g,%.9g,%.9g "
                        "--camera-view-up=%.9g,%.9g,%.9g --camera-view-angle=%.9g\n",
                        eye.m_x, eye.m_y, eye.m_z, target.m_x, target.m_y, target.m_z, up.m_x, up.m_y, up.m_z,
                        camera.GetVerticalFOV(static_cast<double>(width) / height));
            std::fprintf(stderr, "user_figures_obj: %s: %zu faces\n", argv[2], faces);
        }
    }
    pModel->Release();
    return status;
}
