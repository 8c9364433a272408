// Effect instances: the set-up of their information block, deep copies, and their stored
// form, byte for byte, including stored forms that a project file may hold but should not.
#include "EffectParam.h"

#include "effectparam_fuzz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Appends the value least significant byte first, so 5 becomes 05 00 00 00. Shifting instead of
// copying memory keeps the expected bytes independent of the host's byte order.
void Put32(Bytes& b, DWORD d)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(d >> (8 * i)));
}

// The stored form written by hand: name (below 255 bytes), PAL flag, rectangle, block.
Bytes Stored(const std::string& name, DWORD pal, std::vector<LONG> rect, DWORD size, const Bytes& block)
{
    Bytes b;
    // The length takes a single byte, in which 255 is the CString archive's marker for a longer
    // prefix, hence the limit on the name.
    b.push_back(static_cast<BYTE>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    Put32(b, pal);
    // Negative coordinates go out as two's complement: -520 is 0xFFFFFDF8 and is stored as F8 FD
    // FF FF.
    for (LONG v : rect)
        Put32(b, static_cast<DWORD>(v));
    // The size is written as given and not taken from the block, so a test can announce 8 bytes
    // and supply 3.
    Put32(b, size);
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

// Returns the bytes that Serialize writes. Serialize serves both directions and so is not const,
// which is why the cast is needed for a storing archive.
Bytes Store(const CEffectParam& param)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        const_cast<CEffectParam&>(param).Serialize(ar);
        // Closing flushes the archive's buffer into the file; the length read below would
        // otherwise miss bytes still held there.
        ar.Close();
    }
    ULONGLONG length = file.GetLength();
    // Detach hands the buffer to the caller. CMemFile allocates with the malloc family, so it is
    // released with free, after the bytes have been copied.
    BYTE* data = file.Detach();
    Bytes out(data, data + length);
    std::free(data);
    return out;
}

// Loads param from bytes; the cause of the archive exception, or -1 when the load succeeded.
// rest receives what is left of the archive after the load.
int Load(CEffectParam& param, Bytes bytes, Bytes* rest = nullptr)
{
    // The file reads straight from this buffer without copying it. Taking the bytes by value keeps
    // them alive for as long as the archive and file exist.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        param.Serialize(ar);
        if (rest) {
            BYTE c;
            // A short Read returns a smaller count and does not throw, so the loop ends at the end
            // of the archive. What it collects shows exactly where Serialize stopped.
            while (ar.Read(&c, 1) == 1)
                rest->push_back(c);
        }
        ar.Close();
        return -1;
    } catch (CArchiveException* e) {
        // The cause is copied out first because Delete frees the exception. Abort then closes the
        // archive without throwing again.
        int cause = e->m_cause;
        e->Delete();
        ar.Abort();
        return cause;
    }
}

// Gives an empty vector for a null block, so a missing block and one of size zero look alike here;
// tests that care check m_pData itself.
Bytes BlockOf(const CEffectParam& param)
{
    return param.m_pData ? Bytes(param.m_pData, param.m_pData + param.m_dwDataSize) : Bytes{};
}

void SetBlock(CEffectParam& param, const Bytes& block)
{
    // Allocated with new[] and not freed here, since SetData takes the array over.
    auto* data = new BYTE[block.size()];
    std::memcpy(data, block.data(), block.size());
    param.SetData(data, static_cast<DWORD>(block.size()));
}

// Its address is what the tests use: Init must clear it and Copy must carry it along.
DWORD WINAPI Callback(DWORD, DWORD, void*)
{
    return 1;
}

TEST(EffectParam, InitSetsTheStandardsAspectAndClearsTheCallback)
{
    for (BOOL pal : {TRUE, FALSE}) {
        CEffectParam param;
        // The callback, context and reserved field are made non-zero first, so the zeros expected
        // below can only come from Init.
        param.SetCallback(5, Callback);
        param.m_Info.dwReserved = 9;
        param.Init("Dissolve", pal, 30, 720, pal ? 576 : 480, 36, 24, 648, pal ? 528 : 432);
        EXPECT_STREQ(param.m_strName, "Dissolve");
        EXPECT_EQ(param.m_Info.dwAspectX, pal ? 15u : 9u);
        EXPECT_EQ(param.m_Info.dwAspectY, pal ? 16u : 8u);
        EXPECT_EQ(param.IsPal(), pal);
        EXPECT_EQ(param.m_Info.dwContext, 0u);
        EXPECT_EQ(param.m_Info.pfnCallback, nullptr);
        EXPECT_EQ(param.m_Info.dwReserved, 0u);
        EXPECT_EQ(param.m_Info.dwDuration, 30u);
        EXPECT_EQ(param.m_Info.nSafeLeft, 36);
        EXPECT_EQ(param.m_Info.nSafeTop, 24);
        EXPECT_EQ(param.m_Info.nSafeWidth, 648);
        EXPECT_EQ(param.m_Info.nSafeHeight, pal ? 528 : 432);
        // The four safe-area values are replaced: those from Init would add up to 1236 for PAL and
        // 1140 otherwise, not 10.
        param.SetValues(1, 2, 3, 4);
        EXPECT_EQ(param.m_Info.nSafeLeft + param.m_Info.nSafeTop + param.m_Info.nSafeWidth + param.m_Info.nSafeHeight, 10);
    }
}

TEST(EffectParam, StoredFormSurvivesByteForByte)
{
    CEffectParam param;
    // The duration and picture size given here have no place in the expected bytes; the stored
    // form keeps only the name, PAL flag, safe area and block. The negative height checks that the
    // sign survives.
    param.Init("Test Wipe", TRUE, 25, 720, 576, 36, 28, 648, -520);
    SetBlock(param, {1, 2, 3, 0, 0xFF});
    // Comes to 39 bytes: 1 for the length, 9 for the name, 4 for the flag, 16 for the rectangle, 4
    // for the size and 5 for the block.
    const Bytes expected = Stored("Test Wipe", 1, {36, 28, 648, -520}, 5, {1, 2, 3, 0, 0xFF});
    EXPECT_EQ(Store(param), expected);

    CEffectParam loaded;
    Bytes rest;
    ASSERT_EQ(Load(loaded, expected, &rest), -1);
    EXPECT_TRUE(rest.empty());
    EXPECT_STREQ(loaded.m_strName, "Test Wipe");
    EXPECT_TRUE(loaded.IsPal());
    EXPECT_EQ(BlockOf(loaded), (Bytes{1, 2, 3, 0, 0xFF}));
    EXPECT_EQ(Store(loaded), expected);

    // A name in Japanese and one longer than a one-byte length prefix.
    for (const char* name : {"ディゾルブ", "ワイプ・ソフトエッジ"}) {
        std::string long_name = std::string(name) + std::string(300, 'x');
        for (const std::string& n : {std::string(name), long_name}) {
            CEffectParam p;
            p.Init(n.c_str(), FALSE, 1, 0, 0, 0, 0, 0, 0);
            CEffectParam back;
            ASSERT_EQ(Load(back, Store(p)), -1);
            EXPECT_EQ(std::string(static_cast<LPCTSTR>(back.m_strName)), n);
            EXPECT_EQ(Store(back), Store(p));
        }
    }
}

TEST(EffectParam, PalFlagComesFromTheAspectPair)
{
    struct Case {
        DWORD x, y;
        DWORD flag;
        DWORD loadedX, loadedY;
    };
    // Both numbers must match for the flag to be set: 15:8 shares its first number with PAL and
    // still gives 0. Loading has only the flag to go by, so each pair other than 15:16 comes back
    // as 9:8.
    const Case cases[] = {
        {15, 16, 1, 15, 16},
        {9, 8, 0, 9, 8},
        {45, 64, 0, 9, 8},  // PAL 16:9 is stored as not PAL
        {27, 32, 0, 9, 8},
        {15, 8, 0, 9, 8},
    };
    for (const Case& c : cases) {
        CEffectParam param;
        param.m_Info.dwAspectX = c.x;
        param.m_Info.dwAspectY = c.y;
        Bytes stored = Store(param);
        EXPECT_EQ(stored, Stored("", c.flag, {0, 0, 0, 0}, 0, {})) << c.x << ":" << c.y;
        CEffectParam loaded;
        // A value that belongs to neither standard, so the pair checked below must have been
        // written by the load.
        loaded.m_Info.dwAspectX = 1;
        ASSERT_EQ(Load(loaded, stored), -1);
        EXPECT_EQ(loaded.m_Info.dwAspectX, c.loadedX);
        EXPECT_EQ(loaded.m_Info.dwAspectY, c.loadedY);
    }
}

TEST(EffectParam, WithoutABlockStoresSizeZeroAndLoadsWithoutOne)
{
    CEffectParam param;
    param.Init("Cut", FALSE, 10, 720, 480, 0, 0, 720, 480);
    const Bytes expected = Stored("Cut", 0, {0, 0, 720, 480}, 0, {});
    EXPECT_EQ(Store(param), expected);

    // Loading over an instance that has a block leaves it without one.
    CEffectParam loaded;
    SetBlock(loaded, {9, 9, 9});
    Bytes rest;
    Bytes twice = expected;
    // One byte beyond the stored form. With a block size of zero the load must leave it in the
    // archive, where rest picks it up.
    twice.push_back(0x42);
    ASSERT_EQ(Load(loaded, twice, &rest), -1);
    EXPECT_EQ(loaded.m_pData, nullptr);
    EXPECT_EQ(loaded.m_dwDataSize, 0u);
    EXPECT_EQ(rest, Bytes{0x42});
}

TEST(EffectParam, BlockSizesPastTheArchiveFailTheLoad)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Bytes header = Stored("Fx", 1, {1, 2, 3, 4}, 0, {});
    // The header ends with the four-byte block size, so dropping two bytes cuts that field in
    // half.
    Bytes truncated(header.begin(), header.end() - 2);
    // The third case announces 1048581 bytes and holds 1048576, so it runs out five bytes before
    // the end. The last one announces a name of 20 characters and holds two.
    const Case cases[] = {
        {"a few bytes short", Stored("Fx", 1, {1, 2, 3, 4}, 8, {1, 2, 3})},
        {"size of all ones", Stored("Fx", 1, {1, 2, 3, 4}, 0xFFFFFFFF, {1, 2, 3})},
        {"larger than one read step", Stored("Fx", 1, {1, 2, 3, 4}, (1u << 20) + 5, Bytes(1u << 20, 7))},
        {"ends inside the size", truncated},
        {"ends inside the name", Bytes{20, 'a', 'b'}},
    };
    for (const Case& c : cases) {
        CEffectParam param;
        // The instance starts with a block, so the null pointer expected after the failure shows
        // that the old block is dropped too, even when the load ends as early as the name.
        SetBlock(param, {5, 5});
        EXPECT_EQ(Load(param, c.bytes), CArchiveException::endOfFile) << c.what;
        EXPECT_EQ(param.m_pData, nullptr) << c.what;
        EXPECT_EQ(param.m_dwDataSize, 0u) << c.what;
    }

    // A block larger than one read step that the archive does hold.
    const Bytes big(3u << 20, 0x5A);
    CEffectParam param;
    ASSERT_EQ(Load(param, Stored("Big", 0, {0, 0, 0, 0}, static_cast<DWORD>(big.size()), big)), -1);
    EXPECT_EQ(BlockOf(param), big);
}

TEST(EffectParam, CopyIsDeepAndSetDataTakesOwnership)
{
    CEffectParam source;
    source.Init("Test Wipe", TRUE, 25, 720, 576, 1, 2, 3, 4);
    source.SetCallback(77, Callback);
    source.m_Info.dwFrame = 3;
    SetBlock(source, {1, 2, 3, 4});

    CEffectParam copy;
    // The target holds a block of another size, which the copy has to replace.
    SetBlock(copy, {8, 8});
    copy.Copy(source);
    EXPECT_STREQ(copy.m_strName, "Test Wipe");
    // Compares the whole information block, so the callback, its context and the frame number must
    // be copied as well, although Init clears the first two.
    EXPECT_EQ(std::memcmp(&copy.m_Info, &source.m_Info, sizeof(EFFECT_INFO)), 0);
    EXPECT_NE(copy.m_pData, source.m_pData);
    EXPECT_EQ(BlockOf(copy), BlockOf(source));
    // Writing to the source must not show in the copy, which proves that the blocks are separate
    // memory and not just different pointers.
    source.m_pData[0] = 99;
    EXPECT_EQ(copy.m_pData[0], 1);

    // A source without a block gives a copy without one.
    CEffectParam empty;
    copy.Copy(empty);
    EXPECT_EQ(copy.m_pData, nullptr);
    EXPECT_EQ(copy.m_dwDataSize, 0u);
    copy.Copy(copy);
    EXPECT_EQ(copy.m_pData, nullptr);

    // Taking the held block again keeps it; null empties.
    BYTE* held = source.m_pData;
    // Passing the pointer already held must not free it first, or the instance would be left with
    // a dangling block.
    source.SetData(held, 4);
    EXPECT_EQ(source.m_pData, held);
    // The null pointer outweighs the size of 12: the stored size must become 0, so that size and
    // pointer agree.
    source.SetData(nullptr, 12);
    EXPECT_EQ(source.m_pData, nullptr);
    EXPECT_EQ(source.m_dwDataSize, 0u);
}

// Feeds each corpus file to the fuzz target's RunOne as an ordinary test, without a fuzzer.
TEST(EffectParamCorpus, EveryInputRunsClean)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EFFECTPARAM_CORPUS)) {
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Adds the file name to the message of a failure raised while this input runs.
        SCOPED_TRACE(entry.path().filename().string());
        effectparamfuzz::RunOne(input.data(), input.size());
        ++files;
    }
    // Guards against passing without having tested anything, as an empty folder would otherwise
    // do.
    EXPECT_GE(files, 6);
}

}  // namespace
