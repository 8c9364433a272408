// The program a test registers for opening exported files: notes the document it was given in
// <root>/shell-open.log and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* root = std::getenv("TAVIK_ROOT");
    if (!root)
        return 1;
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    FILE* f = std::fopen((std::string(root) + "/shell-open.log").c_str(), "a");
    if (!f)
        return 1;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    return 0;
}
