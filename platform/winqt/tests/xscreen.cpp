/*
 * Runs an Xvfb, and on request openbox, as child processes and looks at that display over short
 * XCB connections, one for each question or click. Starting comes first, since it learns the
 * display name the other methods connect to. The process ids kept in the object belong to it, and
 * its destructor ends and reaps both children. The pixel share is worked out on an image alone,
 * with no display needed.
 */
#include "xscreen.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace xscreen {
namespace {

// Whether a window manager runs and handles windows: a probe window mapped on the display gets
// its frame (the manager reparents it) once the manager's event loop runs.
bool ManagerRuns(const std::string& display)
{
    // xcb_connect reports failure through an error object, not null, and that object too has to be
    // given back with xcb_disconnect.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, s->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      s->root_visual, 0, nullptr);
    xcb_map_window(c, probe);
    xcb_flush(c);
    bool framed = false;
    // Up to 500 looks 20 ms apart, so about ten seconds before the answer is no.
    for (int i = 0; i < 500 && !framed; ++i) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
        // Without a manager the map request goes straight through and the parent stays the root. A
        // missing reply counts as not framed.
        framed = t && t->parent != s->root;
        free(t);
        if (!framed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_destroy_window(c, probe);
    xcb_disconnect(c);
    return framed;
}

}  // namespace

bool Display::start(bool windowManager, const char* screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    server_ = fork();
    if (server_ == 0) {
        int out = fds[1];
        // The write end must be descriptor 3 for -displayfd. If the read end holds 3, dup2
        // replaces it; if the write end is already 3, it stays as it is.
        if (fds[0] != 3)
            close(fds[0]);
        if (out != 3) {
            dup2(out, 3);
            close(out);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", nullptr);
        // Reached when exec fails. _exit leaves out the exit handlers and buffered output the
        // child copied from the test.
        _exit(127);
    }
    // The parent's copy has to go, or the read below would never see the end of the pipe when Xvfb
    // dies without writing a number.
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    if (number.empty())
        return false;
    // A server that writes "99" and a newline gives ":99".
    name_ = ":" + number;
    if (!windowManager)
        return true;
    manager_ = fork();
    if (manager_ == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", nullptr);
        _exit(127);
    }
    // The manager is there once the root's redirect is taken (the server's state, not a time).
    for (;;) {
        if (ManagerRuns(name_))
            return true;
        int status;
        if (waitpid(manager_, &status, WNOHANG) == manager_) {
            // The process is reaped here, so the id is cleared and the destructor cannot signal a
            // number that may be in use again.
            manager_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Display::~Display()
{
    // The manager goes before the server it is connected to. Ids of 0 or below are skipped, as
    // kill would take them for a group or for every process.
    for (pid_t* p : {&manager_, &server_})
        if (*p > 0) {
            kill(*p, SIGTERM);
            waitpid(*p, nullptr, 0);
            *p = -1;
        }
}

QImage Display::root() const
{
    xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return {};
    }
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QImage out;
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, ~0u),
        nullptr);
    if (r && r->depth == 24 && xcb_get_image_data_length(r) >= int(s->width_in_pixels) * s->height_in_pixels * 4) {
        // Depth 24 in 32-bit pixels, least significant byte first on this server: Qt's RGB32.
        const uint8_t* data = xcb_get_image_data(r);
        out = QImage(s->width_in_pixels, s->height_in_pixels, QImage::Format_RGB32);
        for (int y = 0; y < out.height(); ++y)
            std::memcpy(out.scanLine(y), data + size_t(y) * out.width() * 4, size_t(out.width()) * 4);
    }
    free(r);
    xcb_disconnect(c);
    return out;
}

bool Display::click(int x, int y) const
{
    xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    // A round trip: the server has taken the events before this returns.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

bool Display::windowAt(int x, int y) const
{
    xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, root, int16_t(x), int16_t(y)), nullptr);
    // Translating from the root to itself keeps the point; what counts is the reply's child, the
    // mapped child of the root holding it, which is the frame when a manager runs.
    const bool found = reply != nullptr && reply->child != XCB_WINDOW_NONE;
    free(reply);
    xcb_disconnect(c);
    return found;
}

// The right and bottom edges are exclusive and the rectangle is clipped to the image: left -5,
// right 5, top 0, bottom 10 counts 50 pixels, and 25 hits give 0.5. An empty rectangle gives 0.
// The top byte of rgb must be zero, because the pixel's alpha is masked off before comparing.
double ShareOf(const QImage& image, int left, int top, int right, int bottom, uint32_t rgb)
{
    long hits = 0, all = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = std::max(0, left); x < std::min(image.width(), right); ++x, ++all)
            hits += (image.pixel(x, y) & 0xFFFFFF) == rgb;
    return all ? double(hits) / double(all) : 0.0;
}

}  // namespace xscreen
