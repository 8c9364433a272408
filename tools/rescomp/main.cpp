// rescomp: the resource compiler of the build.
//
//   rescomp -o out.cpp [-d out.d] [-I folder]... [-D NAME[=value]]... script.rc...
//
// Compiles the scripts of one module into one C++ source (so that the numbers it gives icon
// images run across them all). Refusals name the file and line and end with status 1; then
// nothing is written.
#include "rescomp.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// Status 2 tells a wrong command line apart from a script or file that fails, which ends with
// status 1.
int Usage()
{
    std::cerr << "usage: rescomp -o out.cpp [-d depfile] [-I folder]... [-D NAME[=value]]... script.rc...\n";
    return 2;
}

std::string DepEscape(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // Unchanged output keeps its time, so that the module is not compiled again for nothing.
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (current == text)
                return true;
        }
    }
    // The text goes to a side file in the same folder, and the rename puts it in place only after
    // the flush has succeeded, so a failed write leaves the old output as it was. The inner block
    // closes the stream before the rename.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string output, depfile;
    std::vector<std::string> includes, scripts;
    std::vector<std::pair<std::string, std::string>> defines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes a value joined to its option ("-oout.cpp") or the next argument ("-o out.cpp"). In
        // the second case it moves i on, so that the loop does not take the value for a script.
        // With no argument left the value is empty, which for -o ends in the usage text.
        auto value = [&](size_t skip) -> std::string {
            if (a.size() > skip)
                return a.substr(skip);
            if (i + 1 >= argc)
                return {};
            return argv[++i];
        };
        if (a.rfind("-o", 0) == 0)
            output = value(2);
        else if (a.rfind("-d", 0) == 0)
            depfile = value(2);
        else if (a.rfind("-I", 0) == 0)
            includes.push_back(value(2));
        else if (a.rfind("-D", 0) == 0) {
            std::string d = value(2);
            // Splits at the first '=' only: "A=b=c" gives A the value "b=c".
            size_t eq = d.find('=');
            defines.push_back(eq == std::string::npos ? std::make_pair(d, std::string("1"))
                                                      : std::make_pair(d.substr(0, eq), d.substr(eq + 1)));
        } else if (!a.empty() && a[0] == '-')
            return Usage();
        else
            scripts.push_back(a);
    }
    if (output.empty() || scripts.empty())
        return Usage();
    try {
        // One Preprocessor serves the scripts in command line order, so macros defined by one
        // script stay visible to those after it.
        rescomp::Preprocessor pre(includes);
        for (auto& [name, v] : defines)
            pre.Define(name, v);
        std::vector<std::vector<rescomp::Token>> tokens;
        for (const std::string& s : scripts) {
            tokens.emplace_back();
            pre.Run(s, tokens.back());
        }
        std::vector<rescomp::Resource> resources = rescomp::ParseScripts(tokens, pre);
        // Only file names go into the generated heading, without folders, so the place of the
        // scripts does not change the text.
        std::vector<std::string> names;
        for (const std::string& s : scripts)
            names.push_back(fs::path(s).filename().string());
        if (!WriteFileAtomically(output, rescomp::WriteSource(resources, names))) {
            std::cerr << "rescomp: cannot write " << output << "\n";
            return 1;
        }
        if (!depfile.empty()) {
            std::string deps = DepEscape(output) + ":";
            for (const std::string& f : pre.FilesRead())
                deps += " \\\n  " + DepEscape(f);
            deps += "\n";
            if (!WriteFileAtomically(depfile, deps)) {
                std::cerr << "rescomp: cannot write " << depfile << "\n";
                return 1;
            }
        }
    } catch (const rescomp::CompileError& e) {
        // A CompileError is printed as it stands, without the "rescomp: " prefix that other
        // exceptions get.
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "rescomp: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
