#pragma once
// The host's known still picture across the top rows of the screen, which the
// codes are painted over and which a signal's band puts back.
#include <windows.h>
#include <ddraw.h>

void PaintPicture(HDC dc, int width);
void PaintSurfacePicture(IDirectDrawSurface* surface, int width);
