#pragma once
// Holders for the COM, GDI, kernel, window and library objects whose release
// must not be forgotten on any path: each releases what it holds when it goes
// out of scope, and none can be copied. A chain of releases written out by hand
// on every early return is where a leak hides.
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

// An object selected into a device context for as long as the holder lives:
// what was selected before is selected back, so that a bitmap is never
// deleted while a context still holds it.
struct ScopedSelection {
    HDC dc;
    HGDIOBJ previous;

    ScopedSelection(HDC into, HGDIOBJ object) : dc(into), previous(SelectObject(into, object)) {}
    ~ScopedSelection()
    {
        if (previous != nullptr)
            SelectObject(dc, previous);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
};

// A window made by the caller: DestroyWindow.
struct ScopedWindow {
    HWND window = nullptr;

    ScopedWindow() = default;
    ~ScopedWindow()
    {
        if (window != nullptr)
            DestroyWindow(window);
    }
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
};

// A library loaded by the caller: FreeLibrary.
struct ScopedLibrary {
    HMODULE module;

    explicit ScopedLibrary(HMODULE held) : module(held) {}
    ~ScopedLibrary()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;
};

// A kernel object's handle (an event, a process, a job, a file): CloseHandle.
// Null and INVALID_HANDLE_VALUE, which CreateFile gives on failure, both
// hold nothing.
struct ScopedHandle {
    HANDLE handle = nullptr;

    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE held) : handle(held) {}
    ~ScopedHandle() { Reset(nullptr); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    bool Held() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE held)
    {
        if (Held())
            CloseHandle(handle);
        handle = held;
    }
};
