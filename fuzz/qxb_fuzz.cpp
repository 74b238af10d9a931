// Fuzz target of the binary scene file reader: any bytes must be read or refused with the
// failure result, never a crash, an overrun, a leak or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/korvanta/VorthexExtLibrary.h"
#include "engine/sg/qxSgLibrary.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
// The directories of the core's resource before any input.
int gDirectories = 0;

// Reports are silent unless QXB_FUZZ_VERBOSE is set, to see why an input is refused.
int quiet(Qon::Core::qxReportHandler::ReportType, const char* text)
{
    if (std::getenv("QXB_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s", text ? text : "");
    return Qon::Core::qxReportHandler::kContinue;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    Qon::Core::qxReportHandler::_Handler = &quiet;
    // The reader registers every class of the core that a file may name; the resource's
    // alignment table gives names for the reader to map.
    Qon::Core::qxQXBFile::dazRegister();
    // Scene graphs too: the reader then builds the engine's own classes, with their checks.
    Qon::Sg::qxDazRegisterForQXBFiles();
    // And the application's extensions, whose records the viewer's scene files hold.
    Qon::korvanta::korvanta_vorthexext_dazRegister();
    if (Qon::Core::qxQXBResource)
    {
        Qon::Core::qxQXBResource->addAlignmentPair("VertexData", 16);
        gDirectories = Qon::Core::qxQXBResource->_directoryList->getCount();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qon::Core;
    using Qon::qxSmartPointer;
    if (size > kMaxInput)
        return 0;
    // Inputs whose last byte is odd read with blind objects on, while the classes made from files
    // stay few: a generated class lives for the rest of the process.
    qxQXBFile::gBlindObjectEnabled = size > 0 && (data[size - 1] & 1) && DazCore->getNumObjectMetas() < 3000;
    qxMemoryFile::setMemoryFile("fuzz.qxb", data, (unsigned int)size);
    qxSmartPointer<qxMemoryFile> file;
    file.adopt(qxMemoryFile::_instantiateFromPool(nullptr));
    if (file->fopen("fuzz.qxb", "rb"))
    {
        qxSmartPointer<qxQXBFile> scene;
        scene.adopt(qxQXBFile::_instantiateFromPool(nullptr));
        scene->setFile(file.get());
        scene->readFile(nullptr);
        // A file may describe counted references in a cycle, which reference counting never
        // frees: dropping what every object holds leaves each with its entry's reference only.
        for (int i = 0; i < scene->getCount(); ++i)
            if (qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(scene->get(i));
                entry && entry->getObject())
                entry->getObject()->destruct();
        file->close();
    }
    qxMemoryFile::removeMemoryFile("fuzz.qxb");
    // External entries leave directories of the names they give in the resource: they go again,
    // so that the resource is the same for every input.
    if (qxResource* resource = qxQXBResource)
        while (resource->_directoryList->getCount() > gDirectories)
        {
            int before = resource->_directoryList->getCount();
            qxDirectory* last = resource->_directoryList->get(before - 1);
            resource->unload(last ? last->getDirectoryName() : nullptr);
            if (resource->_directoryList->getCount() == before)
                break;
        }
    return 0;
}
