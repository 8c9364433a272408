// Providers found by name: the drivers of devices, the window layers. A library that provides
// one registers it from its static initialiser; a name nobody registered yet is looked for once
// in the library of that name, which registers it as it loads and then stays loaded. Names
// compare without regard to case.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <dlfcn.h>

namespace win32::detail {

template <typename Provider>
class NamedProviders {
public:
    // Registers (or replaces) the provider of a name; an empty provider removes it.
    void set(const std::string& name, Provider provider)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (provider)
            providers_[Lower(name)] = std::move(provider);
        else
            providers_.erase(Lower(name));
    }

    // The provider of a name, or an empty one. When none is registered, loads libraryOf(the
    // lower-case name) once (outside the lock: its static initialiser registers) and looks again.
    template <typename LibraryOf>
    Provider find(const std::string& name, LibraryOf libraryOf)
    {
        std::string key = Lower(name);
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = providers_.find(key);
            if (it != providers_.end())
                return it->second;
            if (!loadTried_.insert(key).second)
                return Provider();
        }
        std::string library = libraryOf(key);
        if (library.empty() || !::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL))
            return Provider();
        std::lock_guard<std::mutex> guard(lock_);
        auto it = providers_.find(key);
        return it != providers_.end() ? it->second : Provider();
    }

private:
    static std::string Lower(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    }

    std::mutex lock_;
    std::map<std::string, Provider> providers_;  // by lower-case name
    std::set<std::string> loadTried_;
};

}  // namespace win32::detail
