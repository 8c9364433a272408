// The generated source: each resource's bytes as a string literal, and the table that
// registers them with the module (win32x/resources.h).
#include "rescomp.h"

#include <sstream>

namespace rescomp {
namespace {

// Bytes as a C++ string literal, in lines of a readable length. Octal escapes are always three
// digits long, so a digit after one never joins it.
void Literal(std::ostringstream& os, const std::vector<uint8_t>& data)
{
    if (data.empty()) {
        os << "\"\"";
        return;
    }
    size_t col = 0;
    os << "\"";
    for (size_t i = 0; i < data.size(); ++i) {
        uint8_t b = data[i];
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
            os << static_cast<char>(b);
            col += 1;
        } else {
            static const char digits[] = "01234567";
            os << '\\' << digits[(b >> 6) & 7] << digits[(b >> 3) & 7] << digits[b & 7];
            col += 4;
        }
        if (col >= 96 && i + 1 < data.size()) {
            os << "\"\n    \"";
            col = 0;
        }
    }
    os << "\"";
}

std::string CText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string WriteSource(const std::vector<Resource>& resources, const std::vector<std::string>& scripts)
{
    std::ostringstream os;
    os << "// Made by rescomp from";
    for (const std::string& s : scripts)
        os << " " << s;
    os << ". Edit the scripts, not this file.\n";
    os << "#include <win32x/resources.h>\n\nnamespace {\n\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        os << "const char kData" << i << "[] =\n    ";
        Literal(os, resources[i].data);
        os << ";\n";
    }
    os << "\nconst ::win32::detail::ResourceEntry kResources[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        os << "    {" << (r.type.isName ? CText(r.type.name) : "nullptr") << ", " << (r.type.isName ? 0 : r.type.ordinal)
           << ", " << (r.name.isName ? CText(r.name.name) : "nullptr") << ", " << (r.name.isName ? 0 : r.name.ordinal)
           << ", " << r.language << ", kData" << i << ", " << r.data.size() << "},\n";
    }
    if (resources.empty())
        os << "    {nullptr, 0, nullptr, 0, 0, nullptr, 0},\n";
    os << "};\n\n}  // namespace\n\n";
    os << "TAVIK_RESOURCES(kResources, " << resources.size() << ");\n";
    return os.str();
}

}  // namespace rescomp
