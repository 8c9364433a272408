// The board calls its logic at every field start, before the programs run on it, and lets it
// raise signals and store registers as the kernel side would.
#include "fixture.h"

#include <boardsim/saa7146.h>

using namespace boardsim;
using namespace boardtest;

namespace {

class Recorder : public BoardLogic
{
public:
    void FieldStarted(const FieldStart& field, ChipAccess& chip) override
    {
        seen.push_back(field);
        if (field.field == 3) {
            chip.SetSignal(1, true);
            chip.SetRegister(0x24, 0x1234);
        }
    }
    std::vector<FieldStart> seen;
};

class FieldHook : public BoardTest
{
};

TEST_F(FieldHook, CalledAtEveryFieldWithTheFieldAndTheInterruptsSoFar)
{
    BoardSettings settings;
    settings.standard = VideoStandard::Pal;
    Make(settings);
    Configure(*board);
    auto logic = std::make_shared<Recorder>();
    board->SetBoardLogic(logic);
    board->WriteRegister(saa7146::kIer, saa7146::kStatusRpsI0);
    StartProgram(*board, IdleProgram(Target()));
    board->AdvanceFields(6);
    ASSERT_EQ(logic->seen.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(logic->seen[i].field, board->Fields() - 5 + i);
        EXPECT_EQ(logic->seen[i].first, logic->seen[i].field % 2 == 1);
        EXPECT_TRUE(logic->seen[i].pal);
    }
    // The idle program raises one interrupt a frame; the logic sees those of earlier fields.
    EXPECT_EQ(logic->seen[5].rpsInterrupts - logic->seen[1].rpsInterrupts, 2u);
    EXPECT_EQ(board->ReadRegister(0x24), 0x1234u);
}

TEST_F(FieldHook, SignalRaisedAtAFieldStartReleasesTheWaitingProgramInThatField)
{
    Configure(*board);
    auto logic = std::make_shared<Recorder>();
    board->SetBoardLogic(logic);
    // Waits for signal 1 and then stores a mark.
    ProgramWriter w(Target());
    w.Emit(0x20400000);
    w.Emit(0x9000013B);
    w.Emit(0xAB);
    w.Emit(0x50000000);
    StartProgram(*board, w.Words());
    board->AdvanceFields(2);
    EXPECT_NE(board->ReadRegister(saa7146::kEct1r), 0xABu);
    board->AdvanceFields(1);  // field 3 raises signal 1
    EXPECT_EQ(board->ReadRegister(saa7146::kEct1r), 0xABu);
}

}  // namespace
