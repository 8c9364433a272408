// The effect table of "sfxmotor.dll", the command procedure that every effect answers, and the
// library's two kinds of heap: one for the library, made at load, and one per effect while it
// is in use.
#include "effects.h"
#include "resource.h"

#include "render.h"

#include <win32/libloaderapi.h>
#include <win32/memoryapi.h>
#include <win32/synchapi.h>
#include <win32/timeapi.h>
#include <win32x/exports.h>

#include <atomic>

namespace sfx {
namespace {

// Decides the renderer, the layout of the settings record and the set-up dialog. Lasers have
// neither record nor dialog.
enum class Kind { Laser, Wipe, Slide };

// One effect's fixed identity together with its changeable state. The rows are shared by all
// callers in the process.
struct Effect {
    const char* name;
    Kind kind;
    Direction direction;
    // Refilled at each request for the description. Callers receive a pointer into this buffer,
    // not a copy, so it has to live as long as the library.
    char description[256];
    // The defaults that commands 11 and 12 read and replace (soft wipes and slides).
    int32_t borderWidth;
    // Only the slides read or replace these.
    uint32_t flags;
    // Begins not yet ended, in and out parts counted together; the heap is kept while this is
    // above 0.
    int users;
    HANDLE heap;
};

// The order is part of the interface: a row's index is what Effects takes, what EffectProc is
// built on and the id of the description string. Moving a row means moving all of these.
Effect g_effects[kEffectCount] = {
    {"Laser Left", Kind::Laser, Direction::Left, {}, 0, 0, 0, nullptr},
    {"Laser Right", Kind::Laser, Direction::Right, {}, 0, 0, 0, nullptr},
    {"Laser Up", Kind::Laser, Direction::Up, {}, 0, 0, 0, nullptr},
    {"Laser Down", Kind::Laser, Direction::Down, {}, 0, 0, 0, nullptr},
    {"SoftWipe Left", Kind::Wipe, Direction::Left, {}, 48, 0, 0, nullptr},
    {"SoftWipe Right", Kind::Wipe, Direction::Right, {}, 48, 0, 0, nullptr},
    {"SoftWipe Up", Kind::Wipe, Direction::Up, {}, 48, 0, 0, nullptr},
    {"SoftWipe Down", Kind::Wipe, Direction::Down, {}, 48, 0, 0, nullptr},
    {"SoftSlide Left", Kind::Slide, Direction::Left, {}, 48, 0, 0, nullptr},
    {"SoftSlide Right", Kind::Slide, Direction::Right, {}, 48, 0, 0, nullptr},
    {"SoftSlide Up", Kind::Slide, Direction::Up, {}, 48, 0, 0, nullptr},
    {"SoftSlide Down", Kind::Slide, Direction::Down, {}, 48, 0, 0, nullptr},
};

constexpr const char* kCategory = "SFX";

// Set at process attach, before any command can run; the description strings and set-up dialogs
// are loaded from it.
HINSTANCE g_module = nullptr;

// The library heap, made by the first attach of the process and destroyed by the last detach.
std::atomic<uint32_t> g_busy{0};
// This count and the library heap change only while the busy flag is held.
int g_attachCount = 0;
HANDLE g_libraryHeap = nullptr;
constexpr DWORD kBusyTimeout = 2500;

// Bit 0 of g_busy is the lock. fetch_or returns the old value, so an even answer means this caller
// has just taken it. False after kBusyTimeout milliseconds, and then the caller must not drop the
// flag.
bool TakeBusyFlag()
{
    const DWORD start = timeGetTime();
    while (g_busy.fetch_or(1) & 1) {
        // The unsigned difference stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (timeGetTime() - start >= kBusyTimeout)
            return false;
        Sleep(0);
    }
    return true;
}

void DropBusyFlag()
{
    g_busy.fetch_and(~1u);
}

// The size reported to the host, and also the smallest record SetDefaults accepts.
UINT SettingsSize(Kind kind)
{
    return kind == Kind::Laser ? 0 : kind == Kind::Wipe ? sizeof(SoftWipeSettings) : sizeof(SoftSlideSettings);
}

// A laser answers 1 and leaves the record untouched; the other kinds answer 0 when there is
// nowhere to write.
int GetDefaults(const Effect& effect, void* record)
{
    switch (effect.kind) {
    case Kind::Laser:
        return 1;
    case Kind::Wipe:
        if (!record)
            return 0;
        *static_cast<SoftWipeSettings*>(record) = {sizeof(SoftWipeSettings), effect.borderWidth};
        return 1;
    case Kind::Slide:
        if (!record)
            return 0;
        *static_cast<SoftSlideSettings*>(record) = {sizeof(SoftSlideSettings), effect.borderWidth, effect.flags};
        return 1;
    }
    return 0;
}

int SetDefaults(Effect& effect, const void* record)
{
    if (effect.kind == Kind::Laser)
        return 1;
    // A record starts with its own size. One shorter than the known layout is refused, so no field
    // past its end is read; a longer one is accepted and its extra bytes are ignored.
    if (!record || *static_cast<const uint32_t*>(record) < SettingsSize(effect.kind))
        return 0;
    if (effect.kind == Kind::Wipe) {
        effect.borderWidth = static_cast<const SoftWipeSettings*>(record)->borderWidth;
    } else {
        const auto* slide = static_cast<const SoftSlideSettings*>(record);
        effect.borderWidth = slide->borderWidth;
        effect.flags = slide->flags;
    }
    return 1;
}

int Setup(const Effect& effect, EffectBlock* block)
{
    if (effect.kind == Kind::Laser || !block)
        return 0;
    // Any other side leaves no record to edit, and the answer is 0.
    void* record = block->setupSide == FX_SETUP_IN ? block->inSettings
                   : block->setupSide == FX_SETUP_OUT ? block->outSettings
                                                      : nullptr;
    if (!record)
        return 0;
    const int answer = RunSetupDialog(g_module, effect.kind == Kind::Wipe ? IDD_SOFTWIPE : IDD_SOFTSLIDE,
                                      block->ownerWindow, record);
    // A cancelled dialog (0) and one that could not be made (-1) look the same to the host.
    return answer == 1 ? 1 : 0;
}

// The first user makes the heap and later ones share it. If HeapCreate fails, the count still
// rises, so that the matching End stays balanced, and the heap stays null.
void Begin(Effect& effect)
{
    if (effect.users == 0)
        effect.heap = HeapCreate(0, 0, 0);
    ++effect.users;
}

void End(Effect& effect)
{
    // An end without its begin leaves the count where it is.
    if (effect.users <= 0)
        return;
    if (--effect.users == 0) {
        // Destroying the heap releases whatever is still allocated in it. The pointer is cleared
        // so that a render outside begin and end finds no heap rather than a dead one.
        HeapDestroy(effect.heap);
        effect.heap = nullptr;
    }
}

// Lasers draw from the library heap and so do not depend on a begin; wipes and slides are given
// the heap that Begin made.
int Render(const Effect& effect, Part part, EffectBlock* block)
{
    switch (effect.kind) {
    case Kind::Laser:
        return RenderLaser(effect.direction, part, block, g_libraryHeap);
    case Kind::Wipe:
        return RenderWipe(effect.direction, part, block, effect.heap);
    case Kind::Slide:
        return RenderSlide(effect.direction, part, block, effect.heap);
    }
    return 1;
}

// What the parameter points to depends on the command: a string pointer to fill in, a settings
// record or an effect block. Unknown commands answer 0.
int Command(Effect& effect, uint32_t command, void* parameter)
{
    switch (command) {
    case kFxVersion:
        return FX_INTERFACE_VERSION;
    case kFxName:
        if (parameter)
            *static_cast<const char**>(parameter) = effect.name;
        return 1;
    case kFxCategory:
        if (parameter)
            *static_cast<const char**>(parameter) = kCategory;
        return 1;
    case kFxDescription:
        // The string id is the row's position in the table, 4 for "SoftWipe Left", so effect must
        // be an element of g_effects and not a copy.
        LoadDescription(g_module, int(&effect - g_effects), effect.description, sizeof effect.description);
        if (parameter)
            *static_cast<const char**>(parameter) = effect.description;
        return 1;
    case kFxSettingsSize:
        return int(SettingsSize(effect.kind));
    case kFxGetDefaults:
        return GetDefaults(effect, parameter);
    case kFxSetDefaults:
        return SetDefaults(effect, parameter);
    case kFxHasSetup:
        return effect.kind == Kind::Laser ? 0 : 1;
    case kFxSetup:
        return Setup(effect, static_cast<EffectBlock*>(parameter));
    // In and out parts share one count: if both are open, ending one leaves the heap to the other.
    case kFxInBegin:
    case kFxOutBegin:
        Begin(effect);
        return 1;
    case kFxInEnd:
    case kFxOutEnd:
        End(effect);
        return 1;
    case kFxInRender:
        return Render(effect, Part::In, static_cast<EffectBlock*>(parameter));
    case kFxOutRender:
        return Render(effect, Part::Out, static_cast<EffectBlock*>(parameter));
    }
    return 0;
}

// The command procedure has no argument that says which effect is meant, so each index gets a
// function of its own.
template <int Index>
int WINAPI EffectProc(uint32_t command, void* parameter)
{
    return Command(g_effects[Index], command, parameter);
}

constexpr EFFECTPROC kProcs[kEffectCount] = {
    EffectProc<0>, EffectProc<1>, EffectProc<2>, EffectProc<3>,  EffectProc<4>,  EffectProc<5>,
    EffectProc<6>, EffectProc<7>, EffectProc<8>, EffectProc<9>, EffectProc<10>, EffectProc<11>,
};

// When the flag cannot be taken, FALSE from a process attach makes the load of the library fail.
BOOL AttachStep()
{
    if (!TakeBusyFlag())
        return FALSE;
    if (g_attachCount == 0)
        g_libraryHeap = HeapCreate(0, 0, 0);
    ++g_attachCount;
    DropBusyFlag();
    return TRUE;
}

BOOL DetachStep()
{
    if (!TakeBusyFlag())
        return FALSE;
    // A detach without a counted attach changes nothing, which keeps the count from going below 0.
    if (g_attachCount > 0 && --g_attachCount == 0) {
        HeapDestroy(g_libraryHeap);
        g_libraryHeap = nullptr;
    }
    DropBusyFlag();
    return TRUE;
}

}  // namespace

}  // namespace sfx

using namespace sfx;

// A null answer for an index outside the table lets a caller find the end of the list.
extern "C" EFFECTPROC WINAPI Effects(int index)
{
    return index >= 0 && index < kEffectCount ? kProcs[index] : nullptr;
}

// The module handle is stored before the attach step. Thread notifications do nothing and answer
// TRUE.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_module = instance;
        return AttachStep();
    case DLL_PROCESS_DETACH:
        return DetachStep();
    }
    return TRUE;
}

TAVIK_MODULE("sfxmotor.dll", DllMain);
TAVIK_EXPORT(Effects);
