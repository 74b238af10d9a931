// Fuzz target of package loading: a material file (".kvm"), or a material document part inside a
// sound package (package_fuzz_support.h), read into a new material. Loading must answer a material or
// a refusal: never a crash, a leak, a file outside the working folder, or a current persister left
// behind.
#include "fuzz/package_fuzz_support.h"
#include "model/materials/material.h"
#include "model/materials/materialpersister.h"
#include "model/root/modelclasses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static kvfuzz::PackageFuzzSetup setup("kv_package_fuzz", "Material", ".kvm");
    return setup.Run(data, size,
                     [](const std::filesystem::path& package)
                     {
                         CMaterial* pMaterial = LoadMaterialFile(CString(package.c_str()));
                         if (pMaterial != nullptr)
                             pMaterial->Erase();
                     });
}
