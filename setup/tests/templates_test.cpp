// Removing the editor's project templates at uninstall.
#include "Templates.h"
#include "setuphost.h"
#include "snapshot.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <string>
#include <vector>

namespace {

using setuphost::TemplateSection;

// Sections of the user's own that must stay exactly as they are.
std::vector<TemplateSection> UserSections()
{
    // The first section uses keys that board sections have too, such as TV, Width and Codec, so a
    // removal that matched on only some of them would take it away.
    return {
        {"My DV project", {{"TV", "4"}, {"Width", "720"}, {"Codec", "mzdv"}, {"Description0", "mine"}}},
        {"Web", {{"Width", "320"}, {"Height", "240"}}},
    };
}

// Works on a copy, so the section passed in can serve several cases. A key the section lacks is
// not added: the copy then comes back unchanged.
TemplateSection With(TemplateSection s, const std::string& key, const std::string& value)
{
    for (auto& kv : s.keys)
        if (kv.first == key)
            kv.second = value;
    return s;
}

TemplateSection Without(TemplateSection s, const std::string& key)
{
    std::erase_if(s.keys, [&](const auto& kv) { return kv.first == key; });
    return s;
}

TEST(Uninstall, RemovesOnlyTheBoardSectionsSetUpWroteAndKeepsEveryOtherLine)
{
    // The first argument picks PAL over NTSC, the second Japanese over English.
    const auto ntscEn = setuphost::SetupTemplateSection(false, false);
    const auto palEn = setuphost::SetupTemplateSection(true, false);
    const auto ntscJa = setuphost::SetupTemplateSection(false, true);
    const auto palJa = setuphost::SetupTemplateSection(true, true);
    const auto user = UserSections();
    // One run: the sections in the file beforehand and those expected to remain, in their order.
    // Width "7200" still counts as the board's because its first three bytes are "720".
    struct Case {
        const char* name;
        int language;
        std::vector<TemplateSection> before;
        std::vector<TemplateSection> after;
    } cases[] = {
        {"both English sections go", 1033, {user[0], ntscEn, palEn, user[1]}, {user[0], user[1]}},
        {"both Japanese sections go", 1041, {ntscJa, user[0], palJa}, {user[0]}},
        {"only three bytes of Width count", 1033, {With(ntscEn, "Width", "7200"), user[1]}, {user[1]}},
        {"a shortened codec stays", 1033, {With(ntscEn, "Codec", "mzd"), palEn}, {With(ntscEn, "Codec", "mzd")}},
        {"a missing key stays", 1033, {Without(palEn, "AudioSel"), user[0]}, {Without(palEn, "AudioSel"), user[0]}},
        {"English sections stay on a Japanese system", 1041, {ntscEn, palEn}, {ntscEn, palEn}},
        {"Japanese sections stay on an English system", 1033, {ntscJa, palJa}, {ntscJa, palJa}},
        {"the NTSC section alone", 1033, {user[0], ntscEn}, {user[0]}},
        {"sections of the other standard stay", 1033,
         {With(ntscEn, "Height", "576"), With(palEn, "TV", "4")},
         {With(ntscEn, "Height", "576"), With(palEn, "TV", "4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps one case's template file and language out of the next.
        win32test::ScopedMachineRoot root;
        // 1033 is the Windows language identifier of US English, 1041 that of Japanese.
        root.appendMachineIni("[System]\nLanguage=" + std::to_string(c.language) + "\n");
        ASSERT_TRUE(setuphost::WriteTemplateFile(c.before));
        // Taken after the template file is written, so that only the removal's own changes are
        // counted.
        setuptest::Snapshot before = setuptest::Take(root.path());
        EXPECT_EQ(RemoveProjectTemplates(), 0);
        std::vector<std::string> changes = setuptest::Changes(before, setuptest::Take(root.path()));
        std::string text = setuptest::FileText(root.path(), "Windows/ULEAD.DAT/PRJTMP.DAT");
        // Comparing the whole text also checks the order and layout of the sections that stay.
        EXPECT_EQ(text, setuphost::TemplateFileText(c.after));
        // In this table equal counts mean that nothing was to be removed, so the root must be
        // unchanged; otherwise the template file must be the one thing that differs.
        if (c.before.size() == c.after.size())
            EXPECT_TRUE(changes.empty());
        else
            EXPECT_EQ(changes, std::vector<std::string>{"~file Windows/ULEAD.DAT/PRJTMP.DAT"});
    }
}

TEST(Uninstall, WithoutATemplateFileTouchesNothing)
{
    win32test::ScopedMachineRoot root;
    // Written before the snapshot, so the settings are part of the state that must survive. A
    // missing template file still counts as success, answer 0.
    ASSERT_TRUE(setuphost::WriteBoardSettings(1, 0, 0));
    setuptest::Snapshot before = setuptest::Take(root.path());
    EXPECT_EQ(RemoveProjectTemplates(), 0);
    EXPECT_TRUE(setuptest::Changes(before, setuptest::Take(root.path())).empty());
}

}  // namespace
