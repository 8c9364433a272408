// The suite's start-up interlock: only one program of the suite starts at a time. A starting
// program sets the start-up flag of the shared state block and clears it once it holds the board
// (its first paint). The flag alone blocks the suite for good when its holder dies while
// starting, so the holder also owns a named mutex for as long as the flag is its: a starter that
// finds the mutex abandoned or unowned while the flag is set knows the flag is stale and clears
// it; a starter that finds the mutex held by a live program ends silently.
#pragma once

#include <windows.h>

#include <SharedStateBlock.h>

class CStartupInterlock {
public:
    // The name of the mutex every program of the suite uses.
    static constexpr const char* kMutexName = "Tavik.StartupFlag";

    // Tests and sets the start-up flag of the block in one step. TRUE: the flag is now this
    // program's (until End); FALSE: another live program is starting.
    static BOOL Begin(SharedStateBlock* pBlock);
    // Clears the flag and lets the mutex go. The thread that called Begin calls it; a later
    // call does nothing.
    static void End(SharedStateBlock* pBlock);
    // Whether this process holds the flag.
    static BOOL IsHeld();
};

// The first steps every program of the suite takes at start-up, each where its own start-up puts
// it.
namespace suitestart {

// The shared state block in the board's common memory (null without a board).
SharedStateBlock* SharedBlock();
// Opens the board (with its splash); when it cannot, says so in the program's name with the stop
// icon. TRUE when the board is open.
BOOL OpenBoard(LPCTSTR lpszAppName);
// Starts OLE; when it cannot, says so and gives the start-up flag back. TRUE when OLE runs.
BOOL InitOle(SharedStateBlock* pBlock, LPCTSTR lpszAppName);

}  // namespace suitestart
