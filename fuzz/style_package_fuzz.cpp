// Fuzz target of style-package loading: a style package, or a style document part inside a sound
// package (package_fuzz_support.h), read into a new style. Loading must answer a style or a refusal:
// never a crash, a leak, a file outside the working folder, or a current persister left behind.
#include "fuzz/package_fuzz_support.h"
#include "model/root/modelclasses.h"
#include "model/styles/style.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static kvfuzz::PackageFuzzSetup setup("kv_style_package_fuzz", "Style", ".style");
    return setup.Run(data, size,
                     [](const std::filesystem::path& package)
                     {
                         auto* pStyle = new tavrel::Style;
                         pStyle->AddRef();
                         if (pStyle->Load(ustring(package.c_str())))
                         {
                             // What was read must stand a copy and a comparison (not-a-number values
                             // never compare equal, so the answer itself proves nothing).
                             tavrel::Style copy(*pStyle);
                             volatile bool same = copy == *pStyle;
                             (void)same;
                         }
                         pStyle->Release();
                     });
}
