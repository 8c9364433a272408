// A display of a test's own: an Xvfb on a display number it picks itself, a window manager on it
// when asked, and the root window's pixels read back from the X server (what a person sees).
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

#include <sys/types.h>

namespace xscreen {

class Display {
public:
    // Starts Xvfb (1024x768x24 unless told); with a window manager, starts it on the display
    // and waits until it has taken the root window.
    bool start(bool windowManager, const char* screen = "1024x768x24");
    ~Display();
    const std::string& name() const { return name_; }
    // The root window as the X server shows it, RGB32; null when it cannot be read.
    QImage root() const;
    // A click of the left button at a root point, as the user's pointer gives it (XTest).
    bool click(int x, int y) const;
    // Whether a window is mapped on the screen at a root point (the root itself is not).
    bool windowAt(int x, int y) const;

private:
    pid_t server_ = -1, manager_ = -1;
    std::string name_;
};

// Share of the pixels of r (in root coordinates) that are rgb, 0..1.
double ShareOf(const QImage& image, int left, int top, int right, int bottom, uint32_t rgb);

}  // namespace xscreen
