// The X back end of the screen source: the top rows of an X display's root
// window, what the display shows, read from outside every program that
// draws on it.
#include "cable/screen_source.h"

#include "cable/pixel_format.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Owns the display connection, the shared segment and the images. RowsHash and RowsRgb read
// `last`, so they may be called only after a Capture that returned ScreenRowsRead.
struct XScreen final : ScreenSource {
    Display* display = nullptr;
    Window root = 0;
    uint32_t width = 0;
    uint32_t rows = 0;
    XImage* shared = nullptr;  // MIT-SHM: the server copies straight into our memory
    XShmSegmentInfo segment = {};
    XImage* last = nullptr;    // the last sample: `shared`, or an image of its own

    ~XScreen() override;
    uint32_t Width() const override { return width; }
    ScreenRead Capture() override;
    uint64_t RowsHash() const override;
    void RowsRgb(std::vector<Rgb>* pixels) const override;
};

// Shared memory saves a copy through the socket on every sample; a display
// without the extension (a remote one) is read with plain XGetImage.
bool AttachSharedImage(XScreen* capture)
{
    if (!XShmQueryExtension(capture->display))
        return false;
    const int screen = DefaultScreen(capture->display);
    XImage* image = XShmCreateImage(capture->display, DefaultVisual(capture->display, screen),
                                    DefaultDepth(capture->display, screen), ZPixmap, nullptr, &capture->segment,
                                    capture->width, capture->rows);
    if (image == nullptr)
        return false;
    // Sized from the image's own bytes per line, which may include padding beyond the visible
    // pixels.
    capture->segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (capture->segment.shmid < 0) {
        // Nothing is attached yet, so only the image has to go.
        XDestroyImage(image);
        return false;
    }
    capture->segment.shmaddr = image->data = static_cast<char*>(shmat(capture->segment.shmid, nullptr, 0));
    capture->segment.readOnly = False;
    const bool attached = XShmAttach(capture->display, &capture->segment);
    // XShmAttach merely queues a request. The round trip lets the server attach before the segment
    // is marked for removal, since attaching to a marked segment is not portable.
    XSync(capture->display, False);
    // Marked for removal now, so the segment goes with the process however it ends.
    shmctl(capture->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        // The pixels belong to the segment, so the image is cut off from them before it is
        // destroyed.
        shmdt(capture->segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    capture->shared = image;
    return true;
}

void ToRgb(const XImage* image, uint32_t width, uint32_t rows, std::vector<Rgb>* pixels)
{
    pixels->resize(size_t(width) * rows);
    // In this layout a pixel lies in memory as blue, green, red, unused: 0x00112233 is stored as
    // 33 22 11 00, and bytes 2, 1, 0 give the colour 11, 22, 33. It can be copied without a call
    // per pixel.
    const bool plain32 = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                         image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                         image->byte_order == LSBFirst;
    const PixelMasks masks = {uint32_t(image->red_mask), uint32_t(image->green_mask), uint32_t(image->blue_mask)};
    for (uint32_t y = 0; y < rows; ++y) {
        Rgb* out = pixels->data() + size_t(y) * width;
        if (plain32) {
            const uint8_t* in = reinterpret_cast<const uint8_t*>(image->data) + size_t(y) * image->bytes_per_line;
            for (uint32_t x = 0; x < width; ++x, in += 4)
                out[x] = {in[2], in[1], in[0]};
            continue;
        }
        // For other depths, masks or byte orders XGetPixel assembles the pixel value and the masks
        // pick out its channels.
        for (uint32_t x = 0; x < width; ++x) {
            out[x] = PixelColour(uint32_t(XGetPixel(const_cast<XImage*>(image), int(x), int(y))), masks);
        }
    }
}

void DropOwnImage(XScreen* capture)
{
    // `last` may be just another name for `shared`, which is reused from sample to sample; only an
    // image made by XGetImage is freed here.
    if (capture->last != nullptr && capture->last != capture->shared)
        XDestroyImage(capture->last);
    capture->last = nullptr;
}

XScreen::~XScreen()
{
    // Comes first, while `shared` can still be compared with `last`; the display is closed last
    // because XShmDetach needs the connection.
    DropOwnImage(this);
    if (shared != nullptr) {
        XShmDetach(display, &segment);
        shared->data = nullptr;  // the segment's, not the heap's
        XDestroyImage(shared);
        shmdt(segment.shmaddr);
    }
    XCloseDisplay(display);
}

ScreenRead XScreen::Capture()
{
    // The previous sample ends here: its own image is freed, or the shared one is about to be
    // overwritten. After a failed read `last` stays null.
    DropOwnImage(this);
    if (shared != nullptr) {
        if (!XShmGetImage(display, root, shared, 0, 0, AllPlanes))
            return ScreenLost;
        last = shared;
        return ScreenRowsRead;
    }
    last = XGetImage(display, root, 0, 0, width, rows, AllPlanes, ZPixmap);
    return last != nullptr ? ScreenRowsRead : ScreenLost;
}

uint64_t XScreen::RowsHash() const
{
    // Padding at the end of a row is left out, as its content could differ between equal rows. At
    // 1366 pixels of 24 bits a row has 4098 bytes, while a line padded to 32 bits takes 4100.
    const size_t rowBytes = (size_t(width) * last->bits_per_pixel + 7) / 8;
    // The hash covers the bytes in the display's own format, so it compares samples of this source
    // and need not equal RgbRowsHash of the same colours.
    uint64_t hash = RowsHashStart;
    for (uint32_t y = 0; y < rows; ++y)
        hash = AddToRowsHash(hash, reinterpret_cast<const uint8_t*>(last->data) + size_t(y) * last->bytes_per_line,
                             rowBytes);
    return hash;
}

void XScreen::RowsRgb(std::vector<Rgb>* pixels) const
{
    ToRgb(last, width, rows, pixels);
}

}  // namespace

std::unique_ptr<ScreenSource> OpenScreenSource(const std::string& displayName, uint32_t rows, std::string* error)
{
    // A null name makes Xlib take the display from the environment.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        *error = "cannot open display " + (displayName.empty() ? std::string("$DISPLAY") : displayName);
        return nullptr;
    }
    const int screen = DefaultScreen(display);
    // XGetImage refuses a rectangle that reaches outside the screen, so the height is checked
    // before any read.
    if (rows == 0 || rows > uint32_t(DisplayHeight(display, screen))) {
        *error = "the screen has fewer rows than asked for";
        XCloseDisplay(display);
        return nullptr;
    }
    std::unique_ptr<XScreen> capture(new XScreen);
    // From here on the XScreen closes the display; the returns above have to do it themselves.
    capture->display = display;
    capture->root = RootWindow(display, screen);
    capture->width = uint32_t(DisplayWidth(display, screen));
    capture->rows = rows;
    // A false result is no failure: `shared` stays null and Capture reads with XGetImage instead.
    AttachSharedImage(capture.get());
    return capture;
}
