#pragma once
// Which sanitizer this test program was built with, whichever compiler
// built it: GCC names them by macro, clang answers __has_feature.
// QM_TEST_ASAN: AddressSanitizer; QM_TEST_TSAN: ThreadSanitizer;
// QM_TEST_SANITIZED: either.

#if defined(__SANITIZE_ADDRESS__)
#define QM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QM_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_TEST_TSAN 1
#endif
#endif

#if defined(QM_TEST_ASAN) || defined(QM_TEST_TSAN)
#define QM_TEST_SANITIZED 1
#endif
