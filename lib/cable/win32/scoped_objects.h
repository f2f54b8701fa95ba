#pragma once
// Holders for the COM and GDI objects whose release must not be forgotten on
// any path: each releases what it holds when it goes out of scope, and none
// can be copied. A chain of releases written out by hand on every early
// return is where a leak hides.
#include <windows.h>

// A COM interface pointer: Release() at the end of its scope.
template <typename Interface>
struct ScopedCom {
    Interface* object = nullptr;

    ScopedCom() = default;
    explicit ScopedCom(Interface* held) : object(held) {}
    ~ScopedCom() { Reset(); }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;

    Interface* operator->() const { return object; }
    Interface* Get() const { return object; }
    // For the calls that hand out an interface: releases what was held first.
    Interface** Out()
    {
        Reset();
        return &object;
    }
    void Reset()
    {
        if (object != nullptr)
            object->Release();
        object = nullptr;
    }
};

// A GDI object made by the caller (a bitmap, a brush): DeleteObject.
struct ScopedGdiObject {
    HGDIOBJ object;

    explicit ScopedGdiObject(HGDIOBJ held) : object(held) {}
    ~ScopedGdiObject()
    {
        if (object != nullptr)
            DeleteObject(object);
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
};

// A memory device context (CreateCompatibleDC): DeleteDC.
struct ScopedMemoryDc {
    HDC dc;

    explicit ScopedMemoryDc(HDC held) : dc(held) {}
    ~ScopedMemoryDc()
    {
        if (dc != nullptr)
            DeleteDC(dc);
    }
    ScopedMemoryDc(const ScopedMemoryDc&) = delete;
    ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;
};

// A window's or the screen's device context (GetDC): ReleaseDC.
struct ScopedWindowDc {
    HWND window;
    HDC dc;

    explicit ScopedWindowDc(HWND of) : window(of), dc(GetDC(of)) {}
    ~ScopedWindowDc()
    {
        if (dc != nullptr)
            ReleaseDC(window, dc);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
};
