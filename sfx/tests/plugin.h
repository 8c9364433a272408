// The plug-in as a host loads it: its command procedures by index, taken from "sfxmotor.dll" of
// the program folder.
#pragma once

#include <fxbroker.h>

#include <win32/libloaderapi.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <fxbroker/drawlog.h>

#include <vector>

namespace sfxtest {

enum EffectIndex {
    kLaserLeft, kLaserRight, kLaserUp, kLaserDown,
    kWipeLeft, kWipeRight, kWipeUp, kWipeDown,
    kSlideLeft, kSlideRight, kSlideUp, kSlideDown,
};

class PluginTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA("sfxmotor.dll");
        ASSERT_NE(module_, nullptr);
        effects_ = reinterpret_cast<EFFECTSPROC>(GetProcAddress(module_, "Effects"));
        ASSERT_NE(effects_, nullptr);
    }
    void TearDown() override
    {
        if (module_)
            FreeLibrary(module_);
    }

    EFFECTPROC Effect(int index) const { return effects_(index); }
    int Send(int index, uint32_t command, void* parameter = nullptr) const
    {
        return effects_(index)(command, parameter);
    }

    // Renders one frame with the render command of a part between its begin and end, and hands
    // over the draw calls it made.
    std::vector<fxbroker::DrawCall> RenderFrame(int index, bool out, EffectBlock& block) const
    {
        EffTextCalculateBegin();
        Send(index, out ? kFxOutBegin : kFxInBegin, &block);
        fxbroker::StartDrawLog();
        Send(index, out ? kFxOutRender : kFxInRender, &block);
        auto log = fxbroker::TakeDrawLog();
        Send(index, out ? kFxOutEnd : kFxInEnd, &block);
        EffTextCalculateEnd();
        return log;
    }

    EFFECTSPROC effects_ = nullptr;

private:
    HMODULE module_ = nullptr;
};

}  // namespace sfxtest
