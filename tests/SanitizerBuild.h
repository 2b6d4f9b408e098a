#pragma once

// Which sanitizer the build runs under; GCC and clang say so in different ways. Under AddressSanitizer or
// ThreadSanitizer the runtime owns malloc and operator new, and the code runs several times slower.
#if defined(__SANITIZE_ADDRESS__)
#define THARNOKE_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THARNOKE_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef THARNOKE_ADDRESS_SANITIZED
#define THARNOKE_ADDRESS_SANITIZED 0
#endif

#if defined(__SANITIZE_THREAD__)
#define THARNOKE_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define THARNOKE_THREAD_SANITIZED 1
#endif
#endif
#ifndef THARNOKE_THREAD_SANITIZED
#define THARNOKE_THREAD_SANITIZED 0
#endif

#define THARNOKE_SANITIZED (THARNOKE_ADDRESS_SANITIZED || THARNOKE_THREAD_SANITIZED)
