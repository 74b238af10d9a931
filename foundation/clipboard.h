// The clipboard of the application's private model data, on the general pasteboard.
#pragma once

#include <cstddef>

// The private pasteboard type of copied model data.
extern const char* const kPrivatePasteboardType; // "KorvantaData"

// True when the pasteboard holds model data or an image the platform can read.
bool CanPaste();
// Replaces the pasteboard's contents with the bytes under the private type.
void SetPasteboardData(const void* bytes, size_t length);
// A malloc'ed copy of the private data (the caller frees it), or null and 0.
void GetPasteboardData(void** bytes, size_t* length);
