// The driver's entry: attach and detach, DriverProc with its handler list, the codec instances,
// the information record and the codec state.
#include "codec.h"

#include <kvtx32.h>
#include <win32x/exports.h>

#include <cstring>

namespace kvtxcodc {

// Receives the messages Windows sends to an installable video codec and passes them to the
// compression, decompression and drawing code. DriverProc takes the module lock and either handles
// a message itself or hands it to CodecHandler, which unpacks the parameters. One Module holds the
// state of the board for the whole process; each open creates an Instance whose address becomes
// the driver id of later messages. The load message must come first, because it opens the board
// and reads the settings from which an open derives the standard and frame size. The free message
// undoes the load, with DllMain as the fallback.
Module& TheModule()
{
    static Module module;  // goes with the library
    return module;
}

// Returns a block of at least size bytes that is kept between calls and only grows. It may still
// hold bytes of an earlier use, and a pointer from an earlier call is invalid once a larger
// request succeeds.
uint8_t* Scratch::Get(size_t size)
{
    if (bytes.size() < size) {
        // A new vector is filled and swapped in, so a failed allocation leaves the old block in
        // place, and the old contents are not copied as a resize of the block would do.
        std::vector<uint8_t> fresh;
        try {
            fresh.resize(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        bytes.swap(fresh);
    }
    return bytes.data();
}

// Builds the header handed to the software codec: size, depth and compression stay the picture's,
// while the fields that do not describe its shape are cleared. The converting paths overwrite the
// dimensions afterwards.
BITMAPINFOHEADER CodecHeader(const BITMAPINFOHEADER& picture)
{
    BITMAPINFOHEADER h = picture;
    h.biSize = kCodecHeaderWord;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return h;
}

namespace {

// The configuration sheet of the board's configuration library, bound by ordinal at load.
using ConfigConstruct = DWORD(WINAPI*)(LPCSTR caption, HWND parent);
using ConfigDoModal = INT_PTR(WINAPI*)(DWORD key);
using ConfigDestruct = void(WINAPI*)(DWORD key);
// The pointers are valid only while the module is loaded, so they are set and cleared together
// with it.
struct ConfigSheet {
    HMODULE module = nullptr;
    ConfigConstruct construct = nullptr;
    ConfigDoModal doModal = nullptr;
    ConfigDestruct destruct = nullptr;
} g_sheet;

// Takes the low words of two board adjustments. A nonzero decompressEngine admits 16 and 32-bit
// output; a nonzero compressEngine admits those depths as input and sends encoding to the software
// codec.
void ReadEngines()
{
    Module& m = TheModule();
    m.decompressEngine = KvtGetAdjustment(6) & 0xFFFF;
    m.compressEngine = KvtGetAdjustment(5) & 0xFFFF;
}

void ShowConfiguration(HWND parent)
{
    // All three entries are needed, as the key from construct has to reach both of the others.
    // Without them no sheet appears.
    if (g_sheet.construct && g_sheet.doModal && g_sheet.destruct) {
        DWORD key = g_sheet.construct(nullptr, parent);
        g_sheet.doModal(key);
        g_sheet.destruct(key);
    }
    // Read again because the sheet may have changed the adjustments; later queries follow the new
    // values.
    ReadEngines();
}

// The board is opened at the driver's load message and closed at its free message, outside the
// library's entry point: opening the board starts its interrupt thread and waits for it to run,
// which a thread made while the entry point holds the loader lock cannot do until the entry point
// returns (the open stalled, and the close let the library go under a thread not yet started).
void OpenBoard()
{
    Module& m = TheModule();
    if (m.boardOpened)
        return;
    // Set before the result is known, so a missing board is not looked for again until CloseBoard
    // resets the flag.
    m.boardOpened = true;
    m.boardPresent = VPOpen(0) != FALSE;
    if (m.boardPresent)
        ReadEngines();
    // The configuration sheet's entries exist by ordinal only.
    g_sheet.module = LoadLibraryA("boardset.dll");
    if (g_sheet.module) {
        // The ordinals are 1 for construct, 3 for doModal and 2 for destruct, not in order of use.
        // The casts hide any mismatch from the compiler.
        g_sheet.construct = reinterpret_cast<ConfigConstruct>(GetProcAddress(g_sheet.module, MAKEINTRESOURCE(1)));
        g_sheet.doModal = reinterpret_cast<ConfigDoModal>(GetProcAddress(g_sheet.module, MAKEINTRESOURCE(3)));
        g_sheet.destruct = reinterpret_cast<ConfigDestruct>(GetProcAddress(g_sheet.module, MAKEINTRESOURCE(2)));
    }
}

// May be called twice, by the free message and again at detach: the first call clears everything
// the second would release.
void CloseBoard()
{
    Module& m = TheModule();
    if (g_sheet.module)
        FreeLibrary(g_sheet.module);
    // Stops a later ShowConfiguration from calling into the library just freed.
    g_sheet = {};
    if (m.boardPresent)
        VPClose();
    m.boardPresent = false;
    m.boardOpened = false;
}

void ReadSettings()
{
    Module& m = TheModule();
    // A bare file name makes Windows look in its own directory.
    const char* ini = "sarvico.ini";
    int key = int(GetPrivateProfileIntA("Tavik", "KeyColor", -1, ini));
    // With no entry the colour already in the module stays. The number is a COLORREF, red in the
    // low byte: 16711935 is 0xFF00FF, magenta.
    if (key != -1)
        m.keyColor = COLORREF(key);
    // The default of 2 is the only level DrawQuery accepts; 0 makes DrawBegin, Draw and DrawEnd
    // refuse.
    m.drawLevel = int(GetPrivateProfileIntA("Tavik", "DrawLevel", 2, ini));
    m.stretchMode = int(GetPrivateProfileIntA("Tavik", "StretchMode", 0, ini));
}

Instance* OpenInstance(ICOPEN* open)
{
    // Other stream types get a null instance with dwError untouched.
    if (open->fccType != kVidc)
        return nullptr;
    Instance* inst = new (std::nothrow) Instance;
    if (!inst) {
        open->dwError = ICERR_MEMORY;
        return nullptr;
    }
    inst->streamType = open->fccType;
    inst->openFlags = open->dwFlags;
    open->dwError = ICERR_OK;
    Module& m = TheModule();
    // These three values belong to the module, so each open refreshes them for all instances.
    // Without a board the standard is NTSC, 480 lines.
    m.pal = m.boardPresent && KvtGetAdjustment(1) != 0;
    m.lines = m.pal ? 576 : 480;
    m.frameBytes = m.pal ? kPalFrameBytes : kNtscFrameBytes;
    try {
        // Sized for the larger PAL frame, so that it holds a frame of either standard.
        inst->referenceFrame.assign(kPalFrameBytes, 0);
    } catch (const std::bad_alloc&) {
        // Without the buffer only reference frames are unavailable.
    }
    return inst;
}

// Ends what the instance still has running before its memory goes, since the board's encoder,
// playback and overlay outlive the object otherwise.
void CloseInstance(Instance* inst)
{
    if (inst->compressBegun) {
        CompressEnd(*inst);
        inst->compressBegun = false;
    }
    if (inst->decompressBegun) {
        DecompressEnd(*inst);
        inst->decompressBegun = false;
    }
    // Can wait about two seconds for the board to play its last frames, and does so under the
    // module lock, so other threads' messages wait too.
    CloseDraw(*inst);
    CloseReferenceFile(*inst);
    delete inst;
}

void FillInfo(ICINFO* info)
{
    info->dwSize = sizeof(ICINFO);
    info->fccType = kVidc;
    info->fccHandler = kMzdv;
    info->dwFlags = VIDCF_DRAW;
    info->dwVersion = 0x20001;
    info->dwVersionICM = 0x104;
    const char16_t name[] = u"Tavik";
    const char16_t description[] = u"SARVICO Tavik Codec";
    // The fields are cleared whole because the copies below cover only the text and its
    // terminator: the name takes 6 units, 12 bytes.
    std::memset(info->szName, 0, sizeof info->szName);
    std::memset(info->szDescription, 0, sizeof info->szDescription);
    std::memcpy(info->szName, name, sizeof name);
    std::memcpy(info->szDescription, description, sizeof description);
    // The driver file field stays as the caller passed it.
}

// The plain decompression messages carry no rectangles; only the extended ones do.
Rect WholePicture() { return Rect{}; }

// The id is an Instance address for the codec messages. The load, open and free cases must not
// touch inst, as no instance need exist then.
LRESULT CodecHandler(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2)
{
    Module& m = TheModule();
    auto* inst = reinterpret_cast<Instance*>(id);
    switch (msg) {
    case DRV_LOAD:
        OpenBoard();
        ReadSettings();
        return m.boardPresent ? 1 : 0;
    case DRV_OPEN:
        return reinterpret_cast<LRESULT>(OpenInstance(reinterpret_cast<ICOPEN*>(l2)));
    case DRV_CLOSE:
        if (id)
            CloseInstance(inst);
        return 1;
    case DRV_FREE:
        CloseBoard();
        return 1;
    case ICM_GETSTATE:
        // A missing buffer or size asks how much room is needed. The sizeof does not read through
        // inst.
        if (!l1 || !l2)
            return sizeof inst->state;
        if (DWORD(l2) < sizeof inst->state)
            return 0;
        std::memcpy(reinterpret_cast<void*>(l1), inst->state, sizeof inst->state);
        return sizeof inst->state;
    case ICM_SETSTATE: {
        // Null restores the default state.
        if (!l1) {
            inst->state[0] = kMzdv;
            inst->state[1] = 2;
            return sizeof inst->state;
        }
        DWORD words[2];
        if (DWORD(l2) < sizeof words)
            return 0;
        // Copied aside first, so a state with the wrong tag is refused without disturbing the
        // current one.
        std::memcpy(words, reinterpret_cast<const void*>(l1), sizeof words);
        if (words[0] != kMzdv)
            return 0;
        std::memcpy(inst->state, words, sizeof words);
        return sizeof inst->state;
    }
    case ICM_GETINFO:
        if (!l1)
            return sizeof(ICINFO);
        if (DWORD(l2) < sizeof(ICINFO))
            return 0;
        FillInfo(reinterpret_cast<ICINFO*>(l1));
        return sizeof(ICINFO);
    case ICM_CONFIGURE:
        // A window of -1 only asks whether there is anything to configure; no sheet is shown.
        if (l1 == -1)
            return m.boardPresent ? ICERR_OK : ICERR_UNSUPPORTED;
        ShowConfiguration(reinterpret_cast<HWND>(l1));
        return 1;
    case ICM_SET_STATUS_PROC: {
        auto* p = reinterpret_cast<const ICSETSTATUSPROC*>(l1);
        // Null leaves the earlier callback installed. Compress calls it at the start and end of a
        // frame.
        if (p) {
            inst->status = p->Status;
            inst->statusParam = p->lParam;
        }
        return ICERR_OK;
    }
    case ICM_COMPRESS_QUERY:
        return CompressQuery(reinterpret_cast<const BITMAPINFOHEADER*>(l1), reinterpret_cast<const BITMAPINFOHEADER*>(l2));
    case ICM_COMPRESS_GET_FORMAT:
        return CompressGetFormat(reinterpret_cast<const BITMAPINFOHEADER*>(l1), reinterpret_cast<BITMAPINFOHEADER*>(l2));
    case ICM_COMPRESS_GET_SIZE:
        return CompressGetSize(reinterpret_cast<const BITMAPINFOHEADER*>(l1), reinterpret_cast<const BITMAPINFOHEADER*>(l2));
    case ICM_COMPRESS_BEGIN:
        return CompressBegin(*inst, reinterpret_cast<const BITMAPINFOHEADER*>(l1),
                             reinterpret_cast<const BITMAPINFOHEADER*>(l2));
    case ICM_COMPRESS:
        return Compress(*inst, reinterpret_cast<ICCOMPRESS*>(l1));
    case ICM_COMPRESS_END:
        return CompressEnd(*inst);
    case ICM_DECOMPRESS_QUERY:
        return DecompressQuery(reinterpret_cast<const BITMAPINFOHEADER*>(l1), WholePicture(),
                               reinterpret_cast<const BITMAPINFOHEADER*>(l2), WholePicture());
    case ICM_DECOMPRESS_GET_FORMAT:
        return DecompressGetFormat(reinterpret_cast<const BITMAPINFOHEADER*>(l1), reinterpret_cast<BITMAPINFOHEADER*>(l2));
    case ICM_DECOMPRESS_BEGIN:
        return DecompressBegin(*inst, reinterpret_cast<const BITMAPINFOHEADER*>(l1), WholePicture(),
                               reinterpret_cast<BITMAPINFOHEADER*>(l2), WholePicture());
    case ICM_DECOMPRESS: {
        auto* d = reinterpret_cast<ICDECOMPRESS*>(l1);
        if (!d)
            return ICERR_BADPARAM;
        return Decompress(*inst, d->dwFlags, d->lpbiInput, d->lpInput, WholePicture(), d->lpbiOutput, d->lpOutput,
                          WholePicture());
    }
    case ICM_DECOMPRESS_END:
    case ICM_DECOMPRESSEX_END:
        return DecompressEnd(*inst);
    case ICM_DECOMPRESSEX_QUERY:
    case ICM_DECOMPRESSEX_BEGIN:
    // The three messages share one structure, so the rectangles are unpacked once and the message
    // picks the call.
    case ICM_DECOMPRESSEX: {
        auto* d = reinterpret_cast<ICDECOMPRESSEX*>(l1);
        if (!d)
            return ICERR_BADPARAM;
        Rect src{d->xSrc, d->ySrc, d->dxSrc, d->dySrc};
        Rect dst{d->xDst, d->yDst, d->dxDst, d->dyDst};
        if (msg == ICM_DECOMPRESSEX_QUERY)
            return DecompressQuery(d->lpbiSrc, src, d->lpbiDst, dst);
        if (msg == ICM_DECOMPRESSEX_BEGIN)
            return DecompressBegin(*inst, d->lpbiSrc, src, d->lpbiDst, dst);
        return Decompress(*inst, d->dwFlags, d->lpbiSrc, d->lpSrc, src, d->lpbiDst, d->lpDst, dst);
    }
    case ICM_DRAW_QUERY:
        return DrawQuery(reinterpret_cast<const BITMAPINFOHEADER*>(l1));
    case ICM_DRAW_BEGIN:
        return DrawBegin(*inst, reinterpret_cast<const ICDRAWBEGIN*>(l1));
    case ICM_DRAW:
        return Draw(*inst, reinterpret_cast<const ICDRAW*>(l1));
    case ICM_DRAW_END:
        return DrawEnd(*inst);
    case ICM_DRAW_WINDOW:
        return DrawWindow(*inst, reinterpret_cast<const RECT*>(l1));
    case ICM_DRAW_START:
    // Nothing to do: Draw itself starts the playback with its first frame, and CloseDraw stops it.
    case ICM_DRAW_STOP:
        return ICERR_OK;
    case ICM_DECOMPRESS_GET_PALETTE:
    case ICM_GETDEFAULTKEYFRAMERATE:
    case ICM_GETDEFAULTQUALITY:
    case ICM_GETQUALITY:
    case ICM_SETQUALITY:
        return ICERR_UNSUPPORTED;
    default:
        // Messages below ICM_USER are general driver messages, for which Windows has default
        // handling.
        if (msg < ICM_USER)
            return DefDriverProc(id, hdrvr, msg, l1, l2);
        return ICERR_UNSUPPORTED;
    }
}

using Handler = LRESULT (*)(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM);
// Ends with null, which stops the loops in DriverProc. They use the list for load, enable,
// disable, free and open only; other codec messages go to CodecHandler directly, so a further
// handler would not see them.
constexpr Handler kHandlers[] = {CodecHandler, nullptr};

// The about box: dialog "Configure" of the driver's resources, modal over the caller's window.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // Escape and the close button arrive as IDCANCEL, so they end the box as well.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Ids 0 and 1 are not instances, and the default case keeps them away from CodecHandler, which
// would use them as addresses.
LRESULT WINAPI DriverProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2)
{
    Module& m = TheModule();
    if (msg == ICM_ABOUT && id > 1) {
        // The box reads nothing of the module's state but its instance handle, fixed at attach:
        // it runs outside the module lock, so that the application's other threads go on coding
        // while it is up.
        if (l1 != -1)
            DialogBoxParamA(m.instance, "Configure", reinterpret_cast<HWND>(l1), AboutProc, 0);
        return ICERR_OK;
    }
    // The lock is recursive: a status callback that sends the driver another message on the same
    // thread passes instead of deadlocking.
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    switch (msg) {
    case DRV_LOAD:
        // One handler returning 0 fails the load. CodecHandler does so when no board was found.
        for (const Handler* h = kHandlers; *h; ++h)
            if (!(*h)(id, hdrvr, msg, l1, l2))
                return 0;
        return 1;
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_FREE:
        for (const Handler* h = kHandlers; *h; ++h)
            (*h)(id, hdrvr, msg, l1, l2);
        return 1;
    case DRV_OPEN: {
        auto* open = reinterpret_cast<ICOPEN*>(l2);
        // An open without ICOPEN data is not for a stream, for example one made to configure the
        // driver. It gets the id 1, which stands for no instance.
        if (!open)
            return 1;
        // The first handler to return an instance wins; 0 from all of them refuses the open.
        for (const Handler* h = kHandlers; *h; ++h)
            if (LRESULT inst = (*h)(id, hdrvr, msg, l1, l2))
                return inst;
        return 0;
    }
    case DRV_CONFIGURE:
        if (m.boardPresent)
            ShowConfiguration(reinterpret_cast<HWND>(l1));
        return 1;
    case DRV_QUERYCONFIGURE:
        return m.boardPresent ? 1 : 0;
    case DRV_INSTALL:
    case DRV_REMOVE:
        return 1;
    default:
        if (id == 0 || id == 1)
            return DefDriverProc(id, hdrvr, msg, l1, l2);
        return CodecHandler(id, hdrvr, msg, l1, l2);
    }
}

// Reports zero in both values; either pointer may be null.
BOOL WINAPI GetCapability(DWORD* a, DWORD* b)
{
    if (a)
        *a = 0;
    if (b)
        *b = 0;
    return 1;
}

}  // namespace

}  // namespace kvtxcodc

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID)
{
    using namespace kvtxcodc;
    Module& m = TheModule();
    if (fdwReason == DLL_PROCESS_ATTACH) {
        // The about box needs this handle to find its dialog in the library's own resources.
        if (!m.instance)
            m.instance = hinstDLL;
    } else if (fdwReason == DLL_PROCESS_DETACH) {
        // Unloaded without the host's free message: the board is closed here.
        CloseBoard();
    }
    return TRUE;
}

TAVIK_MODULE("kvtxcodc.dll", DllMain);
// Windows looks up an installable driver's entry by this name.
TAVIK_EXPORT_ORDINAL(1, "DriverProc", kvtxcodc::DriverProc);
TAVIK_EXPORT_ORDINAL(2, "GetCapability", kvtxcodc::GetCapability);
