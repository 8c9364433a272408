// prhost: the host editor's side of its plug-ins as a command. It loads every module of its
// plug-in folder, reads each one's property list and drives the kinds it knows.
//
//   prhost [--plugins DIR] list
//   prhost [--plugins DIR] capture FILE [--seconds N | --frames N] [--audio-only] [--still] [--version N]
//
// capture opens the record module's capture window, lets it idle for a second, captures into
// FILE (a Windows or Linux path) until the module answers or Esc is pressed, and prints the
// module's result.
#include "premiere/host.h"
#include "premiere/recording.h"

#include <win32x/paths.h>
#include <win32x/windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: prhost [--plugins DIR] list\n"
                 "       prhost [--plugins DIR] capture FILE [--seconds N | --frames N] [--audio-only] [--still]"
                 " [--version N]\n");
    return 2;
}

std::string KindText(uint32_t kind)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((kind >> shift) & 0xFF);
    return text;
}

bool ParseNumber(const char* text, int& value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 1000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

std::string WindowsPath(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return path;
    char cwd[4096];
    std::string full = path;
    if (!path.empty() && path[0] != '/' && getcwd(cwd, sizeof cwd))
        full = std::string(cwd) + "/" + path;
    return win32::detail::ToWindowsPath(full);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = premiere::DefaultPluginFolder();
    int at = 1;
    if (argc > 2 && std::strcmp(argv[1], "--plugins") == 0) {
        folder = WindowsPath(argv[2]);
        at = 3;
    }
    if (at >= argc)
        return Usage();
    std::string command = argv[at++];
    premiere::CaptureRequest request;
    int version = 3;
    if (command == "capture") {
        if (at >= argc)
            return Usage();
        request.path = WindowsPath(argv[at++]);
        bool limit = false;
        for (; at < argc; ++at) {
            std::string option = argv[at];
            if ((option == "--seconds" || option == "--frames" || option == "--version") && at + 1 < argc) {
                int value = 0;
                if (!ParseNumber(argv[++at], value))
                    return Usage();
                if (option == "--version")
                    version = value;
                else if (limit)
                    return Usage();
                else if (option == "--seconds")
                    request.seconds = value, limit = true;
                else
                    request.frames = value, limit = true;
            } else if (option == "--audio-only") {
                request.video = false;
            } else if (option == "--still") {
                request.still = true;
            } else {
                return Usage();
            }
        }
    } else if (command != "list" || at != argc) {
        return Usage();
    }

    // The capture window is shown where there is a display to show it on (or Qt's offscreen
    // platform asked for); elsewhere it stays formless.
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (command == "capture" && ((display && *display) || (platform && *platform)))
        win32::detail::StartWindowLayer(argc, argv);

    std::vector<premiere::PluginModule> plugins = premiere::LoadPlugins(folder);
    if (command == "list") {
        for (const premiere::PluginModule& plugin : plugins)
            std::printf("%s %s\n", KindText(plugin.kind).c_str(), plugin.path.c_str());
        premiere::UnloadPlugins(plugins);
        return 0;
    }

    int status = 1;
    HMODULE recorder = premiere::FindPlugin(plugins, premiere::FourCC("RECM"));
    if (!recorder || !premiere::RecordSession::FindEntry(recorder)) {
        std::fprintf(stderr, "prhost: no record module in %s\n", folder.c_str());
    } else {
        premiere::Host host(version);
        {
            premiere::RecordSession session(host, premiere::RecordSession::FindEntry(recorder));
            int32_t result = session.Open();
            if (result == premiere::recNoError) {
                DWORD start = GetTickCount();
                while (GetTickCount() - start < 1000) {
                    session.Idle();
                    Sleep(33);
                }
                result = session.Capture(request);
                session.Close();
            }
            std::printf("result %d\n", result);
            status = result == premiere::recNoError || result == 10 ? 0 : 1;
        }
    }
    premiere::UnloadPlugins(plugins);
    return status;
}
