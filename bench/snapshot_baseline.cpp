// The snapshot benchmark's floor: the least a fresh process must do for the picture, which is to read
// the model file's bytes and build its objects (without the checks the program makes of them), convert
// its faces to triangles and take its edges and profiles as the program does, draw them in one bare
// OpenGL frame on an off-screen context of the picture's size, encode the PNG and write it; the GL
// driver loads on a thread of its own meanwhile, as the program's does.
//   snapshot_baseline model.kvr out.png
// Exit status 0 when the picture was written from the grid's triangles, edges and profiles.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/bareframe.h"
#include "bench/gridmodelfile.h"
#include "bench/startsastheprogram.h"
#include "foundation/ustring.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "platform/gl/glcontext.h"

int main(int argc, char** argv)
{
    RegisterModelClasses();
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    if (argc != 3)
        return 2;
    // The GL driver loads beside the read, as the program's does: neither needs the other.
    std::thread driver([] { platform::gl::displayAvailable(nullptr); });
    auto* pModel = new CKorvantaModel;
    const bool bLoaded = pModel->LoadFile(ustring(argv[1]).c_str());
    driver.join();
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
    // The process ends without taking the model and the context down, as the program's own snapshot
    // ends: freeing them is no part of the least a picture must do.
    std::_Exit(bWritten && bClosed && !png.empty() ? 0 : 1);
}
