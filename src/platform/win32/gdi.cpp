/*
 * Hands brush making, filling and device queries to GDI, turning the platform's own handles and
 * records into the Windows ones; a brush made by description stays the caller's to delete.
 */
#include <windows.h>

#include "platform/platform.h"

static_assert(sizeof(CodeRect) == sizeof(RECT), "CodeRect mirrors RECT");

BrushHandle PlatformCreateBrushIndirect(const BrushDesc* desc)
{
    const LOGBRUSH logBrush = {desc->style, desc->color, desc->hatch};
    return reinterpret_cast<BrushHandle>(CreateBrushIndirect(&logBrush));
}

int32_t PlatformFillRect(DcHandle dc, const CodeRect* rect, BrushHandle brush)
{
    const RECT area = {rect->left, rect->top, rect->right, rect->bottom};
    return FillRect(reinterpret_cast<HDC>(dc), &area, reinterpret_cast<HBRUSH>(brush));
}

int32_t PlatformDeleteObject(BrushHandle brush)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

int32_t PlatformGetDeviceCaps(DcHandle dc, int32_t index)
{
    return GetDeviceCaps(reinterpret_cast<HDC>(dc), index);
}

BrushHandle PlatformGetStockObject(int32_t object)
{
    // Stock objects belong to the system, so the caller need not delete them.
    return reinterpret_cast<BrushHandle>(GetStockObject(object));
}
