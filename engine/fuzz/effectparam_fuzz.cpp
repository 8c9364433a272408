/*
 * Loads an effect instance from arbitrary archive bytes and checks that whatever is accepted
 * survives a store and a second load. An input refused with an MFC exception ends the run quietly
 * once the half-loaded instance has been checked. A broken rule calls std::abort, which a fuzzer
 * records as a crash.
 */
#include "effectparam_fuzz.h"

#include "EffectParam.h"

#include <cstdlib>
#include <cstring>

namespace effectparamfuzz {

namespace {

// The memory file only borrows the buffer, so the caller still frees it. Exceptions other than
// MFC's are not caught and end the run as a failure.
bool Load(CEffectParam& param, BYTE* data, UINT size)
{
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load);
    try {
        param.Serialize(ar);
        ar.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        ar.Abort();
        // A failed load leaves a consistent instance: a block only with its size.
        if ((param.m_pData == nullptr) != (param.m_dwDataSize == 0))
            std::abort();
        return false;
    }
}

}  // namespace

void RunOne(const uint8_t* data, size_t size)
{
    // The archive works on its own copy: the memory file may not change the input.
    BYTE* copy = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    CEffectParam param;
    bool loaded = Load(param, copy, static_cast<UINT>(size));
    // Freed before the instance is used again, so the instance must hold its own copy of the data
    // block.
    std::free(copy);
    if (!loaded)
        return;

    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        param.Serialize(ar);
        ar.Close();
    }
    // Read before Detach, which leaves the file empty. The detached buffer belongs to this
    // function and comes from malloc, hence std::free below.
    ULONGLONG length = stored.GetLength();
    BYTE* bytes = stored.Detach();
    CEffectParam again;
    if (!Load(again, bytes, static_cast<UINT>(length)))
        std::abort();
    std::free(bytes);
    // Sizes are compared before the bytes, so memcmp stays within both blocks, and it is skipped
    // for an empty block, whose pointer is null.
    if (again.m_strName != param.m_strName || again.IsPal() != param.IsPal() ||
        again.m_Info.nSafeLeft != param.m_Info.nSafeLeft || again.m_Info.nSafeTop != param.m_Info.nSafeTop ||
        again.m_Info.nSafeWidth != param.m_Info.nSafeWidth || again.m_Info.nSafeHeight != param.m_Info.nSafeHeight ||
        again.m_dwDataSize != param.m_dwDataSize ||
        (param.m_dwDataSize && std::memcmp(again.m_pData, param.m_pData, param.m_dwDataSize) != 0))
        std::abort();
}

}  // namespace effectparamfuzz

#ifdef EFFECTPARAM_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    effectparamfuzz::RunOne(data, size);
    return 0;
}
#endif
