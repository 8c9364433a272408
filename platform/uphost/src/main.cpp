// uphost: the outside editing application playing a clip list through its playback plug-in.
//
//   uphost [--folder DIR] play LIST [--pal|--ntsc] [--wide] [--start N]
//   uphost [--folder DIR] prepare LIST [--pal|--ntsc] [--wide]
//
// LIST holds one clip a line, "type path in out" (type 1 video with its audio silenced, 2 a
// WAVE clip, 3 video; out exclusive). play prepares the clips, starts the player and prints
// each new position until the player has quit; prepare writes the project file only. DIR (a
// Windows path) is where "KVTXSP.dll" is loaded from, the program folder by default.
#include "uphost/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: uphost [--folder DIR] play LIST [--pal|--ntsc] [--wide] [--start N]\n"
                         "       uphost [--folder DIR] prepare LIST [--pal|--ntsc] [--wide]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder;
    int at = 1;
    if (argc > 2 && std::strcmp(argv[1], "--folder") == 0) {
        folder = argv[2];
        at = 3;
    }
    if (argc - at < 2)
        return Usage();
    std::string command = argv[at++];
    std::string list = argv[at++];
    if (command != "play" && command != "prepare")
        return Usage();
    uphost::Format format;
    LONG start = 0;
    for (; at < argc; ++at) {
        std::string option = argv[at];
        if (option == "--pal")
            format.pal = true;
        else if (option == "--ntsc")
            format.pal = false;
        else if (option == "--wide")
            format.wide = true;
        else if (option == "--start" && command == "play" && at + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++at], &end, 10);
            if (!*argv[at] || *end || v < 0 || v > 0x7FFFFFFF)
                return Usage();
            start = static_cast<LONG>(v);
        } else
            return Usage();
    }
    std::vector<uphost::Clip> clips;
    std::string error;
    if (!uphost::ReadClipList(list, clips, error)) {
        std::fprintf(stderr, "uphost: %s\n", error.c_str());
        return 1;
    }
    uphost::Host host;
    if (!host.Load(folder)) {
        std::fprintf(stderr, "uphost: cannot load KVTXSP.dll%s%s\n", folder.empty() ? "" : " from ", folder.c_str());
        return 1;
    }
    if (!host.Prepare(clips, format, error)) {
        std::fprintf(stderr, "uphost: %s\n", error.c_str());
        return 1;
    }
    if (command == "prepare") {
        std::printf("prepared %zu clips\n", clips.size());
        return 0;
    }
    if (!host.Play(start)) {
        std::fprintf(stderr, "uphost: the player could not be started\n");
        return 1;
    }
    host.RunUntilCallback([](LONG position) {
        std::printf("position %ld\n", static_cast<long>(position));
        std::fflush(stdout);
    });
    host.Stop();
    std::printf("player quit\n");
    return 0;
}
