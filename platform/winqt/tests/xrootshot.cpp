// Writes the X server's image of its root window (GetImage of the root, as the server holds its
// screen) to an XWD file: xrootshot FILE [DISPLAY]. The screen tests of the programs read it;
// it also serves a developer's screenshot (gm convert FILE shot.png).
//
// xwd's own dump of the root reads what lies under each of a program's windows from the window
// below it, so a menu, a sheet or a dialog over the program's main window comes out black there,
// while the server shows it drawn. This reads the root in one request.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: xrootshot FILE [DISPLAY]\n");
        return 2;
    }
    const char* display = argc == 3 ? argv[2] : nullptr;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xrootshot: cannot open the display %s\n", display ? display : std::getenv("DISPLAY"));
        xcb_disconnect(c);
        return 1;
    }
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t width = s->width_in_pixels, height = s->height_in_pixels;
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
    if (!r || r->depth != 24 || xcb_get_image_data_length(r) < int(width * height * 4)) {
        std::fprintf(stderr, "xrootshot: the root is not a 24-bit picture in 32-bit pixels\n");
        free(r);
        xcb_disconnect(c);
        return 1;
    }
    // The XWD header (25 big-endian words and the window's name), then the rows, no colour map.
    static const char kName[] = "xrootshot";
    const uint32_t headerSize = 100 + sizeof kName;
    std::vector<uint8_t> out(headerSize, 0);
    const uint32_t words[25] = {headerSize, 7, 2 /* ZPixmap */, 24, width, height, 0, 0 /* LSBFirst */, 32, 0, 32,
                                32, width * 4, 4 /* TrueColor */, 0xFF0000, 0xFF00, 0xFF, 8, 0, 0, width, height,
                                0, 0, 0};
    for (size_t i = 0; i < 25; ++i)
        Put32(out, i * 4, words[i]);
    std::memcpy(out.data() + 100, kName, sizeof kName);
    const uint8_t* data = xcb_get_image_data(r);
    out.insert(out.end(), data, data + size_t(width) * height * 4);
    free(r);
    xcb_disconnect(c);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
