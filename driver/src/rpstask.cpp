// Writing and starting the RPS programs of this process (the programs themselves: programs/rps.cpp).
#include "board.h"

#include <cstring>

namespace kvtx {

RpsTarget CurrentRpsTarget()
{
    RpsTarget t;
    t.rpsPhysical = Proc().kernel.rpsPhysical;
    t.sequences = Proc().difSequences;
    t.revision = Shared().boardRevision == 0x101 ? 0x101 : 0x201;
    return t;
}

bool WriteRpsProgram(const std::vector<uint32_t>& words)
{
    uint8_t* area = Proc().kernel.rpsUser;
    if (!area || words.size() * 4 > kProgramAreaBytes)
        return false;
    std::memcpy(area, words.data(), words.size() * 4);
    return true;
}

void StartIdleProgram()
{
    if (WriteRpsProgram(BuildIdleProgram(CurrentRpsTarget())))
        StartRpsTask0(Proc().kernel.rpsPhysical);
}

}  // namespace kvtx
