#include "paintlib/pljpegerror.h"

#include <cstring>
#include <jerror.h>

namespace
{
PLJPEGError* errorOf(j_common_ptr info)
{
    // The manager is the first member, so its address is the structure's.
    return reinterpret_cast<PLJPEGError*>(info->err);
}

[[noreturn]] void onErrorExit(j_common_ptr info)
{
    PLJPEGError* error = errorOf(info);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

void onEmitMessage(j_common_ptr info, int level)
{
    // A warning that the data ran out means the file is truncated: refuse it rather than show grey.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        onErrorExit(info);
}

void onOutputMessage(j_common_ptr) {}
} // namespace

jpeg_error_mgr* PLJPEGError::Install(j_common_ptr)
{
    jpeg_std_error(&manager);
    manager.error_exit = &onErrorExit;
    manager.emit_message = &onEmitMessage;
    manager.output_message = &onOutputMessage;
    return &manager;
}

void PLJPEGError::Fail(j_common_ptr info, const char* text)
{
    PLJPEGError* error = errorOf(info);
    std::strncpy(error->message, text, sizeof(error->message) - 1);
    std::longjmp(error->jump, 1);
}
