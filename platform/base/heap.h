// The process heap's policies: long-lived drawing, and large pages.
#pragma once

#include <optional>
#include <string>

// Keeps freed memory in the process instead of handing it back to the system: a view that frees and
// allocates the same large buffers every frame would otherwise fault them in anew each frame.
// Idempotent; the first call sets the policy for the whole process.
void KeepFreedHeapResident();

// Where the system backs memory with large pages only on request, starts the program again at once
// with the C library's heap making that request (its tunable glibc.malloc.hugetlb): a picture's
// software rendering and a model's read touch hundreds of megabytes for the first time, and on a
// virtual machine every small page costs a fault (a fifth to a third of a picture's time). Returns
// when the program goes on as it is: the heap already asks or may not, the system gives large
// pages always or never, the C library is not the allocator (sanitizer builds), a library is
// preloaded (a tool such as valgrind or heaptrack watches the program), or the start fails.
// Call first thing in main, before anything is opened or started.
void StartWithLargePageHeap(char** argv);

// The value of GLIBC_TUNABLES that asks for large pages, given its value now (null when unset) and
// the kernel's mode (the text of /sys/kernel/mm/transparent_hugepage/enabled); none when the heap
// should be left as it is.
std::optional<std::string> LargePageHeapTunables(const char* current, const std::string& kernelMode);
