// The host editor's side of its plug-in interfaces: the standard record every plug-in gets, the
// memory functions behind it, and the plug-in folder the host loads its modules from. The
// layouts are the host's own; addresses in them are pointers (the records never leave the host's
// process), everything else keeps its width and order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace premiere {

// The memory functions of the callback suite: allocate at +0, free at the fourth slot; the two
// between are the host's and are left empty.
struct MemoryFuncs {
    void* (WINAPI* allocate)(int32_t size);
    void* reserved1;
    void* reserved2;
    void (WINAPI* free)(void* block);
};
static_assert(offsetof(MemoryFuncs, allocate) == 0);
static_assert(offsetof(MemoryFuncs, free) == 3 * sizeof(void*));

// The callback suite: the memory functions in its second slot.
struct CallbackSuite {
    void* reserved0;
    MemoryFuncs* memoryFuncs;
};
static_assert(offsetof(CallbackSuite, memoryFuncs) == sizeof(void*));

// The standard record: the host interface version, then the suite.
struct StandardRecord {
    int32_t version;
    int32_t reserved;
    CallbackSuite* suite;
};
static_assert(offsetof(StandardRecord, version) == 0);
static_assert(offsetof(StandardRecord, suite) == 8);

// Four-character codes as the host compares them: the first character in the highest byte.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// The host's standard record and suite, with its memory functions counting what is
// outstanding; what is still outstanding when the host ends is freed with it. One host a
// process: the memory functions take no context.
class Host {
public:
    explicit Host(int32_t version = 3);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    StandardRecord* Standard() { return &standard_; }
    void SetVersion(int32_t version) { standard_.version = version; }
    int32_t Version() const { return standard_.version; }
    // Blocks allocated through the suite and not freed yet.
    static long Outstanding();

private:
    MemoryFuncs memory_{};
    CallbackSuite suite_{};
    StandardRecord standard_{};
};

// One property of a module's plug-in property list ("PIPL" 16000).
struct PiplProperty {
    uint32_t vendor = 0;
    uint32_t key = 0;
    std::vector<uint8_t> data;
};

// The property list as the host reads it; empty when the resource is missing or malformed.
std::vector<PiplProperty> ReadPipl(HMODULE module);
// The 'kind' of a module's list (0 when there is none).
uint32_t PluginKind(const std::vector<PiplProperty>& pipl);

// A plug-in module of the folder: its Windows path, its handle and its property list.
struct PluginModule {
    std::string path;
    HMODULE module = nullptr;
    std::vector<PiplProperty> pipl;
    uint32_t kind = 0;
};

// The host's plug-in folder: "Plug-ins" in the program folder.
std::string DefaultPluginFolder();
// Loads every module of the folder (Windows or Linux path) that carries a property list; the
// modules without one are freed again. The caller frees the modules with UnloadPlugins.
std::vector<PluginModule> LoadPlugins(const std::string& folder);
void UnloadPlugins(std::vector<PluginModule>& modules);
// The first loaded module of that kind; null when there is none.
HMODULE FindPlugin(const std::vector<PluginModule>& modules, uint32_t kind);

}  // namespace premiere
