/* Preloaded into the program by bench/user_figures: notes the moment of every frame the program's GL
 * views show (an EGL swap, or the shared-memory image put that shows a view's frame instead), one
 * CLOCK_MONOTONIC time a line in the file named by KV_FRAMES_LOG. Nothing else changes: each call goes
 * on to the real function. Built by the script with the system's C compiler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void note_frame(void)
{
    static FILE* out;
    if (out == NULL)
    {
        const char* path = getenv("KV_FRAMES_LOG");
        if (path == NULL || (out = fopen(path, "a")) == NULL)
            return;
        setvbuf(out, NULL, _IOLBF, 0);
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(out, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
}

typedef unsigned int (*swap_function)(void*, void*);

unsigned int eglSwapBuffers(void* display, void* surface)
{
    static swap_function real;
    if (real == NULL)
        real = (swap_function)dlsym(RTLD_NEXT, "eglSwapBuffers");
    const unsigned int shown = real(display, surface);
    note_frame();
    return shown;
}

typedef int (*put_function)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int,
                            unsigned int, int);

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int src_x, int src_y,
                 int dst_x, int dst_y, unsigned int width, unsigned int height, int send_event)
{
    static put_function real;
    if (real == NULL)
        real = (put_function)dlsym(RTLD_NEXT, "XShmPutImage");
    const int put = real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height, send_event);
    note_frame();
    return put;
}
