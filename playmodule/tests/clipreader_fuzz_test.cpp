// The clip reader's fuzz target over seeds of every kind of clip (idx1, OpenDML, reference AVIs
// with records, spill files and source lists, WAVE) and thousands of their mutations: it must
// come back from each (under the sanitizers in the asan preset).
#include "readertest.h"

namespace {

using namespace readertest;
using avitest::Bytes;

Bytes Small(bool pal, int frames, uint32_t flags = 0x10010, const std::vector<Bytes>& records = {}, const Bytes& lists = {})
{
    auto s = Spec(pal, 0, records.empty() ? 2 : 1);
    s.flags = flags;
    for (int i = 0; i < frames; ++i)
        s.chunks.push_back({"00db", avitest::Frame(100, unsigned(i))});
    for (const Bytes& r : records)
        s.chunks.push_back({"00db", r});
    if (records.empty())
        s.chunks.push_back({"01wb", Bytes(64, 1)});
    s.afterIndex = lists;
    return Build(s);
}

TEST_F(ReaderTest, TheFuzzTargetComesBackFromMutationsOfEveryKindOfClip)
{
    const std::string folder = root.path() + "/seeds";
    std::filesystem::create_directories(folder);
    Bytes wave;
    avitest::PutWaveHeader(wave, 16);
    wave.resize(wave.size() + 16, 0);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"plain", Small(true, 3)},
        {"ntsc", Small(false, 2)},
        {"opendml", OpenDml({Bytes(100, 1), Bytes(100, 2), Bytes(100, 3)}, 2, false)},
        {"records", Small(true, 0, 0x10, {avitest::RefRecord(2048, 0, "C:\\fuzz\\src.avi"), avitest::RefRecord(2048 + 144008, 1, "C:\\fuzz\\src.avi")})},
        {"spill", Small(true, 0, 0x10010, {avitest::RefRecord(0, 0, "C:\\fuzz\\clip.000"), avitest::RefRecord(144008, 1, "C:\\fuzz\\clip.000")})},
        {"lists", Small(true, 0, 0x10, {Bytes(40, 0), Bytes(40, 0)}, avitest::RefiList("C:\\fuzz\\src.avi", {2048, 2048 + 144008}))},
        {"wave", wave},
    };
    for (const auto& [name, bytes] : seeds)
        avitest::SaveFile(folder + "/" + name, bytes);
    std::string out;
    const bool ok = avitest::RunCommand(win32test::TestProgramFolder() + "/clipreader_fuzz -runs=500 '" + folder + "' 2>&1", &out);
    EXPECT_TRUE(ok) << out;
    EXPECT_NE(out.find("opendml: 500 mutations"), std::string::npos) << out;
    EXPECT_NE(out.find("lists: 500 mutations"), std::string::npos) << out;
}

}  // namespace
