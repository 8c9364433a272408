// Drags within the program: the windows under the mouse are asked their hit code, registered
// targets hear the drag enter, move, leave and drop, files dropped on a window that accepts them
// arrive as WM_DROPFILES, and Esc cancels.
#include "guitest.h"

#include <ole2.h>
#include <win32x/input.h>

#include <string>
#include <vector>

using namespace guitest;
using namespace usertest;

namespace {

// The files a drag carries.
BlockDataObject DraggedFiles()
{
    HGLOBAL block = win32::detail::MakeDropFiles({"Z:\\tmp\\clip 0001.avi"}, POINT{}, false);
    auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    // The bytes are copied while the block is locked; after GlobalFree the pointer is dead, and
    // the data object works from this copy.
    std::vector<uint8_t> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return BlockDataObject(CF_HDROP, bytes);
}

// The usual source: drop when the left button goes up, cancel on Esc.
struct Source : IDropSource {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The source is a member of the fixture and outlives the drag, so references are not counted
    // and Release deletes nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Esc is tested before the button, so a cancel wins even if the button is up at the same
        // moment.
        if (escape)
            return DRAGDROP_S_CANCEL;
        // A move queued with MK_LBUTTON keeps the drag going; the release is queued with keys 0
        // and turns into the drop.
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Logs its calls in order, with the screen x for enter and drop. The effect comes in as what the
// source allows and is cut down to a move, so a drag that offers only a copy ends up with none.
// References are really counted here, because TearDown checks that they return to zero.
struct Target : IDropTarget {
    std::vector<std::string> calls;
    ULONG refs = 0;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override
    {
        calls.push_back("enter " + std::to_string(pt.x));
        *effect &= DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override
    {
        calls.push_back("over");
        *effect &= DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) override
    {
        calls.push_back("drop " + std::to_string(pt.x));
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
};

// Three windows of 200 by 200 stand side by side with gaps: from at x 0, bin at 300, frame at 600.
// The bin is a registered drop target, the frame only accepts dropped files, and from receives the
// queued input. All three report to one recorder.
class Drags : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        from = MakeWindow(r, "from", WS_POPUP | WS_VISIBLE);
        bin = MakeWindow(r, "bin", WS_POPUP | WS_VISIBLE);
        frame = MakeWindow(r, "frame", WS_POPUP | WS_VISIBLE);
        SetWindowPos(from, nullptr, 0, 0, 200, 200, SWP_NOZORDER);
        SetWindowPos(bin, nullptr, 300, 0, 200, 200, SWP_NOZORDER);
        SetWindowPos(frame, nullptr, 600, 0, 200, 200, SWP_NOZORDER);
        DragAcceptFiles(frame, TRUE);
        ASSERT_EQ(RegisterDragDrop(bin, &target), S_OK);
        // A second registration is refused, and must not keep a reference either, or the count in
        // TearDown would stay above zero.
        EXPECT_EQ(RegisterDragDrop(bin, &target), DRAGDROP_E_ALREADYREGISTERED);
        // Delivers what creating and placing the windows queued, so that the recorder starts empty
        // for the test.
        PumpPending();
        r.clear();
    }
    void TearDown() override
    {
        // Revoking has to release the target while the window still exists; the count is checked
        // right after.
        RevokeDragDrop(bin);
        EXPECT_EQ(target.refs, 0u);
        for (HWND w : {from, bin, frame})
            DestroyWindow(w);
        GuiTest::TearDown();
    }
    // Queues a mouse message as the input of the capture window would be, at a screen point.
    void Mouse(UINT msg, WPARAM keys, POINT pt)
    {
        // Takes effect at once, while the message waits in the queue. After queuing a path the
        // cursor is therefore at its end, and the tests set it back before DoDragDrop. The window
        // from stands at (0, 0) without a frame, so screen and client points are the same.
        win32::detail::SetCursorPosState(pt);
        win32::detail::PostInputMessage(from, msg, keys, MAKELPARAM(pt.x, pt.y));
    }
    int HitTestsOf(HWND w)
    {
        int n = 0;
        // Counts by window, since the recorder holds the hit tests of all three.
        for (auto& s : r.of(WM_NCHITTEST))
            n += s.hwnd == w;
        return n;
    }
    Recorder r;
    HWND from = nullptr, bin = nullptr, frame = nullptr;
    Target target;
    BlockDataObject files = DraggedFiles();
    Source source;
};

TEST_F(Drags, FilesDroppedOnTheFrameArriveAsDroppedFiles)
{
    SetCapture(from);
    // The whole path is queued beforehand, because DoDragDrop returns only when the drag is over
    // and takes these messages in its own loop.
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{350, 50});  // over the bin
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{360, 60});
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{650, 70});  // over the frame
    Mouse(WM_LBUTTONUP, 0, POINT{650, 70});
    win32::detail::SetCursorPosState(POINT{50, 50});  // where the drag starts
    // A value no drop gives, so the check below proves that the effect was written.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&files, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect),
              DRAGDROP_S_DROP);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY);
    // The move to 350 enters, the one to 360 is the over, and the one to 650 leaves. The frame has
    // no registered target, so nothing more is logged.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 350", "over", "leave"}));
    EXPECT_GE(HitTestsOf(bin), 2);  // every move over a window asks it
    EXPECT_GE(HitTestsOf(frame), 1);
    std::string name;
    POINT at{};
    // Set only after the drag has returned: WM_DROPFILES is still waiting and arrives while
    // PumpGui runs. The name and the point are read before DragFinish, which frees the block.
    r.handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_DROPFILES) {
            char buf[MAX_PATH];
            DragQueryFileA(reinterpret_cast<HDROP>(wp), 0, buf, MAX_PATH);
            name = buf;
            DragQueryPoint(reinterpret_cast<HDROP>(wp), &at);
            DragFinish(reinterpret_cast<HDROP>(wp));
        }
        return std::nullopt;
    };
    ASSERT_TRUE(PumpGui([&] { return !name.empty(); }));
    EXPECT_EQ(r.of(WM_DROPFILES)[0].hwnd, frame);
    EXPECT_EQ(name, "Z:\\tmp\\clip 0001.avi");
    // Screen x 650 less the frame's left edge at 600.
    EXPECT_EQ(at.x, 50);  // in the frame's client coordinates
    ReleaseCapture();
}

TEST_F(Drags, RegisteredTargetTakesTheDropAndEscCancels)
{
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{400, 20});
    Mouse(WM_LBUTTONUP, 0, POINT{400, 20});
    win32::detail::SetCursorPosState(POINT{50, 50});
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(&files, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_MOVE);
    // There was a single move, which enters; the over comes with the release, just before the
    // drop.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 400", "over", "drop 400"}));
    EXPECT_EQ(GetCapture(), nullptr);  // the capture the drag took is given back

    target.calls.clear();
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{410, 20});
    win32::detail::PostInputMessage(from, WM_KEYDOWN, VK_ESCAPE, 1);
    Mouse(WM_LBUTTONUP, 0, POINT{410, 20});  // after the cancel: an ordinary message again
    win32::detail::SetCursorPosState(POINT{50, 50});
    EXPECT_EQ(DoDragDrop(&files, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE);
    // Esc follows the first move directly, so there is no over, and the target hears a leave in
    // place of a drop.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 410", "leave"}));
    ASSERT_TRUE(PumpGui([&] { return !r.of(WM_LBUTTONUP).empty(); }));
}

}  // namespace
