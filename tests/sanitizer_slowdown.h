#pragma once

// Shared by the tests whose bounds are times.

// Sanitizer builds run the same tests several times slower (a worst delay of
// 0.5 s was seen once under ThreadSanitizer); their bounds on time stretch by
// this factor, and still catch a GUI thread held for seconds.
#if defined(__SANITIZE_THREAD__)
inline constexpr int SanitizerSlowdown = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int SanitizerSlowdown = 3;
#else
inline constexpr int SanitizerSlowdown = 1;
#endif
