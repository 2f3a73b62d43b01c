#pragma once
// The factor a test's wall-clock limits take: sanitizer builds run several times slower.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SYLVA_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SYLVA_SANITIZED_BUILD 1
#endif

#ifdef SYLVA_SANITIZED_BUILD
constexpr double kTestTimeScale = 5.0;
#else
constexpr double kTestTimeScale = 1.0;
#endif
