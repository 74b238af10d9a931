// Fuzz target of the material description readers: the input, written to a file, is read as a
// description file (header, every record, each made into a material) and as a keyword file. Reading
// must end in records or a refusal: never a crash, a hang or a leak.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/textfile.h"
#include "model/materials/material.h"
#include "model/materials/materialdescription.h"
#include "model/root/modelclasses.h"
#include "model/undo/undomanager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const std::string path =
        "/tmp/kv_material_description_fuzz_" + std::to_string(::getpid()) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const CString file(path.c_str());

    CUndoSuspend suspend(true);
    CTextFile reader;
    int number = 0;
    if (OpenMaterialDescriptionFile(reader, file, &number))
    {
        // No model is active: textures are made without loading any picture.
        while (MaterialDescription* pRecord = ReadMaterialDescription(reader))
        {
            std::unique_ptr<MaterialDescription> record(pRecord);
            CMaterial material;
            MaterialFromDescription(&material, *record, false);
            material.DiscardOwnedObjects(false);
        }
    }
    CloseMaterialDescriptionFile(reader);

    volatile bool bKeywords = IsMaterialKeywordFile(file);
    (void)bKeywords;
    std::unique_ptr<MaterialDescription> keywords(ReadMaterialKeywordFile(file));
    std::remove(path.c_str());
    return 0;
}
