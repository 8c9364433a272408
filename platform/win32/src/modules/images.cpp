// The table of images and the declarations that fill it. A declaration runs among the statics
// of its library, so it registers whenever the dynamic loader maps the library: at program
// start for libraries linked at build time, inside dlopen for the others.
#include "modules/images.h"

#include <win32/winerror.h>
#include <win32x/machine.h>
#include <win32x/shared.h>

#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/auxv.h>

namespace fs = std::filesystem;

namespace win32::detail::modules {
namespace {

uint64_t g_registrations = 0;  // guarded by the table lock

uintptr_t BaseOf(const void* address, const char** fileName = nullptr)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info))
        return 0;
    if (fileName)
        *fileName = info.dli_fname;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

uintptr_t ProgramBase()
{
    static uintptr_t base = BaseOf(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return base;
}

// The dynamic loader's lock is taken by dladdr and dlopen, and held by dlopen while a library's
// statics declare it here under the table lock: so the table lock is never held while this
// process asks the dynamic loader. What is needed of it is found before the lock is taken.

// The image at a base, made when missing. The table lock is held (ProgramBase is known).
Image& ImageAt(uintptr_t base, const char* fileName)
{
    auto& images = Images();
    auto it = images.find(base);
    if (it != images.end())
        return *it->second;
    auto image = std::make_unique<Image>();
    image->base = base;
    image->isProgram = base == ProgramBase();
    image->linked = image->isProgram;
    image->linuxPath = image->isProgram ? ProgramPath() : Canonical(fileName ? fileName : "");
    image->registered = ++g_registrations;
    return *images.emplace(base, std::move(image)).first->second;
}

// Where a declaring library lies, found before the table lock is taken.
struct Declarer
{
    uintptr_t base = 0;
    const char* fileName = nullptr;
    explicit Declarer(void* dso)
    {
        ProgramBase();
        base = BaseOf(dso, &fileName);
    }
};

// The table lock is held.
Image& DeclaringImage(void* dso, const Declarer& where)
{
    Image& image = ImageAt(where.base, where.fileName);
    image.dso = dso;
    return image;
}

void Unregister(void* dso)
{
    uintptr_t base = BaseOf(dso);
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Images().find(base);
    // The first declaration destroyed drops the image: its library is being unloaded or the
    // process is ending, and addresses in it are about to go. The program stays: libraries
    // still ask for it while they detach at exit.
    if (it != Images().end() && it->second->dso == dso && !it->second->isProgram)
        Images().erase(it);
}

// The names the attached sections were attached under (the table lock held).
std::map<const SharedSectionDeclaration*, std::string>& SectionNames()
{
    static auto* names = new std::map<const SharedSectionDeclaration*, std::string>;
    return *names;
}

void DetachSection(SharedSectionDeclaration& section)
{
    std::string name;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        auto it = SectionNames().find(&section);
        if (it == SectionNames().end())
            return;
        name = std::move(it->second);
        SectionNames().erase(it);
    }
    void* address = section.Address();
    section.SetAddress(nullptr);
    DetachSharedSection(name.c_str(), address);
}

}  // namespace

bool AttachSections(Image& image)
{
    std::vector<SharedSectionDeclaration*> sections;
    std::string module;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        sections = image.sections;
        module = WindowsFileName(image);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        SharedSectionDeclaration& s = *sections[i];
        if (s.Address())
            continue;
        // One section per variable of the module, the same in every process of the machine.
        const std::string name = module + "/" + s.Name();
        void* address = AttachSharedSection(name.c_str(), s.Image(), s.Size(), nullptr);
        if (!address) {
            DebugLog("the shared section " + name + " (" + std::to_string(s.Size()) +
                     " bytes) cannot be had: another build of the module holds it");
            for (size_t j = i; j-- > 0;)
                DetachSection(*sections[j]);
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(TableLock());
            SectionNames()[&s] = name;
        }
        s.SetAddress(address);
    }
    return true;
}

void DetachSections(Image& image)
{
    std::vector<SharedSectionDeclaration*> sections;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        sections = image.sections;
    }
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        DetachSection(**it);
}

std::mutex& TableLock()
{
    static std::mutex* lock = new std::mutex;  // never destroyed: declarations go at exit
    return *lock;
}

std::map<uintptr_t, std::unique_ptr<Image>>& Images()
{
    static auto* images = new std::map<uintptr_t, std::unique_ptr<Image>>;
    return *images;
}

Image* FindImage(uintptr_t base)
{
    auto it = Images().find(base);
    return it == Images().end() ? nullptr : it->second.get();
}

Image* ImageOfHandle(void* handle)
{
    struct link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    uintptr_t base = BaseOf(map->l_ld);
    if (!base)
        return nullptr;
    ProgramBase();
    std::lock_guard<std::mutex> guard(TableLock());
    return &ImageAt(base, map->l_name);
}

Image& LayerImage()
{
    static Image* layer = [] {
        const char* fileName = nullptr;
        uintptr_t base = BaseOf(reinterpret_cast<const void*>(&LoadLibraryA), &fileName);
        ProgramBase();
        void* handle = fileName ? dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD) : nullptr;
        std::lock_guard<std::mutex> guard(TableLock());
        Image& image = ImageAt(base, fileName);
        image.isLayer = true;
        image.linked = true;
        image.dlHandle = handle;
        return &image;
    }();
    return *layer;
}

Image& ProgramImage()
{
    static Image* program = [] {
        const uintptr_t base = ProgramBase();
        std::lock_guard<std::mutex> guard(TableLock());
        return &ImageAt(base, nullptr);
    }();
    return *program;
}

namespace {

// The program and the layer are known from the start, while no other thread runs: first made
// later, their statics would hold their guards across dladdr and dlopen, which wait for the
// dynamic loader's lock, held by a thread whose dlopen runs declarations that need them.
[[gnu::constructor]] void KnowTheProgramAndTheLayer()
{
    ProgramImage();
    LayerImage();
}

}  // namespace

std::string ModuleStem(const std::string& fileName)
{
    static const char* const kExtensions[] = {".dll", ".drv", ".prm", ".exe", ".so"};
    for (const char* ext : kExtensions) {
        size_t n = strlen(ext);
        if (fileName.size() > n && strcasecmp(fileName.c_str() + fileName.size() - n, ext) == 0)
            return fileName.substr(0, fileName.size() - n);
    }
    if (!fileName.empty() && fileName.back() == '.')
        return fileName.substr(0, fileName.size() - 1);
    return fileName;
}

std::string WindowsFileName(const Image& image)
{
    if (!image.windowsName.empty())
        return image.windowsName;
    std::string stem = ModuleStem(fs::path(image.linuxPath).filename().string());
    return stem + (image.isProgram ? ".exe" : ".dll");
}

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool IsLayerModuleName(const std::string& name)
{
    static const char* const kSystem[] = {"kernel32", "user32",   "gdi32",    "advapi32",
                                          "shell32",  "winmm",    "msvfw32",  "comctl32",
                                          "comdlg32", "ole32",    "winspool"};
    std::string stem = ModuleStem(name);
    for (const char* s : kSystem)
        if (EqualNoCase(stem, s))
            return true;
    return false;
}

}  // namespace win32::detail::modules

namespace win32::detail {

using namespace modules;

ModuleDeclaration::ModuleDeclaration(void* dso, const char* windowsName, DllEntryProc entry) : dso_(dso)
{
    const Declarer where(dso);
    std::lock_guard<std::mutex> guard(TableLock());
    Image& image = DeclaringImage(dso, where);
    if (!image.windowsName.empty())
        DebugLog("module " + image.linuxPath + " is declared twice; the second declaration is ignored");
    else {
        image.windowsName = windowsName ? windowsName : "";
        // A program has no entry point of its own to call.
        image.entry = image.isProgram ? nullptr : entry;
    }
}

ModuleDeclaration::~ModuleDeclaration()
{
    Unregister(dso_);
}

SharedSectionDeclaration::SharedSectionDeclaration(void* dso, const char* name, size_t size)
    : dso_(dso), name_(name), size_(size)
{
    const Declarer where(dso);
    std::lock_guard<std::mutex> guard(TableLock());
    DeclaringImage(dso, where).sections.push_back(this);
}

// A library's sections were detached with its process detach; a program's go with its statics,
// after everything else of it.
SharedSectionDeclaration::~SharedSectionDeclaration()
{
    DetachSection(*this);
    {
        const uintptr_t base = BaseOf(dso_);
        std::lock_guard<std::mutex> guard(TableLock());
        if (modules::Image* image = FindImage(base))
            std::erase(image->sections, this);
    }
    Unregister(dso_);
}

ExportDeclaration::ExportDeclaration(void* dso, const char* name, WORD ordinal, const void* address) : dso_(dso)
{
    const Declarer where(dso);
    std::lock_guard<std::mutex> guard(TableLock());
    Image& image = DeclaringImage(dso, where);
    Export entry{name ? name : "", ordinal, address};
    // A name or ordinal given twice is a fault of the library; the first one stays so that
    // what callers find does not depend on the order of its sources.
    if ((!entry.name.empty() && image.byName.count(entry.name)) || (ordinal && image.byOrdinal.count(ordinal))) {
        DebugLog("export " + (entry.name.empty() ? "#" + std::to_string(ordinal) : entry.name) + " of " +
                 image.linuxPath + " is declared twice; the second declaration is ignored");
        return;
    }
    size_t index = image.exports.size();
    image.exports.push_back(std::move(entry));
    if (!image.exports.back().name.empty())
        image.byName.emplace(image.exports.back().name, index);
    if (ordinal)
        image.byOrdinal.emplace(ordinal, index);
}

ExportDeclaration::~ExportDeclaration()
{
    Unregister(dso_);
}

}  // namespace win32::detail
