// The resource compiler run on scripts that the test writes: refusals name the file and line
// and write nothing; a good script lists what it read for the build.
#include "testroot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder, held in dir_, where its scripts, the generated out.cpp and the
// dependency list out.d all lie. Compile runs the compiler on a script in that folder, and Made
// tells whether a file is there afterwards.
class Compiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the trailing X letters, so it needs a writable
        // buffer that the string owns, not a literal.
        std::string tmpl = (fs::temp_directory_path() / "rescomp-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // Set only once the folder exists. If mkdtemp fails, dir_ stays empty, and TearDown, which
        // still runs, then removes nothing.
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // With an error code argument remove_all does not throw, so a folder that cannot be
        // deleted does not turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the bytes as given, among them the lone \xFF of one refusal case. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // compiler starts; an older file of that name is replaced.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    win32test::ProgramRun Compile(const std::string& script)
    {
        // The compiler lies beside the program folder, among the build's host tools.
        std::string rescomp = fs::relative(RESCOMP_PATH, win32test::TestProgramFolder()).string();
        return win32test::RunTestProgram(rescomp + " -o " + dir_ + "/out.cpp -d " + dir_ + "/out.d -I " +
                                         LAYER_INCLUDE + " " + dir_ + "/" + script);
    }
    bool Made(const std::string& name) const { return fs::exists(dir_ + "/" + name); }
    std::string dir_;
};

TEST_F(Compiler, RefusalsNameTheFileAndLine)
{
    // Two cases check that the compiler comes to an end at all: LOOP is not expanded again inside
    // its own expansion and so is left as an unknown name, and bad.rc, which includes itself,
    // stops at the nesting limit.
    struct Case {
        const char* script;
        const char* file;  // the file the refusal names
        int line;
        // Looked up as a part of the output, so it may stop before a detail that varies, as
        // "(first at" does.
        const char* message;
    } cases[] = {
        {"1 VERSIONINFO\nBEGIN\nEND\n", "bad.rc", 1, "unsupported resource statement VERSIONINFO"},
        {"1 DIALOG 0, 0, 10, 10\nSTYLE 0\nSIZEGRIP 3\nBEGIN\nEND\n", "bad.rc", 3, "unsupported dialog statement SIZEGRIP"},
        {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 2, 3, 4, 5\nEND\n", "bad.rc", 3, "unsupported control statement SLIDER"},
        {"#include <windows.h>\n1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP |\n  BS_NOPE\nBEGIN\nEND\n", "bad.rc", 4, "unknown name BS_NOPE"},
        {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n  MENUSEPARATOR\nEND\n", "bad.rc", 4, "unsupported menu statement MENUSEPARATOR"},
        {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, VIRTKEY, HYPER\nEND\n", "bad.rc", 3, "unsupported accelerator option HYPER"},
        {"1 TOOLBAR 16, 15\nBEGIN\n  BUTTON 1\n  SPACER\nEND\n", "bad.rc", 4, "unsupported toolbar statement SPACER"},
        {"\n#include \"nothere.h\"\n", "bad.rc", 2, "cannot find include file"},
        {"#include \"stop.h\"\n", "stop.h", 2, "#error stop here"},
        {"1 BITMAP \"none.bmp\"\n", "bad.rc", 1, "cannot find file"},
        {"1 BITMAP \"stop.h\"\n", "bad.rc", 1, "is not a BMP file"},
        {"1 ICON \"stop.h\"\n", "bad.rc", 1, "is not an icon file"},
        {"STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", "bad.rc", 3, "string is not closed"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "bad.rc", 4, "string 1 defined twice (first at"},
        {"1 RCDATA BEGIN 1 END\n\n1 RCDATA BEGIN 2 END\n", "bad.rc", 3, "resource defined twice"},
        {"#if 1\n1 RCDATA BEGIN 1 END\n", "bad.rc", 1, "#if without #endif"},
        {"#endif\n", "bad.rc", 1, "#endif without #if"},
        {"1 RCDATA\nBEGIN\n  \"ok\"\n  \"\xFF\"\nEND\n", "bad.rc", 4, "the file is not UTF-8"},
        {"1 RCDATA BEGIN 70000 END\n", "bad.rc", 1, "out of 16-bit range"},
        {"1 RCDATA BEGIN 1 / 0 END\n", "bad.rc", 1, "division by zero"},
        {"1 RCDATA\nBEGIN\n  1, 2\n", "bad.rc", 3, "data block is not closed"},
        {"1 DIALOG 0, 0, 10\n", "bad.rc", 1, "',' expected"},
        {"1 ACCELERATORS\nBEGIN\nEND\n", "bad.rc", 1, "ACCELERATORS without entries"},
        {"1 MENU\nBEGIN\n  POPUP \"a\"\n  BEGIN\n  END\nEND\n", "bad.rc", 5, "POPUP without items"},
        {"#define LOOP LOOP + 1\n1 RCDATA BEGIN LOOP END\n", "bad.rc", 2, "unknown name LOOP"},
        {"#include \"bad.rc\"\n", "bad.rc", 1, "includes nested too deeply"},
        {"#pragma code_page(932)\n", "bad.rc", 1, "only code_page(65001)"},
        {"1 DIALOG 0, 0, 10, 10\nFONT 8, \"Arial\", 400\nBEGIN\nEND\n", "bad.rc", 2, "need DIALOGEX"},
        {"/* open\n comment\n", "bad.rc", 1, "comment is not closed"},
        {"DIALOG 0, 0, 1, 1\n", "bad.rc", 1, "DIALOG needs a resource name before it"},
        {"1 RCDATA BEGIN 'toolong' END\n", "bad.rc", 1, "character constant of 7 characters"},
        {"1 RCDATA BEGIN\n" "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "1 END\n", "bad.rc", 2, "expression nested too deeply"},
    };
    // Serves three cases: its second line raises the #error, which must be reported against stop.h
    // and not against bad.rc, and as a file that exists but holds no image it is refused by BITMAP
    // and ICON.
    Write("stop.h", "#define FINE 1\n#error stop here\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Write("bad.rc", c.script);
        win32test::ProgramRun r = Compile("bad.rc");
        EXPECT_EQ(r.code, 1);
        std::string where = "/" + std::string(c.file) + ":" + std::to_string(c.line) + ": error: ";
        EXPECT_NE(r.output.find(where), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // The folder is not emptied between cases, so an out.cpp written by one case would fail
        // the later ones as well.
        EXPECT_FALSE(Made("out.cpp"));
    }
}

TEST_F(Compiler, GoodScriptListsWhatItReadForTheBuild)
{
    fs::create_directory(dir_ + "/sub");
    // The copy lies in a subfolder under another name, so the list can only show it if the
    // compiler notes the path that it really opened.
    fs::copy_file(std::string(RESOURCE_FILES) + "/tiny.bmp", dir_ + "/sub/pic.bmp");
    Write("ids.h", "#define IDB_PIC 5\n");
    // Two levels of escapes: the script holds "sub\\pic.bmp", which the compiler reads as
    // sub\pic.bmp and must find as sub/pic.bmp. The statement's name, IDB_PIC, comes from the
    // included header.
    Write("good.rc", "#include \"ids.h\"\nIDB_PIC BITMAP \"sub\\\\pic.bmp\"\n");
    win32test::ProgramRun r = Compile("good.rc");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_TRUE(Made("out.cpp"));
    std::ifstream in(dir_ + "/out.d");
    std::string deps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The script itself, the header and the picture must all be listed, in whatever order; a
    // missing one would leave the output stale after that file changes.
    for (const char* f : {"/good.rc", "/ids.h", "/sub/pic.bmp"})
        EXPECT_NE(deps.find(f), std::string::npos) << deps;
    // Position 0 matters: the list is a make rule, and the generated file must be its target,
    // ahead of everything that was read.
    EXPECT_EQ(deps.find(dir_ + "/out.cpp:"), 0u) << deps;
}

}  // namespace
