// A host of the play module for tests: it loads the module from the plug-in folder as the host
// editor does and hands it a host record with registration, memory and timeline callbacks and
// the project values of an NTSC DV project. It links none of the module's pieces.
#pragma once

#include "premiere/PrPlayHost.h"

#include <windows.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace playhost {

typedef int32_t(WINAPI* PlayEntry)(int32_t selector, PrHostRecord* host, intptr_t a, intptr_t b);

// The module's Windows path in the program folder's plug-in folder.
inline std::string ModulePath()
{
    return win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\pm-Sarvico Trelvix.prm";
}

class Host {
public:
    explicit Host(int32_t version = 3)
    {
        current = this;
        registration.registerClass = [](uint32_t code, void* settings) -> int32_t {
            current->registered.emplace_back(code, settings);
            return 0;
        };
        memory.newPtr = [](int32_t size) -> void* {
            ++current->allocations;
            return std::calloc(1, size_t(size));
        };
        memory.disposePtr = [](void* block) {
            current->released.push_back(block);
            std::free(block);
        };
        memory.newHandle = [](int32_t size) -> void** {
            auto** handle = static_cast<void**>(std::calloc(1, sizeof(void*) + sizeof(int32_t)));
            *handle = std::calloc(1, size_t(size));
            std::memcpy(handle + 1, &size, sizeof size);
            return handle;
        };
        memory.disposeHandle = [](void** handle) {
            if (handle)
                std::free(*handle);
            std::free(handle);
        };
        memory.getHandleSize = [](void** handle) -> int32_t {
            int32_t size = 0;
            std::memcpy(&size, handle + 1, sizeof size);
            return size;
        };
        memory.lockHandle = [](void** handle) -> void* { return *handle; };
        memory.unlockHandle = [](void**) {};
        timeline.rebuild = [](int32_t a, int32_t start, int32_t end, int32_t all) -> int32_t {
            current->rebuilds.push_back({a, start, end, all});
            return 0;
        };
        timeline.invalidateRange = [](int32_t, int32_t, int32_t, int32_t, const char*) -> int32_t { return 0; };
        timeline.mainWindow = []() -> HWND { return nullptr; };
        timeline.currentPosition = [](void*) -> int32_t { return current->position; };
        utilities.memory = &memory;
        utilities.timeline = &timeline;
        record.version = version;
        record.registration = &registration;
        record.utilities = &utilities;
        record.projectValue = [](void*, int32_t id) -> int32_t {
            auto it = current->values.find(id);
            return it == current->values.end() ? 0 : it->second;
        };
        values = {{1, 720}, {2, 480}, {11, 100}, {12, 2997}, {6, 2}, {8, 2}, {9, 16}, {10, 48000}, {13, 262174}};
        cut.frameDuration = 100;
        cut.audio = &audio;
    }
    ~Host()
    {
        Unload();
        current = nullptr;
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the module (its start runs now); FALSE when it did not load or has no entry.
    bool Load(const std::string& path = ModulePath())
    {
        module = LoadLibraryA(path.c_str());
        entry = module ? std::bit_cast<PlayEntry>(GetProcAddress(module, "xPlayEntry")) : nullptr;
        return entry != nullptr;
    }
    // Ends what the host made and frees the module (its exit runs now).
    void Unload()
    {
        if (module) {
            if (list)
                Call(12, intptr_t(list));
            list = nullptr;
            if (started)
                Call(2);
            started = false;
            FreeLibrary(module);
        }
        module = nullptr;
        entry = nullptr;
    }
    int32_t Call(int32_t selector, intptr_t a = 0, intptr_t b = 0) { return entry(selector, &record, a, b); }
    // Selector 1, as the host calls it at its start.
    int32_t Start()
    {
        started = true;
        return Call(1);
    }
    // Selector 21 for the host's timeline; the list is kept for the later selectors.
    int32_t NewTimeline()
    {
        void* made = nullptr;
        const int32_t result = Call(21, intptr_t(&made), intptr_t(&cut));
        list = made;
        return result;
    }

    static inline Host* current = nullptr;
    HMODULE module = nullptr;
    PlayEntry entry = nullptr;
    bool started = false;
    void* list = nullptr;
    std::map<int32_t, int32_t> values;
    std::vector<std::pair<uint32_t, void*>> registered;
    std::vector<std::vector<int32_t>> rebuilds;
    std::vector<void*> released;
    int allocations = 0;
    int32_t position = -1;
    PrRegistration registration{};
    PrMemoryGroup memory{};
    PrTimelineGroup timeline{};
    PrUtilityTable utilities{};
    PrHostRecord record{};
    PrAudioRecord audio{};
    PrCutDescription cut{};
};

}  // namespace playhost
