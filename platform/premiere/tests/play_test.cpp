// The host's side of its play module without the module: the frames it draws its titles and
// mattes into, its title files, and the records its projects become.
#include "premiere/play.h"

#include <gtest/gtest.h>
#include <testroot.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class PlayHostTest : public win32test::MachineRootTest {
protected:
    // A title of w x h whose pixel (x, y) is (x, y, 7, 200).
    static premiere::TitleFile Title(int w, int h, uint32_t type = premiere::kTitleFileHost)
    {
        premiere::TitleFile t;
        t.type = type;
        t.width = w;
        t.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t.pixels.insert(t.pixels.end(), {uint8_t(x), uint8_t(y), 7, 200});
        return t;
    }
    void Save(const std::string& name, const premiere::TitleFile& title)
    {
        const std::vector<uint8_t> bytes = premiere::TitleFileBytes(title);
        std::ofstream(root.driveC() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // What the host draws for a file reference into a frame of w x h, top-down rows of B, G, R, A.
    std::vector<uint8_t> Draw(int32_t reference, int w, int h, int32_t* result)
    {
        PrFrameGroup* frames = host.Record()->utilities->frames;
        const RECT bounds{0, 0, w, h};
        void* frame = frames->newFrame(&bounds);
        *result = frames->drawClip(frame, kPrDrawClipFrame, reference);
        const auto* p = static_cast<const uint8_t*>(frames->lockFrame(frame));
        std::vector<uint8_t> topDown;
        for (int row = h - 1; row >= 0; --row)
            topDown.insert(topDown.end(), p + size_t(row) * size_t(w) * 4, p + size_t(row + 1) * size_t(w) * 4);
        frames->unlockFrame(frame);
        frames->disposeFrame(frame);
        return topDown;
    }

    premiere::PlayHost host;
};

TEST_F(PlayHostTest, TitlesAreDrawnTopLeftClippedAndMattesFillTheFrame)
{
    const int32_t title = host.AddTitle(Title(4, 3));
    const int32_t matte = host.AddMatte(10, 20, 30);
    int32_t result = -1;
    // A larger frame: the title at the top left, the rest transparent.
    std::vector<uint8_t> big = Draw(title, 6, 4, &result);
    EXPECT_EQ(result, 0);
    auto at = [](const std::vector<uint8_t>& f, int w, int x, int y) {
        return std::vector<uint8_t>(f.begin() + (y * w + x) * 4, f.begin() + (y * w + x) * 4 + 4);
    };
    EXPECT_EQ(at(big, 6, 3, 2), (std::vector<uint8_t>{3, 2, 7, 200}));
    EXPECT_EQ(at(big, 6, 4, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(at(big, 6, 0, 3), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A smaller one: clipped.
    std::vector<uint8_t> small = Draw(title, 2, 2, &result);
    EXPECT_EQ(at(small, 2, 1, 1), (std::vector<uint8_t>{1, 1, 7, 200}));
    std::vector<uint8_t> flat = Draw(matte, 3, 2, &result);
    EXPECT_EQ(at(flat, 3, 2, 1), (std::vector<uint8_t>{30, 20, 10, 255}));
    EXPECT_EQ(host.Draws(title), 2);
    EXPECT_EQ(host.Draws(matte), 1);
    // Another code, or a reference the host does not know, draws nothing.
    PrFrameGroup* frames = host.Record()->utilities->frames;
    const RECT bounds{0, 0, 2, 2};
    void* frame = frames->newFrame(&bounds);
    EXPECT_EQ(frames->drawClip(frame, kPrDrawClipFrame + 1, title), -1);
    EXPECT_EQ(frames->drawClip(frame, kPrDrawClipFrame, 2), -1);
    EXPECT_EQ(frames->drawClip(frame, kPrDrawClipFrame, -1), -1);
    frames->disposeFrame(frame);
    EXPECT_EQ(host.Draws(), 3);
}

TEST_F(PlayHostTest, TitleFilesAreReadBackAndOthersRefused)
{
    premiere::TitleFile ttl5 = Title(3, 2, kPrFileTypeTtl5);
    ttl5.background[0] = 0x11, ttl5.background[1] = 0x22, ttl5.background[2] = 0x33;
    Save("t.ttl", ttl5);
    premiere::TitleFile back;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(premiere::ReadTitleFile(root.driveC() + "/t.ttl", back, &bytes));
    EXPECT_EQ(back.type, kPrFileTypeTtl5);
    EXPECT_EQ(back.pixels, ttl5.pixels);
    // The module reads the type word at 0 and the background's 24 bits at 18 of the file data.
    uint32_t code = 0, colour = 0;
    std::memcpy(&code, bytes.data(), 4);
    std::memcpy(&colour, bytes.data() + 18, 4);
    EXPECT_EQ(code, kPrFileTypeTtl5);
    EXPECT_EQ(colour & 0xFFFFFF, 0x332211u);

    premiere::TitleFile other = Title(2, 2, kPrFileTypeColr);
    Save("colr.ttl", other);
    {
        std::vector<uint8_t> cut = premiere::TitleFileBytes(Title(2, 2));
        std::ofstream(root.driveC() + "/short.ttl", std::ios::binary)
            .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size() - 1));
    }
    for (const char* name : {"colr.ttl", "short.ttl", "none.ttl"})
        EXPECT_FALSE(premiere::ReadTitleFile(root.driveC() + "/" + name, back)) << name;
}

TEST_F(PlayHostTest, AProjectBecomesTheLayeredRecordsOfItsSpans)
{
    Save("box.ttl", Title(4, 2));
    std::ofstream(root.driveC() + "/p.txt") << "# a project\n"
                                            << "fade C:\\a.avi C:\\b.avi 0 9 0 256\n"
                                            << "title C:\\c.avi C:\\box.ttl 10 19\n"
                                            << "matte 1 2 3 20 24\n"
                                            << "dissolve C:\\a.avi C:\\b.avi 25 29 1\n"
                                            << "filter C:\\a.avi 30 31 384 -8\n";
    premiere::PlayProject project(host);
    std::string error;
    ASSERT_TRUE(project.Load(root.driveC() + "/p.txt", &error)) << error;
    ASSERT_EQ(project.Cuts().size(), 5u);
    EXPECT_EQ(project.Frames(), 32);
    PrMemoryGroup* memory = host.Memory();
    auto word = [&](void** handle, int index) {
        int32_t v = 0;
        std::memcpy(&v, static_cast<const char*>(memory->lockHandle(handle)) + 4 * index, 4);
        return v;
    };

    // The fade: the lower clip, then layer 1, a filter over the upper clip with keyframes at
    // the span's first and last frame (times from the span's start).
    const PrCutRecord* fade = project.Cuts()[0];
    EXPECT_EQ(fade->start, 0);
    EXPECT_EQ(fade->end, 900);
    ASSERT_TRUE(fade->layers && fade->layers->next && !fade->layers->next->next);
    EXPECT_STREQ(fade->layers->clip->body.path, "C:\\a.avi");
    EXPECT_EQ(fade->layers->next->layerCode, 1);
    const PrFilterBody* f = PrFilterBodyOf(fade->layers->next->clip);
    EXPECT_STREQ(f->name, "Fade");
    EXPECT_STREQ(f->input->body.path, "C:\\b.avi");
    ASSERT_EQ(+f->keyframeCount, 2);
    EXPECT_EQ(+f->keyframes[1].time, 900);
    EXPECT_EQ(word(f->keyframes[1].data, 0), 256);

    // The title: the host's transparency settings (key type 4) over the title record, which
    // holds the file's bytes and the host's reference.
    const PrFilterBody* layer = PrFilterBodyOf(project.Cuts()[1]->layers->next->clip);
    const PrFilterBody* settings = PrFilterBodyOf(layer->input);
    EXPECT_STREQ(settings->name, "Prem50 Transparency");
    EXPECT_EQ(word(settings->keyframes[0].data, 2), 4);
    const PrTitleBody* title = PrTitleBodyOf(&settings->input->body);
    EXPECT_EQ(+title->fileType, premiere::kTitleFileHost);
    EXPECT_EQ(+title->titleWord, 1);
    EXPECT_EQ(+title->fileReference, 0);
    EXPECT_EQ(memory->getHandleSize(title->fileData), int32_t(premiere::kTitleHeader + 4 * 2 * 4));

    const PrTitleBody* matte = PrTitleBodyOf(&project.Cuts()[2]->layers->clip->body);
    EXPECT_EQ(+matte->fileType, kPrFileTypeColr);
    EXPECT_EQ(+matte->fileReference, 1);

    const PrClipRecord* effect = project.Cuts()[3]->layers->clip;
    EXPECT_EQ(+effect->type, 2);
    const PrTransitionBody* dissolve = PrTransitionBodyOf(effect);
    EXPECT_STREQ(dissolve->name, "fx-Sarvico Transition");
    EXPECT_EQ(+dissolve->variant, 1);
    EXPECT_STREQ(dissolve->second->body.path, "C:\\b.avi");
    EXPECT_EQ(+dissolve->length, 500);

    const PrFilterBody* filter = PrFilterBodyOf(project.Cuts()[4]->layers->clip);
    EXPECT_STREQ(filter->name, "fl-Sarvico Video Filter");
    EXPECT_EQ(word(filter->keyframes[0].data, 1), -8);
}

TEST_F(PlayHostTest, ABadLineIsNamed)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"clip C:\\a.avi 5 2\n", "line 1: the span's frames are out of order"},
        {"clip C:\\a.avi 0 9\nclip C:\\b.avi 9 12\n", "line 2: the span overlaps the one before"},
        {"# nothing\n", "no spans in"},
        {"wipe C:\\a.avi C:\\b.avi 0 9\n", "line 1: no span kind wipe"},
        {"fade C:\\a.avi C:\\b.avi 0 9 0 300\n", "line 1: fade"},
        {"matte 1 2 256 0 9\n", "line 1: matte"},
        {"title C:\\a.avi C:\\none.ttl 0 9\n", "line 1: no title file"},
        {"clip C:\\a.avi 0\n", "line 1: not a span"},
    };
    for (const Case& c : cases) {
        std::ofstream(root.driveC() + "/p.txt") << c.text;
        premiere::PlayProject project(host);
        std::string error;
        EXPECT_FALSE(project.Load(root.driveC() + "/p.txt", &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
}

}  // namespace
