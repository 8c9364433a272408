// The effect list and the editor's calls. The plug-in is loaded at the first call that needs
// the list, never from the library's own attach: a library may not load another one there.
#include "builtin.h"

#include <fxbroker.h>

#include <win32/libloaderapi.h>
#include <win32x/exports.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace fxbroker {
namespace {

constexpr const char* kPluginName = "sfxmotor.dll";

// The name is a copy of its own, and EffGetTitle hands out a pointer into it.
struct Effect {
    std::string name;
    EFFECTPROC proc;
};

std::once_flag g_loadOnce;
// Filled once under g_loadOnce and not changed afterwards. That is why it is read without a lock,
// and why pointers to its entries and names stay valid.
std::vector<Effect> g_effects;

// The program folder as a Windows path with its trailing backslash.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    // The null module means the program itself, not this library. On failure the length is 0, no
    // backslash is found and the folder comes back empty.
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

void LoadPlugin()
{
    // The built-in effect goes in before anything can fail, so it is effect 0 even when the
    // folder, the plug-in or its export cannot be had.
    g_effects.push_back({kDissolveName, DissolveEffect()});

    // Only the program folder's copy: never a library of the same name elsewhere.
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return;
    HMODULE module = LoadLibraryA((folder + kPluginName).c_str());
    if (!module)
        return;
    auto effects = reinterpret_cast<EFFECTSPROC>(GetProcAddress(module, "Effects"));
    if (!effects) {
        FreeLibrary(module);
        return;
    }
    // Only a null procedure ends the list; an effect with another interface version or no name is
    // skipped. Places can therefore differ from the plug-in's own indexes: if its effect 0 is
    // skipped, its effect 1 takes place 1, right after the built-in one.
    for (int index = 0;; ++index) {
        EFFECTPROC proc = effects(index);
        if (!proc)
            break;
        if (proc(kFxVersion, nullptr) != FX_INTERFACE_VERSION)
            continue;
        const char* name = nullptr;
        if (!proc(kFxName, &name) || !name)
            continue;
        g_effects.push_back({name, proc});
    }
    // The library stays loaded for the process: its procedures are in the list.
}

const std::vector<Effect>& Effects()
{
    // Callers that arrive during the first load wait for it to finish, so none sees a half-filled
    // list.
    std::call_once(g_loadOnce, LoadPlugin);
    return g_effects;
}

// The effect of a name and its identity (its place in the list, from 1); null and 0 for none.
const Effect* Find(const char* name, uint32_t* identity = nullptr)
{
    // Cleared before the first return, so a block used again does not keep the identity of an
    // earlier name.
    if (identity)
        *identity = 0;
    // A part without an effect is settled here, before the list is asked for, so it does not cause
    // the plug-in to be loaded.
    if (!name)
        return nullptr;
    const auto& effects = Effects();
    for (size_t i = 0; i < effects.size(); ++i) {
        // The match is exact, including case. If two effects share a name, the first in the list
        // wins.
        if (effects[i].name == name) {
            if (identity)
                *identity = uint32_t(i + 1);
            return &effects[i];
        }
    }
    return nullptr;
}

bool BlockUsable(const EffectBlock* block)
{
    // A larger block is accepted, a smaller one refused, because the calls read and write fields
    // up to the end of the record.
    return block && block->size >= sizeof(EffectBlock);
}

// The effects of the block's two parts, with their identities written into the block.
struct Parts {
    const Effect* in;
    const Effect* out;
};

Parts PartsOf(EffectBlock* block)
{
    // Both identities are written before any procedure gets the block, so an effect can compare
    // them from its begin command on.
    Parts parts{Find(block->inName, &block->inIdentity), Find(block->outName, &block->outIdentity)};
    return parts;
}

}  // namespace
}  // namespace fxbroker

using namespace fxbroker;

const char* WINAPI EffGetTitle(int index)
{
    const auto& effects = Effects();
    if (index < 0 || size_t(index) >= effects.size())
        return nullptr;
    return effects[size_t(index)].name.c_str();
}

UINT WINAPI EffGetParamSize(const char* name)
{
    const Effect* effect = Find(name);
    if (!effect)
        return 0;
    // A negative answer counts as no settings, since the conversion to UINT would turn it into a
    // huge size.
    const int size = effect->proc(kFxSettingsSize, nullptr);
    return size > 0 ? UINT(size) : 0;
}

BOOL WINAPI EffGetParam(const char* name, void* settings)
{
    const Effect* effect = Find(name);
    if (!effect || !settings)
        return FALSE;
    return effect->proc(kFxGetDefaults, settings) != 0;
}

BOOL WINAPI EffSetupQuery(const char* name)
{
    const Effect* effect = Find(name);
    return effect && effect->proc(kFxHasSetup, nullptr) != 0;
}

const char* WINAPI EffGetDescription(const char* name)
{
    const Effect* effect = Find(name);
    const char* text = nullptr;
    if (!effect || !effect->proc(kFxDescription, &text))
        return nullptr;
    return text;
}

BOOL WINAPI EffSetup(EffectBlock* block)
{
    if (!BlockUsable(block))
        return FALSE;
    // Any side other than 1 or 3 gives a null name, which Find turns into no effect and so into
    // FALSE.
    const char* name = block->setupSide == FX_SETUP_IN ? block->inName
                       : block->setupSide == FX_SETUP_OUT ? block->outName
                                                          : nullptr;
    const Effect* effect = Find(name);
    if (!effect)
        return FALSE;
    return effect->proc(kFxSetup, block) == 1;
}

BOOL WINAPI EffCalculateBegin(EffectBlock* block)
{
    if (!BlockUsable(block))
        return FALSE;
    const Parts parts = PartsOf(block);
    // The drawing bracket opens before the effects begin and closes in EffCalculateEnd after they
    // end, so their begin and end commands run inside it.
    EffTextCalculateBegin();
    if (parts.in)
        parts.in->proc(kFxInBegin, block);
    if (parts.out)
        parts.out->proc(kFxOutBegin, block);
    return TRUE;
}

BOOL WINAPI EffCalculate(EffectBlock* block)
{
    if (!BlockUsable(block))
        return FALSE;
    const Parts parts = PartsOf(block);
    const int64_t frame = block->currentFrame;
    // The in part is tested first and wins where the parts overlap. With a title of 100 frames, in
    // 20 and out 30, frames 0 to 19 go to the in effect, 70 to 99 to the out effect and 20 to 69
    // are drawn plainly. A part whose effect is not found is drawn plainly too, unless the other
    // part covers the frame. The 64-bit subtraction keeps extreme lengths from overflowing.
    if (parts.in && frame < block->inLength)
        parts.in->proc(kFxInRender, block);
    else if (parts.out && frame >= int64_t(block->titleLength) - block->outLength)
        parts.out->proc(kFxOutRender, block);
    else
        EffTextCalculate(block->element, block->frameBuffer, block->framePitch, block->frameWidth,
                         block->frameHeight, block->titleX, 1, block->titleY, 1, FX_OPAQUE, 0);
    return TRUE;
}

BOOL WINAPI EffCalculateEnd(EffectBlock* block)
{
    if (!BlockUsable(block))
        return FALSE;
    // The parts are looked up by name again, as in every call of a render, so the names in the
    // block must stay the same from begin to end.
    const Parts parts = PartsOf(block);
    if (parts.in)
        parts.in->proc(kFxInEnd, block);
    if (parts.out)
        parts.out->proc(kFxOutEnd, block);
    EffTextCalculateEnd();
    return TRUE;
}

TAVIK_MODULE("FXBROKER.dll");
TAVIK_EXPORT(EffGetTitle);
TAVIK_EXPORT(EffGetParamSize);
TAVIK_EXPORT(EffGetParam);
TAVIK_EXPORT(EffSetupQuery);
TAVIK_EXPORT(EffGetDescription);
TAVIK_EXPORT(EffSetup);
TAVIK_EXPORT(EffCalculateBegin);
TAVIK_EXPORT(EffCalculate);
TAVIK_EXPORT(EffCalculateEnd);
// From here on the entries are the drawing calls that plug-ins use, exported beside those of the
// editor.
TAVIK_EXPORT(EffTextCalculateBegin);
TAVIK_EXPORT(EffTextCalculateEnd);
TAVIK_EXPORT(EffTextCalculate);
TAVIK_EXPORT(EffSlideCalculate);
