// Little-endian words and chunk ids of the RIFF files the engine reads and writes.
#pragma once

#include <windows.h>

#include <cstring>

namespace riff {

inline DWORD Get32(const BYTE* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
inline WORD Get16(const BYTE* p)
{
    return WORD(p[0] | p[1] << 8);
}
inline void Set32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
inline void Set16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline bool IsId(const BYTE* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}
inline void SetId(BYTE* p, const char* id)
{
    std::memcpy(p, id, 4);
}
// A chunk id is four characters of printable ASCII (blanks allowed, as in "REF "): what tells
// whether an odd-sized chunk is followed by its pad byte, which some writers leave out.
inline bool LooksLikeChunkId(const BYTE* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

}  // namespace riff
