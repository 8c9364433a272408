// prhost: the host editor's side of its plug-ins as a command. It loads every module of its
// plug-in folder, reads each one's property list and drives the kinds it knows.
//
//   prhost [--plugins DIR] list
//   prhost [--plugins DIR] capture FILE [--seconds N | --frames N] [--audio-only] [--still] [--version N]
//                                        [--in TC]
//   prhost [--plugins DIR] deck status | mode N | shuttle S | goto TC | locate TC [--preroll N] | preview | setup
//   prhost [--plugins DIR] play PROJECT [--rate N] [--loop] [--range F T] [--version N]
//   prhost [--plugins DIR] setup [--version N]
//   prhost [--plugins DIR] print PROJECT --at TC
//
// capture opens the record module's capture window, lets it idle for a second, captures into
// FILE (a Windows or Linux path) until the module answers or Esc is pressed, and prints the
// module's result; with --in the device control module first locates the timecode (hh:mm:ss:ff)
// and the capture begins at it. deck drives the device control module: status prints the mode
// and the position, goto follows the deck until the goto has ended, the others print the
// command's result. play hands the play module the project's spans (see premiere/play.h) and
// plays them in the host's window from frame F to frame T (the whole project unless given) at
// N hundredths of the normal speed, until the end or Esc, and prints the last position; setup
// opens the module's settings dialog and prints its result and the choices; print records the
// project onto the deck's tape from the timecode.
#include "premiere/devctl.h"
#include "premiere/host.h"
#include "premiere/play.h"
#include "premiere/recording.h"

#include <win32x/paths.h>
#include <win32x/windows.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: prhost [--plugins DIR] list\n"
                 "       prhost [--plugins DIR] capture FILE [--seconds N | --frames N] [--audio-only] [--still]"
                 " [--version N] [--in TC]\n"
                 "       prhost [--plugins DIR] deck status | mode N | shuttle S | goto TC | locate TC [--preroll N]"
                 " | preview | setup\n"
                 "       prhost [--plugins DIR] play PROJECT [--rate N] [--loop] [--range F T] [--version N]\n"
                 "       prhost [--plugins DIR] setup [--version N]\n"
                 "       prhost [--plugins DIR] print PROJECT --at TC\n");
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

// The device control module of the folder, opened; null when there is none or it does not open.
std::unique_ptr<premiere::DeviceSession> OpenDevice(const std::vector<premiere::PluginModule>& plugins)
{
    premiere::DeviceEntry entry = premiere::DeviceSession::FindEntry(premiere::FindPlugin(plugins, premiere::FourCC("DevC")));
    if (!entry)
        return nullptr;
    auto device = std::make_unique<premiere::DeviceSession>(entry);
    if (device->Call(premiere::dsInit) != 0)
        return nullptr;
    // The first status tells the timecode rule of the deck.
    device->Execute(premiere::cmdStatus);
    return device;
}

int32_t Frames(premiere::DeviceSession& device, const std::string& timecode)
{
    const premiere::DeviceRecord& r = device.Record();
    return premiere::ParseTimecodeFrames(timecode.c_str(), r.timeRate == 25, r.timeFormat == 1);
}

std::string Timecode(const premiere::DeviceRecord& r, int32_t frames)
{
    const bool drop = r.timeRate == 30 && r.timeFormat == 1;
    int h, m, s, f;
    premiere::FramesToTimecode(frames, r.timeRate == 25, drop, &h, &m, &s, &f);
    char text[16];
    std::snprintf(text, sizeof text, drop ? "%02d:%02d:%02d;%02d" : "%02d:%02d:%02d:%02d", h, m, s, f);
    return text;
}

// A goto, followed by status until it has ended.
int32_t GotoAndFollow(premiere::DeviceSession& device, int32_t frames)
{
    const int32_t result = device.Execute(premiere::cmdGoto, 0, frames);
    // The goto runs on while the status reports it (a status gives the mode found at the call
    // before it: a goto still running shows by the second).
    bool seen = false;
    for (int calls = 0; result == 0; ++calls) {
        device.Execute(premiere::cmdStatus);
        if (device.Record().mode == premiere::modeGoto)
            seen = true;
        else if (seen || calls >= 2)
            break;
        Sleep(100);
    }
    device.Execute(premiere::cmdStatus);
    return result;
}

// A locate of the device control module on a thread of the host.
struct LocateJob {
    premiere::DeviceSession* device = nullptr;
    int32_t frame = 0;
    int16_t preroll = 0;
};

DWORD WINAPI LocateThread(LPVOID param)
{
    auto* job = static_cast<LocateJob*>(param);
    job->device->Execute(premiere::cmdLocate, 0, job->frame, job->preroll);
    return 0;
}

int Deck(premiere::DeviceSession& device, int argc, char** argv, int at)
{
    if (at >= argc)
        return Usage();
    const std::string what = argv[at++];
    int value = 0;
    int32_t result = 0;
    if (what == "status" && at == argc) {
        device.Execute(premiere::cmdStatus);
        result = device.Execute(premiere::cmdStatus);
        std::printf("mode %d position %d timecode %s\n", device.Record().mode, device.Record().position,
                    Timecode(device.Record(), device.Record().position).c_str());
    } else if ((what == "mode" || what == "shuttle") && at + 1 == argc) {
        char* end = nullptr;
        const long v = std::strtol(argv[at], &end, 10);
        if (!*argv[at] || *end || v < -32768 || v > 32767)
            return Usage();
        result = device.Execute(what == "mode" ? premiere::cmdNewMode : premiere::cmdShuttle, static_cast<int16_t>(v));
    } else if (what == "goto" && at + 1 == argc) {
        const int32_t frames = Frames(device, argv[at]);
        if (frames < 0)
            return Usage();
        result = GotoAndFollow(device, frames);
        std::printf("position %d timecode %s\n", device.Record().position,
                    Timecode(device.Record(), device.Record().position).c_str());
    } else if (what == "locate" && at < argc) {
        const int32_t frames = Frames(device, argv[at++]);
        if (frames < 0)
            return Usage();
        if (at + 2 == argc && std::strcmp(argv[at], "--preroll") == 0) {
            if (!ParseNumber(argv[at + 1], value) || value > 32767)
                return Usage();
        } else if (at != argc) {
            return Usage();
        }
        result = device.Execute(premiere::cmdLocate, 0, frames, static_cast<int16_t>(value));
    } else if (what == "preview" && at == argc) {
        result = device.Execute(premiere::cmdRecordPreview);
    } else if (what == "setup" && at == argc) {
        result = device.Call(premiere::dsSetup);
    } else {
        return Usage();
    }
    std::printf("result %d\n", result);
    return result < 0 ? 1 : 0;
}

// What prhost play was asked.
struct PlayRequest {
    std::string project;
    int rate = 100;
    bool loop = false;
    int first = 0, last = -1;
    int version = 3;
};

bool ParsePlay(int argc, char** argv, int at, PlayRequest& request)
{
    if (at >= argc)
        return false;
    request.project = argv[at++];
    for (; at < argc; ++at) {
        const std::string option = argv[at];
        if (option == "--rate" && at + 1 < argc) {
            char* end = nullptr;
            const long v = std::strtol(argv[++at], &end, 10);
            if (!*argv[at] || *end || v < -3200 || v > 3200)
                return false;
            request.rate = int(v);
        } else if (option == "--loop") {
            request.loop = true;
        } else if (option == "--range" && at + 2 < argc) {
            if (!ParseNumber(argv[at + 1], request.first) || !ParseNumber(argv[at + 2], request.last) ||
                request.last < request.first)
                return false;
            at += 2;
        } else if (option == "--version" && at + 1 < argc) {
            if (!ParseNumber(argv[++at], request.version))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The host's window the module shows its picture in; Esc or its close box stops play.
constexpr char kPlayWindowClass[] = "PremiereProgramWindow";
volatile bool g_stopPlay = false;

LRESULT CALLBACK PlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_KEYDOWN && wParam == VK_ESCAPE) || message == WM_CLOSE) {
        g_stopPlay = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The host's main window and, inside it, the program window the picture is shown in.
constexpr int kPlayMargin = 8;
HWND MakePlayWindow(HWND* program)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlayWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPlayWindowClass;
    RegisterClassA(&wc);
    RECT frame{0, 0, 720 + 2 * kPlayMargin, 480 + 2 * kPlayMargin};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, kPlayWindowClass, "Program", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    *program = window ? CreateWindowExA(0, kPlayWindowClass, "", WS_CHILD | WS_VISIBLE, kPlayMargin, kPlayMargin, 720,
                                        480, window, nullptr, GetModuleHandleA(nullptr), nullptr)
                      : nullptr;
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CALLBACK PlayStarted(void*) { std::printf("playing\n"); std::fflush(stdout); }

// The host's play of a project: the module's start (1), its timeline (21, 31 a span), the
// picture window (4, 5), activation (13), play (9) followed by its position (8) with the sound
// pumped (11), a stop (10) on Esc, then the timeline and the module ended (12, 2).
int Play(HMODULE module, const PlayRequest& request, const std::function<bool()>& beforePlay = nullptr)
{
    std::string path = request.project;
    DWORD error = 0;
    if (path.size() >= 2 && path[1] == ':' && !win32::detail::ToLinuxPath(path, path, error)) {
        std::fprintf(stderr, "prhost: no project %s\n", request.project.c_str());
        return 1;
    }
    premiere::PlayHost host(request.version);
    host.SetEntry(premiere::PlayHost::FindEntry(module));
    premiere::PlayProject project(host);
    std::string why;
    if (!project.Load(path, &why)) {
        std::fprintf(stderr, "prhost: %s\n", why.c_str());
        return 1;
    }
    int32_t result = host.Start();
    HWND program = nullptr;
    HWND window = MakePlayWindow(&program);
    host.SetMainWindow(window);
    if (result == 0)
        result = host.NewTimeline(program, &project.Sound());
    if (result != 0) {
        std::fprintf(stderr, "prhost: the play module does not play here (%d)\n", result);
        if (window)
            DestroyWindow(window);
        return 1;
    }
    for (const PrCutRecord* cut : project.Cuts())
        host.Insert(cut);
    const intptr_t list = intptr_t(host.List());
    if (beforePlay && !beforePlay()) {
        host.End();
        if (window)
            DestroyWindow(window);
        return 1;
    }
    int32_t fields[8] = {};
    host.Call(4, list, intptr_t(fields));
    PrWindowRecord picture{program, 0, 0, 720, fields[7] ? fields[7] : 480};
    host.Call(5, list, intptr_t(&picture));
    host.Call(13, list, 1);
    const int last = request.last >= 0 ? request.last : project.Frames();
    PrPlayRecord play{request.first * 100, last * 100, request.first * 100, request.loop ? 1 : 0, request.rate, 100,
                      PlayStarted};
    result = host.Call(9, list, intptr_t(&play));
    int32_t position[2] = {};
    if (result == 0) {
        PrAudioRecord audio{};
        audio.reader = &premiere::TimelineSound::ReadSecond;
        for (;;) {
            PumpMessages();
            if (g_stopPlay) {
                host.Call(10, list);
                std::printf("stopped\n");
            }
            host.Call(11, list, intptr_t(&audio));
            host.Call(8, list, intptr_t(position));
            if (position[1] == 0)
                break;
            Sleep(10);
        }
        std::printf("position %d\n", position[0] / 100);
    } else {
        std::fprintf(stderr, "prhost: the play module refused to play (%d)\n", result);
    }
    host.End();
    if (window)
        DestroyWindow(window);
    return result == 0 ? 0 : 1;
}

// Print to tape: once the module has its device (which disarms the board when it is made),
// the device control module locates the timecode with three seconds of pre-roll before the
// picture window is up and the output on; once the deck has reached it the board is armed to
// record (the locate's last step), and the project plays onto the tape.
int Print(HMODULE module, premiere::DeviceSession& device, const PlayRequest& request, const std::string& timecode)
{
    const int32_t frame = Frames(device, timecode);
    if (frame < 0)
        return Usage();
    return Play(module, request, [&] {
        const int16_t preroll = static_cast<int16_t>(3 * device.Record().timeRate);
        GotoAndFollow(device, std::max(0, frame - preroll));
        const int32_t located = device.Execute(premiere::cmdLocate, 0, frame, preroll);
        if (located != 0) {
            std::fprintf(stderr, "prhost: the deck did not reach %s (%d)\n", timecode.c_str(), located);
            return false;
        }
        // The locate runs the deck past the point: it is cued back onto it and waits there in
        // pause, and the board's play makes it ready to record there.
        device.Execute(premiere::cmdNewMode, premiere::modePause);
        GotoAndFollow(device, frame);
        std::printf("located %s\n", Timecode(device.Record(), device.Record().position).c_str());
        return true;
    });
}

// The module's settings dialog over the project's record.
int Setup(HMODULE module, int version)
{
    premiere::PlayHost host(version);
    host.SetEntry(premiere::PlayHost::FindEntry(module));
    if (host.Start() != 0 || !host.Settings()) {
        std::fprintf(stderr, "prhost: the play module did not start\n");
        return 1;
    }
    const int32_t result = host.Setup();
    const PrPlaySettings* s = host.Settings();
    std::printf("result %d\n", result);
    if (s)
        std::printf("monitor %d buffer %d stop %d quick %d colour %d performance %d decision %d\n", s->monitorPreview,
                    s->bufferStatus, s->stopAtFrameDrop, s->quickTransparency, s->colourSpace, s->performance,
                    s->decision);
    return result == 0 || result == 13 ? 0 : 1;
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
    if (command == "play" || command == "setup" || command == "print") {
        PlayRequest play;
        std::string timecode;
        if (command == "print") {
            // print PROJECT --at TC
            if (at + 3 != argc || std::strcmp(argv[at + 1], "--at") != 0)
                return Usage();
            play.project = argv[at];
            timecode = argv[at + 2];
        } else if (command == "play" ? !ParsePlay(argc, argv, at, play)
                                     : !(at == argc || (at + 2 == argc && std::strcmp(argv[at], "--version") == 0 &&
                                                        ParseNumber(argv[at + 1], play.version)))) {
            return Usage();
        }
        const char* display = std::getenv("DISPLAY");
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if ((display && *display) || (platform && *platform))
            win32::detail::StartWindowLayer(argc, argv, win32::detail::kDesktopWindowLayer);
        std::vector<premiere::PluginModule> plugins = premiere::LoadPlugins(folder);
        HMODULE module = premiere::FindPlugin(plugins, premiere::FourCC("PLYM"));
        int status = 1;
        if (!premiere::PlayHost::FindEntry(module)) {
            std::fprintf(stderr, "prhost: no play module in %s\n", folder.c_str());
        } else if (command == "print") {
            std::unique_ptr<premiere::DeviceSession> device = OpenDevice(plugins);
            if (!device) {
                std::fprintf(stderr, "prhost: no device control module to open in %s\n", folder.c_str());
            } else {
                status = Print(module, *device, play, timecode);
                device->Call(premiere::dsClose);
            }
        } else {
            status = command == "play" ? Play(module, play) : Setup(module, play.version);
        }
        premiere::UnloadPlugins(plugins);
        return status;
    }
    premiere::CaptureRequest request;
    int version = 3;
    std::string inTimecode;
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
            } else if (option == "--in" && at + 1 < argc) {
                inTimecode = argv[++at];
            } else {
                return Usage();
            }
        }
    } else if (command != "deck" && (command != "list" || at != argc)) {
        return Usage();
    }

    // The capture window is shown where there is a display to show it on (or Qt's offscreen
    // platform asked for); elsewhere it stays formless.
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((command == "capture" || command == "deck") && ((display && *display) || (platform && *platform)))
        win32::detail::StartWindowLayer(argc, argv, win32::detail::kDesktopWindowLayer);

    std::vector<premiere::PluginModule> plugins = premiere::LoadPlugins(folder);
    if (command == "list") {
        for (const premiere::PluginModule& plugin : plugins)
            std::printf("%s %s\n", KindText(plugin.kind).c_str(), plugin.path.c_str());
        premiere::UnloadPlugins(plugins);
        return 0;
    }

    int status = 1;
    if (command == "deck") {
        std::unique_ptr<premiere::DeviceSession> device = OpenDevice(plugins);
        if (!device) {
            std::fprintf(stderr, "prhost: no device control module to open in %s\n", folder.c_str());
        } else {
            status = Deck(*device, argc, argv, at);
            device->Call(premiere::dsClose);
        }
        premiere::UnloadPlugins(plugins);
        return status;
    }
    // A capture from a timecode: the device control module locates it once the capture is
    // prepared, and the record module begins at the located frame.
    std::unique_ptr<premiere::DeviceSession> device;
    int32_t inFrame = -1;
    LocateJob locate;
    if (!inTimecode.empty()) {
        device = OpenDevice(plugins);
        if (!device) {
            std::fprintf(stderr, "prhost: no device control module to open in %s\n", folder.c_str());
            premiere::UnloadPlugins(plugins);
            return 1;
        }
        inFrame = Frames(*device, inTimecode);
        if (inFrame < 0) {
            premiere::UnloadPlugins(plugins);
            return Usage();
        }
    }
    HMODULE recorder = premiere::FindPlugin(plugins, premiere::FourCC("RECM"));
    if (!recorder || !premiere::RecordSession::FindEntry(recorder)) {
        std::fprintf(stderr, "prhost: no record module in %s\n", folder.c_str());
    } else {
        premiere::Host host(version);
        {
            premiere::RecordSession session(host, premiere::RecordSession::FindEntry(recorder));
            // The locate runs on a thread of the host beside the capture, which waits for the
            // frame; the capture starts once the locate has begun (its first look at the abort
            // callback), three seconds of pre-roll before the frame.
            HANDLE begun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            HANDLE locating = nullptr;
            if (device) {
                device->SetAbort([begun] {
                    SetEvent(begun);
                    return false;
                });
                session.SetBeforeStart([&] {
                    // The goto's status asked the callback too: only the locate's look counts.
                    ResetEvent(begun);
                    locating = CreateThread(nullptr, 0, &LocateThread, &locate, 0, nullptr);
                    if (locating)
                        WaitForSingleObject(begun, INFINITE);
                });
                locate = LocateJob{device.get(), inFrame, static_cast<int16_t>(3 * device->Record().timeRate)};
                // The deck is cued to the pre-roll point first, so that the run into the frame
                // is short.
                GotoAndFollow(*device, std::max(0, inFrame - locate.preroll));
            }
            int32_t result = session.Open();
            if (result == premiere::recNoError) {
                DWORD start = GetTickCount();
                while (GetTickCount() - start < 1000) {
                    session.Idle();
                    Sleep(33);
                }
                result = session.Capture(request);
                session.Close();
                if (locating) {
                    WaitForSingleObject(locating, INFINITE);
                    CloseHandle(locating);
                }
            }
            CloseHandle(begun);
            std::printf("result %d\n", result);
            status = result == premiere::recNoError || result == 10 ? 0 : 1;
        }
    }
    if (device)
        device->Call(premiere::dsClose);
    device.reset();
    premiere::UnloadPlugins(plugins);
    return status;
}
