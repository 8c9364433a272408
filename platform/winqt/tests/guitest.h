// Helpers of the tests of the visible half: the GUI started offscreen on the test's main thread,
// a pump that waits in Qt's dispatcher for a state, the pixels on the offscreen screen.
#pragma once

#include "usertest.h"

#include <winqt/winqt.h>
#include <win32x/windows.h>
#include <ole2.h>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace guitest {

// Pumps the calling (GUI) thread's messages, waiting in the dispatcher between them, until
// done() holds; false when it still does not after ten seconds.
bool PumpGui(const std::function<bool()>& done);

// Steps run one at a time from a timer of the GUI thread, each once its condition holds: the
// user's actions inside a modal run.
class Script {
public:
    void then(std::function<bool()> ready, std::function<void()> act)
    {
        steps_.emplace_back(std::move(ready), std::move(act));
    }
    void start()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(10);
    }
    size_t done() const { return next_; }
    size_t size() const { return steps_.size(); }

private:
    void tick()
    {
        if (busy_ || next_ == steps_.size() || !steps_[next_].first())
            return;
        busy_ = true;
        auto act = steps_[next_++].second;
        act();
        busy_ = false;
    }
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    QTimer timer_;
};

// What the screen shows of a form (its backing store as the platform shows it).
QImage ScreenOf(HWND topLevel);

// Fills a rectangle of a top-level window's surface, as GDI would, and marks it drawn.
void FillSurface(HWND topLevel, const RECT& r, uint32_t rgb);
uint32_t SurfacePixel(HWND topLevel, int x, int y);

// A data object offering one clipboard format from a block of bytes: each GetData hands out a
// copy in global memory.
struct BlockDataObject : IDataObject {
    BlockDataObject(CLIPFORMAT f, std::vector<uint8_t> b) : format(f), bytes(std::move(b)) {}
    CLIPFORMAT format;
    std::vector<uint8_t> bytes;
    int gets = 0;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetData(FORMATETC* fe, STGMEDIUM* sm) override;
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* fe) override { return fe->cfFormat == format ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};
// Global memory holding a copy of n bytes.
HGLOBAL GlobalCopy(const void* data, size_t n);

class GuiTest : public usertest::UserTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace guitest
