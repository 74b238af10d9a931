// The cold part of a headless open's budget: a fresh process that reads the model file with the checks
// the program's open makes and counts its faces. Its memory is as fresh as the program's own: no load
// before it left pages behind to reuse, and the file is read from disk.
//   open_baseline model.kvr faces
// Exit status 0 when the model loaded with that many faces.
#include <cstdlib>
#include <string>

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
    CKorvantaModel::s_bSuspendValidityChecks = false;
    auto* pModel = new CKorvantaModel(false);
    if (!pModel->LoadFile(ustring(argv[1]).c_str()))
        return 1;
    long faces = 0;
    for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
        faces += pElement != nullptr && pElement->GetEntityType() == KVR_Face ? 1 : 0;
    pModel->Release();
    return faces == std::strtol(argv[2], nullptr, 10) ? 0 : 1;
}
