// StackGuard: what GCC's stack protector calls for, in a DLL without a C runtime start-up.
//
// The guard is a terminator canary: its bytes include NUL, line feed, carriage return and
// 0xFF, which a string copy, the way the settings value and the full path reach their stack
// areas, cannot write past. It is a constant, not a random value made at load, because the
// module entry point does nothing and nothing else runs at load. A damaged guard ends the
// process at once through the fail-fast interrupt, which needs no import and runs no code of
// the host's: nothing may go on in a process whose stack has been overwritten.
#include <cstdint>

extern "C" {

std::uintptr_t __stack_chk_guard = static_cast<std::uintptr_t>(0x0d0aff000d0aff00ULL);

// FAST_FAIL_STACK_COOKIE_CHECK_FAILURE, in the register the fail-fast reads it from: ecx
// (rcx) for x86's interrupt 0x29, x0 for ARM64's brk #0xF003.
[[noreturn]] void __stack_chk_fail() {
#if defined(__aarch64__)
    register std::uintptr_t code __asm__("x0") = 2;
    __asm__ __volatile__("brk #0xF003" : : "r"(code));
#else
    __asm__ __volatile__("int $0x29" : : "c"(2));
#endif
    __builtin_unreachable();
}

}  // extern "C"
