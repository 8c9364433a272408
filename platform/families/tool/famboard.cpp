// famboard: the simulated board of a sibling family, looked at and moved by hand.
//   famboard status <family>        state, counter, limit, ring frames, frames output, error
//   famboard step <family> <n>      outputs up to n frames (a board on the manual clock)
//   famboard error <family>         raises an output error
//   famboard plug|pull <family>     plugs a DV deck into the DV port, or pulls it
#include <families/board.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    std::istringstream in(commandLine ? commandLine : "");
    std::string verb, family;
    in >> verb >> family;
    if (verb.empty() || family.empty()) {
        std::fprintf(stderr, "usage: famboard status|step|error|plug|pull <family> [frames]\n");
        return 2;
    }
    families::FamilyBoard* board = families::FamilyBoard::Open(family);
    if (!board) {
        std::fprintf(stderr, "famboard: the board of %s cannot be had\n", family.c_str());
        return 1;
    }
    if (verb == "step") {
        long n = 0;
        if (!(in >> n) || n < 0) {
            std::fprintf(stderr, "famboard: step needs a number of frames\n");
            return 2;
        }
        board->Step(uint32_t(n));
    } else if (verb == "error") {
        board->RaiseOutputError();
    } else if (verb == "plug" || verb == "pull") {
        board->PlugDeck(verb == "plug");
    } else if (verb != "status") {
        std::fprintf(stderr, "famboard: unknown command %s\n", verb.c_str());
        return 2;
    }
    const families::BoardStatus s = board->Status();
    std::printf("state=%u counter=%u limit=%u ring=%u output=%u error=%d standard=%s deck=%d\n", s.state, s.counter,
                s.limit, s.ringFrames, s.logged, s.error ? 1 : 0, s.pal ? "PAL" : "NTSC", s.deck ? 1 : 0);
    return 0;
}
