// Fuzz target of the shader description interpreter: the input becomes a ".qsd" description and a
// driver rules file in a scratch shader folder, and an interpreted shader is configured from them.
// Any text must configure the shader or leave it with the fallback pass, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxReportHandler.h"
#include "engine/sg/qxInterpretedShader.h"
#include "engine/sg/qxSgLibrary.h"
#include "engine/sg/qxShaderFactory.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
std::string folder;

int quiet(Qon::Core::qxReportHandler::ReportType, const char* text)
{
    if (std::getenv("SHADER_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s", text ? text : "");
    return Qon::Core::qxReportHandler::kContinue;
}

void writeFile(const std::string& name, const std::string& text)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char scratch[] = "/tmp/shader_fuzz_XXXXXX";
    if (!mkdtemp(scratch))
        std::abort();
    folder = scratch;
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    Qon::Core::qxReportHandler::_Handler = &quiet;
    Qon::Core::qxRegistry* registry = Qon::Core::DazCore->_registry;
    registry->setValue(registry->findSection("Shaders", true), "shaderFilePath", folder.c_str());
    Qon::Sg::qxDazRegisterForQXBFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qon::Sg;
    using Qon::qxSmartPointer;
    if (size > kMaxInput)
        return 0;
    // The description, then after the first zero byte the rules file named "rules.txt".
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    writeFile("fz.qsd", input.substr(0, split));
    writeFile("rules.txt", split == std::string::npos ? std::string() : input.substr(split + 1));

    qxSmartPointer<qxIniShaderFactory> factory;
    factory.adopt(qxIniShaderFactory::_instantiateFromPool(nullptr));
    factory->setImplementationName("fz.qsd");
    factory->setFileCachingMode(qxShaderFactory::NON_PERSISTENT_CACHE);
    factory->preloadFileCache();
    qxSmartPointer<qxInterpretedShader> shader;
    shader.adopt(qxInterpretedShader::_instantiateFromPool(nullptr));
    qxSmartPointer<qxInterpretedShaderData> shaderData;
    shaderData.adopt(qxInterpretedShaderData::_instantiateFromPool(nullptr));
    shaderData->setFactory(factory.get());
    shader->setShaderData(shaderData.get());
    shader->reset();
    shader->configure(nullptr);
    shader->configure(nullptr); // a second time: from the cache, sharing constant objects
    return 0;
}
