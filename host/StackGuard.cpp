// StackGuard: what the stack protector calls for, in a DLL without a C runtime start-up.
//
// The guard is a terminator canary: its bytes include NUL, line feed, carriage return and
// 0xFF, which a string copy, the way the settings value and the full path reach their stack
// areas, cannot write past. It is a constant, not a random value made at load, because the
// module entry point does nothing and nothing else runs at load. A damaged guard ends the
// process at once: nothing may go on in a process whose stack has been overwritten.
//
// From Windows 8 on, the fail-fast interrupt ends it without running any code of the
// host's. Windows 7 has no fail-fast: there the interrupt raises an exception that a
// handler of the host's could catch and go on from, so the process is terminated instead.
// The version is read from the page every process has mapped at 0x7FFE0000
// (KUSER_SHARED_DATA), which needs no import.
#include <windows.h>

#include <cstdint>

namespace {

bool HasFailFast() {
    const volatile std::uint32_t* shared =
        reinterpret_cast<const volatile std::uint32_t*>(0x7FFE0000);
    const std::uint32_t major = shared[0x26C / 4];
    const std::uint32_t minor = shared[0x270 / 4];
    return major > 6 || (major == 6 && minor >= 2);
}

}  // namespace

extern "C" {

std::uintptr_t __stack_chk_guard = static_cast<std::uintptr_t>(0x0d0aff000d0aff00ULL);

// FAST_FAIL_STACK_COOKIE_CHECK_FAILURE, in the register the fail-fast reads it from: ecx
// (rcx) for x86's interrupt 0x29, x0 for ARM64's brk #0xF003.
[[noreturn]] void __stack_chk_fail() {
    if (HasFailFast()) {
#if defined(__aarch64__)
        register std::uintptr_t code __asm__("x0") = 2;
        __asm__ __volatile__("brk #0xF003" : : "r"(code));
#else
        __asm__ __volatile__("int $0x29" : : "c"(2));
#endif
    }
    // STATUS_STACK_BUFFER_OVERRUN, the code the fail-fast would have ended it with.
    TerminateProcess(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)),  // this process
                     0xC0000409u);
    __builtin_unreachable();
}

}  // extern "C"
