// Writes the default template, a new empty model, with the program's own model writer; the build runs
// it so that no template bytes are kept in the sources. Usage: kvr_make_template <output path>
#include <cstdio>
#include <filesystem>

#include "foundation/ustring.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"

int main(int argc, char** argv)
{
    RegisterModelClasses();
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output path>\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path(), ec);
    // A model made for reading components keeps no undo log: the build writes nothing else.
    auto* pModel = new CKorvantaModel(true);
    const bool bSaved = pModel->SaveFile(ustring(argv[1]).c_str());
    pModel->Release();
    if (!bSaved)
    {
        std::fprintf(stderr, "%s: the template could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
