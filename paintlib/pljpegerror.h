// libjpeg error handling for the decoder and the encoder: errors jump back to the caller of the libjpeg
// call (which turns them into PLTextException), nothing is printed, and running out of data is an error.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

struct PLJPEGError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};

    // Sets up the manager for info and answers it for info->err.
    jpeg_error_mgr* Install(j_common_ptr info);
    // Ends the current libjpeg call with this message.
    [[noreturn]] static void Fail(j_common_ptr info, const char* message);
};
