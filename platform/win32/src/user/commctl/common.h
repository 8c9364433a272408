// What the common controls share: their state beside the window, notifications to the parent,
// the drawing of their parts and the registration of their classes.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <win32x/commctl.h>
#include <win32x/controls.h>

#include "user/controls/common.h"

#include <functional>
#include <memory>
#include <string>

namespace win32::commctl {

// The state of a control beside its window and the plain answers are the standard controls'.
using controls::AttachState;
using controls::DrawPart;
using controls::DropState;
using controls::FindState;
using controls::FontMessage;
using controls::PaintMessage;
using controls::PaintNow;
using controls::State;
using controls::StateForMessage;
using controls::StateOf;
using controls::StyleOf;

// WM_NOTIFY to the parent with the control's handle, id and code filled in; the parent's answer.
LRESULT SendNotify(HWND hwnd, UINT code, NMHDR* header);
// A notification that carries nothing but its header.
LRESULT SendNotify(HWND hwnd, UINT code);

// Runs fn with a painter on what the DC draws into (the standard controls' PaintOnDC).
bool WithPainter(HDC hdc, const std::function<void(QPainter&)>& fn);
HBRUSH BackgroundBrush(HWND hwnd, HDC hdc);
// The font a control draws with (WM_SETFONT's, else the GUI font), selected into hdc; returns
// what was selected before.
HGDIOBJ UseFont(HDC hdc, const State& state);
int TextWidth(HDC hdc, const std::string& text);
int FontHeight(HWND hwnd, const State& state);

// Copies text into a caller's buffer of max characters (with its NUL); the length copied.
int CopyOut(const std::string& text, LPSTR buffer, int max);

// The window procedures.
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RichEditProc(HWND, UINT, WPARAM, LPARAM);

// The image list of a handle (imagelist.cpp): draws image i at x, y.
bool DrawImage(HIMAGELIST list, int i, HDC hdc, int x, int y);
SIZE ImageSize(HIMAGELIST list);

}  // namespace win32::commctl
