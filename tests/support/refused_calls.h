#pragma once
// System calls answered with an error of the test's choosing, as a kernel without them or a
// sandbox that forbids them answers: a seccomp filter on the calling thread and what it starts.

#include <cstddef>
#include <initializer_list>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <vector>

namespace refused_calls {

// Whether refuse() can work on this machine.
inline constexpr bool kCanRefuse =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

// From here on, each of `calls` (SYS_… numbers) fails with `error` on this thread; false where it
// cannot be set.
inline bool refuse(std::initializer_list<long> calls, int error)
{
#if defined(__x86_64__)
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each call jumps past the ones after it and the allowing return, to the refusing one.
    const size_t n = calls.size();
    size_t i = 0;
    for (const long call : calls)
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), static_cast<unsigned char>(n - i++), 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    (void)calls;
    (void)error;
    return false;
#endif
}

} // namespace refused_calls
