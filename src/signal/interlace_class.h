#pragma once
// The popup's window class. k2vhost's band watcher finds the popup on the
// screen by it, so it has a header of its own that needs nothing else.
constexpr char InterlaceClassName[] = "K2VInterlaceClass";
