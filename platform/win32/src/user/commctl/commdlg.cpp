// The file and colour dialogs: the request taken from OPENFILENAME or CHOOSECOLOR, shown by the
// installed presenter, the answer checked (a folder and files that must exist, a file that
// would be replaced) and written back as Windows returns it. Without a presenter the dialogs
// are cancelled.
#include <windows.h>
#include <commdlg.h>
#include <win32test/commdlg.h>
#include <win32x/commctl.h>
#include <win32x/paths.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace win32::detail {

namespace {

thread_local DWORD t_error = 0;

class Headless : public CommonDialogPresenter {
public:
    FileDialogAnswer presentFile(const FileDialogRequest&) override { return {}; }
    ColorDialogAnswer presentColor(const ColorDialogRequest&) override { return {}; }
};

std::atomic<CommonDialogPresenter*> g_presenter{nullptr};

CommonDialogPresenter& Presenter()
{
    static Headless* headless = new Headless;
    CommonDialogPresenter* p = g_presenter.load();
    return p ? *p : *headless;
}

BOOL Fail(DWORD error)
{
    t_error = error;
    return FALSE;
}

bool Exists(const std::string& path, bool folder)
{
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return false;
    return folder == ((a & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return {};
    std::string folder = path.substr(0, slash);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';  // a drive's root keeps its backslash
    return folder;
}

std::string NameOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a name (without the dot), npos when it has none.
size_t ExtensionAt(const std::string& name)
{
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string::npos : dot + 1;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

BOOL FileDialog(LPOPENFILENAMEA ofn, bool save)
{
    t_error = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return Fail(CDERR_INITIALIZATION);

    FileDialogRequest r;
    r.owner = ofn->hwndOwner;
    r.save = save;
    r.flags = ofn->Flags;
    r.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    if (ofn->lpstrFilter) {
        const char* f = ofn->lpstrFilter;
        while (*f) {
            FileFilter filter;
            filter.description = f;
            f += std::strlen(f) + 1;
            if (!*f)
                break;
            filter.patterns = f;
            f += std::strlen(f) + 1;
            r.filters.push_back(filter);
        }
    }
    r.filterIndex = std::clamp<int>(static_cast<int>(ofn->nFilterIndex), 1, std::max<int>(1, int(r.filters.size())));
    r.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    if (!r.defExt.empty() && r.defExt[0] == '.')
        r.defExt.erase(0, 1);

    // The initial name may carry a folder; lpstrInitialDir wins over it, the current folder
    // comes last.
    std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::string initialFolder = initial.find_first_of("\\/") != std::string::npos ? FolderOf(initial) : "";
    r.fileName = NameOf(initial);
    std::string folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : initialFolder;
    if (folder.empty()) {
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, cwd);
        folder = cwd;
    }
    std::string full;
    DWORD error;
    r.initialDir = FullWindowsPath(folder, full, error) ? full : folder;

    std::string caption = !r.title.empty() ? r.title : save ? "Save As" : "Open";
    FileDialogAnswer a;
    std::vector<std::string> paths;
    for (;;) {
        a = Presenter().presentFile(r);
        if (!a.ok || a.paths.empty())
            return FALSE;  // cancelled: CommDlgExtendedError says 0
        paths.clear();
        for (const std::string& p : a.paths) {
            std::string path = FullWindowsPath(p, full, error) ? full : p;
            if (!r.defExt.empty() && ExtensionAt(NameOf(path)) == std::string::npos)
                path += "." + r.defExt;
            paths.push_back(path);
        }
        std::string chosenFolder = FolderOf(paths[0]);
        r.initialDir = chosenFolder;
        r.fileName = NameOf(paths[0]);
        if (a.filterIndex >= 1)
            r.filterIndex = a.filterIndex;
        if ((r.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !Exists(chosenFolder, true)) {
            MessageBoxA(r.owner, (chosenFolder + "\nThe path does not exist.\nCheck the path and try again.").c_str(),
                        caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        if (r.flags & OFN_FILEMUSTEXIST) {
            auto missing = std::find_if(paths.begin(), paths.end(), [](const std::string& p) { return !Exists(p, false); });
            if (missing != paths.end()) {
                MessageBoxA(r.owner, (NameOf(*missing) + "\nFile not found.\nCheck the file name and try again.").c_str(),
                            caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
        }
        if (save && (r.flags & OFN_OVERWRITEPROMPT) && Exists(paths[0], false)) {
            int answer = MessageBoxA(r.owner, (NameOf(paths[0]) + " already exists.\nDo you want to replace it?").c_str(),
                                     caption.c_str(), MB_YESNO | MB_ICONEXCLAMATION);
            if (answer != IDYES)
                continue;
        }
        break;
    }

    // The answer: a path, or (several files) the folder, NUL, the names, NUL NUL.
    std::string out;
    std::string folder0 = FolderOf(paths[0]);
    WORD offset, extension = 0;
    if (paths.size() == 1 || !(r.flags & OFN_ALLOWMULTISELECT)) {
        out = paths[0];
        out.push_back('\0');
        offset = static_cast<WORD>(out.size() - 1 - NameOf(paths[0]).size());
        size_t ext = ExtensionAt(NameOf(paths[0]));
        extension = static_cast<WORD>(ext == std::string::npos ? out.size() - 1 : offset + ext);
    } else {
        std::string shown = folder0.size() > 3 && folder0.back() == '\\' ? folder0.substr(0, folder0.size() - 1) : folder0;
        out = shown;
        out.push_back('\0');
        offset = static_cast<WORD>(out.size());
        for (const std::string& p : paths) {
            out += NameOf(p);
            out.push_back('\0');
        }
        out.push_back('\0');
    }
    if (out.size() > ofn->nMaxFile) {
        // The buffer cannot take it: its first two bytes say how many characters it would need.
        if (ofn->nMaxFile >= 2) {
            WORD need = static_cast<WORD>(std::min<size_t>(out.size(), 0xFFFF));
            std::memcpy(ofn->lpstrFile, &need, sizeof need);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, out.data(), out.size());
    ofn->nFileOffset = offset;
    ofn->nFileExtension = extension;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = NameOf(paths[0]);
        if (title.size() < ofn->nMaxFileTitle)
            std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
        else
            ofn->lpstrFileTitle[0] = 0;
    }
    ofn->nFilterIndex = static_cast<DWORD>(r.filterIndex);
    ofn->Flags = a.readOnly ? (ofn->Flags | OFN_READONLY) : (ofn->Flags & ~OFN_READONLY);
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    if (!r.defExt.empty()) {
        std::string name = NameOf(paths[0]);
        size_t ext = ExtensionAt(name);
        if (ext == std::string::npos || !SameNoCase(name.substr(ext), r.defExt))
            ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    }
    if (!(ofn->Flags & OFN_NOCHANGEDIR))
        SetCurrentDirectoryA(folder0.c_str());
    return TRUE;
}

}  // namespace

CommonDialogPresenter* SetCommonDialogPresenter(CommonDialogPresenter* presenter)
{
    return g_presenter.exchange(presenter);
}

}  // namespace win32::detail

namespace win32test {

ScriptedCommonDialogs::ScriptedCommonDialogs() : previous_(win32::detail::SetCommonDialogPresenter(this)) {}

ScriptedCommonDialogs::~ScriptedCommonDialogs()
{
    win32::detail::SetCommonDialogPresenter(previous_);
}

void ScriptedCommonDialogs::answerFiles(std::vector<std::string> paths, int filterIndex, bool readOnly)
{
    std::lock_guard<std::mutex> guard(lock_);
    Answer a;
    a.paths = std::move(paths);
    a.filterIndex = filterIndex;
    a.readOnly = readOnly;
    answers_.push_back(std::move(a));
}

void ScriptedCommonDialogs::answerColor(COLORREF color, const std::vector<COLORREF>& custom)
{
    std::lock_guard<std::mutex> guard(lock_);
    Answer a;
    a.color = color;
    a.custom = custom;
    answers_.push_back(std::move(a));
}

void ScriptedCommonDialogs::cancelNext()
{
    std::lock_guard<std::mutex> guard(lock_);
    Answer a;
    a.cancel = true;
    answers_.push_back(std::move(a));
}

std::vector<win32::detail::FileDialogRequest> ScriptedCommonDialogs::fileRequests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return files_;
}

std::vector<win32::detail::ColorDialogRequest> ScriptedCommonDialogs::colorRequests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return colors_;
}

win32::detail::FileDialogAnswer ScriptedCommonDialogs::presentFile(const win32::detail::FileDialogRequest& r)
{
    std::lock_guard<std::mutex> guard(lock_);
    files_.push_back(r);
    win32::detail::FileDialogAnswer out;
    if (answers_.empty())
        return out;
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    if (a.cancel || a.paths.empty())
        return out;
    out.ok = true;
    out.paths = a.paths;
    out.filterIndex = a.filterIndex ? a.filterIndex : r.filterIndex;
    out.readOnly = a.readOnly;
    return out;
}

win32::detail::ColorDialogAnswer ScriptedCommonDialogs::presentColor(const win32::detail::ColorDialogRequest& r)
{
    std::lock_guard<std::mutex> guard(lock_);
    colors_.push_back(r);
    win32::detail::ColorDialogAnswer out;
    std::copy(std::begin(r.custom), std::end(r.custom), out.custom);
    if (answers_.empty())
        return out;
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    if (a.cancel)
        return out;
    out.ok = true;
    out.color = a.color;
    for (size_t i = 0; i < a.custom.size() && i < 16; ++i)
        out.custom[i] = a.custom[i];
    return out;
}

}  // namespace win32test

WIN32_API BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn)
{
    return win32::detail::FileDialog(lpofn, false);
}

WIN32_API BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn)
{
    return win32::detail::FileDialog(lpofn, true);
}

WIN32_API BOOL WINAPI ChooseColorA(LPCHOOSECOLORA lpcc)
{
    using namespace win32::detail;
    t_error = 0;
    if (!lpcc || lpcc->lStructSize != sizeof(CHOOSECOLORA))
        return Fail(CDERR_STRUCTSIZE);
    if (!lpcc->lpCustColors)
        return Fail(CDERR_INITIALIZATION);
    ColorDialogRequest r;
    r.owner = lpcc->hwndOwner;
    r.flags = lpcc->Flags;
    r.initial = (lpcc->Flags & CC_RGBINIT) ? (lpcc->rgbResult & 0xFFFFFF) : 0;
    std::copy(lpcc->lpCustColors, lpcc->lpCustColors + 16, r.custom);
    ColorDialogAnswer a = Presenter().presentColor(r);
    if (!a.ok)
        return FALSE;
    lpcc->rgbResult = a.color & 0xFFFFFF;
    std::copy(a.custom, a.custom + 16, lpcc->lpCustColors);
    return TRUE;
}

WIN32_API DWORD WINAPI CommDlgExtendedError(void)
{
    return win32::detail::t_error;
}
