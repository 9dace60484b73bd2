// QUAVARO_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer (and its leak checker), else 0.
// gcc says so with __SANITIZE_ADDRESS__; clang (which compiles the test build) only through
// __has_feature, so a test that looked for the macro alone would be left out of that build.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUAVARO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUAVARO_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QUAVARO_ADDRESS_SANITIZER
#define QUAVARO_ADDRESS_SANITIZER 0
#endif
