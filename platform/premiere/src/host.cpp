// The host's standard record, its memory functions and its plug-in folder.
#include "premiere/host.h"

#include <win32x/machine.h>
#include <win32x/paths.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace premiere {
namespace {

// The blocks handed out and not freed yet: what a module left behind goes with the host.
std::mutex g_blocksLock;
// One set for the process: Outstanding and the destructor see the blocks of every Host.
std::unordered_set<void*> g_blocks;

void* WINAPI Allocate(int32_t size)
{
    if (size < 0)
        return nullptr;
    // The extra zeroed byte gives a request of size 0 a real block, and ends text that fills the
    // whole block with a zero.
    void* block = std::calloc(1, size_t(size) + 1);
    if (block) {
        std::lock_guard<std::mutex> lock(g_blocksLock);
        g_blocks.insert(block);
    }
    return block;
}

void WINAPI Free(void* block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(g_blocksLock);
        // Taking the address out first makes a second free of the same block do nothing.
        if (g_blocks.erase(block) == 0)
            return;  // not one of ours, or freed already
    }
    std::free(block);
}

uint32_t ReadWord(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

Host::Host(int32_t version)
{
    memory_.allocate = Allocate;
    memory_.free = Free;
    suite_.memoryFuncs = &memory_;
    standard_.version = version;
    standard_.suite = &suite_;
}

Host::~Host()
{
    std::lock_guard<std::mutex> lock(g_blocksLock);
    // A module must not touch its blocks after this, so it has to be closed before the host goes.
    for (void* block : g_blocks)
        std::free(block);
    g_blocks.clear();
}

long Host::Outstanding()
{
    std::lock_guard<std::mutex> lock(g_blocksLock);
    return static_cast<long>(g_blocks.size());
}

std::vector<PiplProperty> ReadPipl(HMODULE module)
{
    std::vector<PiplProperty> out;
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(16000), "PIPL");
    if (!info)
        return out;
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, info)));
    size_t size = SizeofResource(module, info);
    // Header: version 1 (16-bit), a reserved word, the property count.
    if (!data || size < 10 || (data[0] | data[1] << 8) != 1)
        return out;
    // The count stands at 6 and the properties start at 10, so the words are unaligned and are
    // read byte by byte.
    uint32_t count = ReadWord(data + 6);
    size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes size: the header check covers the first 10 bytes and the clamped step
        // below the rest, so the subtraction cannot wrap.
        if (size - at < 16)
            return {};
        PiplProperty property;
        property.vendor = ReadWord(data + at);
        property.key = ReadWord(data + at + 4);
        uint32_t length = ReadWord(data + at + 12);
        at += 16;
        // A cut-off property discards the whole list, and LoadPlugins then drops the module.
        if (length > size - at)
            return {};
        property.data.assign(data + at, data + at + length);
        // Data is padded to four bytes, so a length of 5 advances by 8; the clamp allows a last
        // property without its padding.
        at += std::min<size_t>((length + 3) & ~size_t(3), size - at);
        out.push_back(std::move(property));
    }
    return out;
}

uint32_t PluginKind(const std::vector<PiplProperty>& pipl)
{
    for (const PiplProperty& p : pipl)
        if (p.vendor == FourCC("8BIM") && p.key == FourCC("kind") && p.data.size() >= 4)
            return ReadWord(p.data.data());
    return 0;
}

std::string DefaultPluginFolder()
{
    return win32::detail::ToWindowsPath(win32::detail::ProgramFolder()) + "\\Plug-ins";
}

std::vector<PluginModule> LoadPlugins(const std::string& folder)
{
    std::string linux = folder;
    // Only a path with a drive letter is converted; another is used as it stands.
    if (folder.size() >= 2 && folder[1] == ':') {
        DWORD error = 0;
        if (!win32::detail::ToLinuxPath(folder, linux, error))
            return {};
    }
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(linux, ec))
        if (entry.path().extension() == ".so")
            files.push_back(entry.path().string());
    // Directory order is unspecified; sorting fixes the load order, and with it which module
    // FindPlugin meets first for a kind.
    std::sort(files.begin(), files.end());
    std::vector<PluginModule> out;
    for (const std::string& file : files) {
        PluginModule plugin;
        plugin.path = win32::detail::ToWindowsPath(file);
        plugin.module = LoadLibraryA(plugin.path.c_str());
        if (!plugin.module)
            continue;
        plugin.pipl = ReadPipl(plugin.module);
        plugin.kind = PluginKind(plugin.pipl);
        // A library without a readable property list is not a plug-in and is released at once.
        if (plugin.pipl.empty()) {
            FreeLibrary(plugin.module);
            continue;
        }
        out.push_back(std::move(plugin));
    }
    return out;
}

// The handle is borrowed from the list and is good until UnloadPlugins.
HMODULE FindPlugin(const std::vector<PluginModule>& modules, uint32_t kind)
{
    for (const PluginModule& plugin : modules)
        if (plugin.kind == kind)
            return plugin.module;
    return nullptr;
}

void UnloadPlugins(std::vector<PluginModule>& modules)
{
    // Released in the reverse of the load order.
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        if (it->module)
            FreeLibrary(it->module);
    modules.clear();
}

}  // namespace premiere
