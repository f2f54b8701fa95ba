#pragma once
// The popup's window class. k2vhost's own reads find the popup on the
// screen by it, so it has a header of its own that needs nothing else.
constexpr char InterlaceClassName[] = "K2VInterlaceClass";
