// The process heap's policy for long-lived drawing.
#pragma once

// Keeps freed memory in the process instead of handing it back to the system: a view that frees and
// allocates the same large buffers every frame would otherwise fault them in anew each frame.
// Idempotent; the first call sets the policy for the whole process.
void KeepFreedHeapResident();
