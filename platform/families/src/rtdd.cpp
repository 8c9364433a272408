// The overlay library of a realtime sibling family: klbdd.so ("klbdd.dll") and zelrdd.so
// ("zelrdd.dll"), FAMILY_OVERLAY naming the module. The simulated families have no overlay of
// their own yet: the library opens for nobody, and the device keeps the picture as its
// still painting.
#include <windef.h>
#include <win32x/exports.h>

extern "C" {

BOOL WINAPI DDOpen(DWORD)
{
    return FALSE;
}
BOOL WINAPI DDClose(DWORD)
{
    return TRUE;
}
BOOL WINAPI DDCanOverlay(DWORD* able, DWORD)
{
    if (able)
        *able = 0;
    return FALSE;
}
BOOL WINAPI DDGetInformation(LPVOID, LPVOID, DWORD)
{
    return FALSE;
}
BOOL WINAPI DDSetColorKey(DWORD, DWORD, DWORD)
{
    return FALSE;
}
BOOL WINAPI DDCreateOverlay(HWND, DWORD, DWORD, DWORD)
{
    return FALSE;
}
BOOL WINAPI DDDestroyOverlay(DWORD)
{
    return FALSE;
}
BOOL WINAPI DDEnableOverlay(const RECT*, const RECT*, DWORD)
{
    return FALSE;
}
BOOL WINAPI DDDisableOverlay(const RECT*, const RECT*, DWORD)
{
    return FALSE;
}
LPVOID WINAPI DDGetSurfaceLinearAddress(void)
{
    return nullptr;
}

}  // extern "C"

TAVIK_MODULE(FAMILY_OVERLAY);
TAVIK_EXPORT(DDOpen);
TAVIK_EXPORT(DDClose);
TAVIK_EXPORT(DDCanOverlay);
TAVIK_EXPORT(DDGetInformation);
TAVIK_EXPORT(DDSetColorKey);
TAVIK_EXPORT(DDCreateOverlay);
TAVIK_EXPORT(DDDestroyOverlay);
TAVIK_EXPORT(DDEnableOverlay);
TAVIK_EXPORT(DDDisableOverlay);
TAVIK_EXPORT(DDGetSurfaceLinearAddress);
