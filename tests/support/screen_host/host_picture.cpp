#include "host_picture.h"

#include "support/win32/scoped_objects.h"

namespace {

enum : int { PictureRows = 40, StripeWidth = 16 };

}  // namespace

// Narrow vertical stripes in colours that are no code's, across the top rows:
// no row is solid, so the equipment reads no code in it.
void PaintPicture(HDC dc, int width)
{
    const COLORREF stripes[] = {RGB(40, 90, 160), RGB(200, 200, 200), RGB(90, 40, 40), RGB(20, 140, 60)};
    for (int x = 0, i = 0; x < width; x += StripeWidth, ++i) {
        const ScopedGdiObject brush(CreateSolidBrush(stripes[i % 4]));
        const RECT stripe = {x, 0, x + StripeWidth, PictureRows};
        FillRect(dc, &stripe, static_cast<HBRUSH>(brush.object));
    }
}

void PaintSurfacePicture(IDirectDrawSurface* surface, int width)
{
    HDC dc = nullptr;
    if (surface->GetDC(&dc) == DD_OK) {
        PaintPicture(dc, width);
        surface->ReleaseDC(dc);
    }
}
