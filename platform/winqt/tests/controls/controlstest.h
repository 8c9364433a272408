// The fixture of the control tests: a parent window on the offscreen screen that records its
// messages (the controls' notifications among them), controls made in it, input through its form
// and the pixels of its surface.
#pragma once

#include "guitest.h"

#include <QTest>

#include <string>
#include <vector>

namespace controlstest {

// A COLORREF as the surface reads it back (0xRRGGBB).
inline uint32_t Rgb(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

class ControlTest : public guitest::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible child control of the parent.
    HWND Make(const char* cls, const char* text, DWORD style, RECT r, int id, DWORD exStyle = 0);
    // Pumps until every control made so far has painted.
    void Settle();
    // The WM_COMMAND notifications the parent got with this code (from any control).
    std::vector<usertest::Seen> Commands(int code) const;
    // Text of a window.
    static std::string Text(HWND hwnd);
    // Mouse input on the form at a point of a control's client area.
    QPoint At(HWND control, int x, int y) const;
    void Press(HWND control, int x, int y);
    void Release(HWND control, int x, int y);
    void Click(HWND control, int x, int y);
    // Typing to the form (the focused control takes it).
    void Type(const QString& text);
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // The pixels of a control's window rectangle on the surface, row by row.
    std::vector<uint32_t> Pixels(HWND control) const;
    uint32_t Pixel(HWND control, int x, int y) const;
    // Pumps until the queue is empty (no waiting).
    static void Drain()
    {
        usertest::PumpPending();
    }

    usertest::Recorder r;
    HWND parent = nullptr;
    QWidget* form = nullptr;
    std::vector<HWND> made;
};

} // namespace controlstest
