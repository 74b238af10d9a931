// The snapshot benchmark's baseline as the program meets it: a fresh process that loads the model file
// with the checks the program's open makes (it checks models after reading unless the user turned that
// off), converts its faces to triangles and takes its edges and profiles as the program does, draws them
// in one bare OpenGL frame on an off-screen context of the picture's size, encodes the PNG and writes it.
//   snapshot_baseline model.kvr out.png
// Exit status 0 when the picture was written from the grid's triangles, edges and profiles.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/bareframe.h"
#include "bench/gridmodelfile.h"
#include "foundation/ustring.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"

int main(int argc, char** argv)
{
    RegisterModelClasses();
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    if (argc != 3)
        return 2;
    CKorvantaModel::s_bSuspendValidityChecks = false;
    auto* pModel = new CKorvantaModel;
    const bool bLoaded = pModel->LoadFile(ustring(argv[1]).c_str());
    IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 0, 8, 24, 0);
    if (!bLoaded || pContext == nullptr)
        return 1;
    kvbench::BareModelFrame frame;
    kvbench::ConvertModel(*pModel, frame);
    if (!kvbench::IsTheGrid(frame))
        return 1;
    const std::vector<uint8_t> png = kvbench::BareFrameAsPng(*pContext, frame, kWidth, kHeight);
    std::FILE* pFile = std::fopen(argv[2], "wb");
    const bool bWritten = pFile != nullptr && std::fwrite(png.data(), 1, png.size(), pFile) == png.size();
    const bool bClosed = pFile != nullptr && std::fclose(pFile) == 0;
    pModel->Release();
    delete pContext;
    return bWritten && bClosed && !png.empty() ? 0 : 1;
}
