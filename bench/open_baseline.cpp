// The floor of a headless open: the least a fresh process must do to open the model, which is to read
// the file's bytes and build the model's objects (no checks of them, no report), then count its faces.
// Its memory is as fresh as the program's own: no load before it left pages behind to reuse, and the
// file is read from disk.
//   open_baseline model.kvr faces
// Exit status 0 when the model loaded with that many faces.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/startsastheprogram.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"

int main(int argc, char** argv)
{
    RegisterModelClasses();
    if (argc != 3)
        return 2;
    auto* pModel = new CKorvantaModel(false);
    if (!pModel->LoadFile(ustring(argv[1]).c_str()))
        return 1;
    long faces = 0;
    for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
        faces += pElement != nullptr && pElement->GetEntityType() == KVR_Face ? 1 : 0;
    // The process ends without taking the model down, as the program's own headless run ends: freeing
    // it is no part of the least an open must do.
    std::fflush(nullptr);
    std::_Exit(faces == std::strtol(argv[2], nullptr, 10) ? 0 : 1);
}
