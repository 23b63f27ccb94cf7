// QL_UNDER_ASAN is defined when the address sanitizer is on: gcc names it by a macro, clang by a
// feature test.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_UNDER_ASAN 1
#endif
#endif
