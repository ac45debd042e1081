// DllCallTest: the real DLL called as hosts call it: sequences, the COM apartments a host
// thread can be in, hostile input. The export's ordinal, load and unload cycles and many
// threads at once are zeruviva-check.exe's (programs/check), on every architecture.
#include <windows.h>
#include <imagehlp.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ExplainCheck.h"
#include "tests/support/LaunchCases.h"
#include "tests/support/Messages.h"
#include "tests/wine/DllHost.h"

namespace dlltest {
namespace {

using zeruviva::testkit::LaunchCase;
using zeruviva::testkit::MessageBoxCall;
using zeruviva::testkit::Outcome;

// ---- sequences, the export, COM --------------------------------------------------------

TEST_F(DllTest, AThreadOutsideAnyApartmentGetsOneForTheRequestAndLeavesItAfter) {
    WriteSettings("manuals");
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    ASSERT_EQ(g_comInitFlags.size(), 1u);
    EXPECT_EQ(g_comInitFlags[0],
              static_cast<DWORD>(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    EXPECT_EQ(g_comUninits, 1);
    EXPECT_EQ(CurrentApartment(), Apartment::None);
}

TEST_F(DllTest, AThreadInTheMultithreadedApartmentIsLeftAsItIs) {
    WriteSettings("manuals");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf", false);
    ASSERT_EQ(g_comInitResults.size(), 1u);
    EXPECT_EQ(g_comInitResults[0], RPC_E_CHANGED_MODE);
    EXPECT_EQ(g_comUninits, 0) << "CoUninitialize for an apartment the call did not make";
    EXPECT_EQ(CurrentApartment(), Apartment::Multi);
    CoUninitialize();
}

TEST_F(DllTest, AThreadInItsOwnSingleThreadedApartmentKeepsIt) {
    WriteSettings("manuals");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Launch("guide.pdf");
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    ASSERT_EQ(g_comInitResults.size(), 1u);
    EXPECT_EQ(g_comInitResults[0], S_FALSE);
    EXPECT_EQ(g_comUninits, 1) << "the repeated initialisation is balanced";
    EXPECT_EQ(CurrentApartment(), Apartment::Single);
    CoUninitialize();
}

// ---- hostile input: the call returns 0, the registers are kept, the user hears once ----

void ExpectOneAnswer() {
    EXPECT_EQ(g_boxes.size() + g_shells.size(), 1u);
    for (const MessageBoxCall& box : g_boxes)
        EXPECT_EQ(box.caption, zeruviva::testkit::kExpectedCaption);
}

TEST_F(DllTest, HostileASettingOf1023Separators) {
    for (const char separator : {'\\', '/'}) {
        WriteSettings(std::string(1023, separator));
        Launch("guide.pdf");
        ExpectOneAnswer();
    }
}

TEST_F(DllTest, HostileNamesOfTheBytes0x80To0xFF) {
    WriteSettings("manuals");
    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
    Launch(high.c_str());
    ExpectOneAnswer();
    Launch(("\x81\x5c" + high + "\x5c").c_str());
    ExpectOneAnswer();
}

#if !defined(__i386__)
// A 64-bit host's text may lie anywhere in its address space: a name in a page above 4 GiB
// works like any other, so no pointer was ever cut to 32 bits.
TEST_F(DllTest, ANameAbove4GiBWorksLikeAnyOther) {
    char* high = nullptr;
    for (std::uintptr_t at = 0x100000000ULL * 16; at < 0x100000000ULL * 4096 && high == nullptr;
         at += 0x100000000ULL) {
        high = static_cast<char*>(VirtualAlloc(reinterpret_cast<void*>(at), 4096,
                                               MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    ASSERT_NE(high, nullptr) << "no page above 4 GiB could be had";
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(high), 0xFFFFFFFFULL);
    std::strcpy(high, "guide.pdf");
    WriteSettings("manuals");
    Launch(high);
    ExpectOpened("C:\\zvtest\\manuals\\guide.pdf");
    VirtualFree(high, 0, MEM_RELEASE);
}
#endif

}  // namespace
}  // namespace dlltest
