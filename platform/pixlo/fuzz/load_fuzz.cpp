/*
 * Feeds one input to both loaders and aborts when a file cannot be written or a returned DIB has
 * the wrong size, so that a fuzzer registers a crash.
 */
#include "load_fuzz.h"

#include <pixlo.h>
#include <win32/fileapi.h>
#include <win32/handleapi.h>
#include <win32/memoryapi.h>
#include <win32/wingdi.h>

#include <cstdlib>
#include <initializer_list>

int PixloLoadOne(const uint8_t* data, size_t size)
{
    int loaded = 0;
    for (const char* name : {"C:\\Windows\\Temp\\pixlo-fuzz.tga", "C:\\Windows\\Temp\\pixlo-fuzz.img"}) {
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            std::abort();
        DWORD put = 0;
        // An empty input skips the write and leaves a file of zero bytes for the loaders.
        if (size > 0 && !WriteFile(file, data, DWORD(size), &put, nullptr))
            std::abort();
        // The file was opened without sharing, so it must be closed before the loaders can open
        // it.
        CloseHandle(file);

        IMGIMAGE* image = IMG_Create();
        if (IMG_Load(name, image)) {
            ++loaded;
            // Every pixel of a loaded image is addressable.
            volatile uint8_t sink = image->pixels[size_t(image->height - 1) * image->bytesPerRow +
                                                  size_t(image->width) * 4 - 1];
            (void)sink;
        }
        IMG_Destroy(image);
        if (HGLOBAL dib = IMG_Load_DIB(name, 24)) {
            ++loaded;
            const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
            // A 3 x 2 picture has rows of 12 bytes, so its block must measure 40 + 24 = 64.
            if (!header || GlobalSize(dib) != header->biSize + header->biSizeImage)
                std::abort();
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
    }
    return loaded;
}

#ifdef PIXLO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Initialised once per process, on the first input.
    static const bool ready = IMG_Initialize();
    (void)ready;
    PixloLoadOne(data, size);
    return 0;
}
#endif
