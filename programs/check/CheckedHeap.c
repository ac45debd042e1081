/* CheckedHeap: guarded blocks for the DLL (CheckedHeap.h).
 *
 * A block is a header, the bytes asked for, then a guard: the header keeps the blocks in a
 * list (those still out are checked at the end) and a mark that tells a block of this heap
 * from anything else; the guard's bytes must be as they were written when the block goes
 * back. A given-back block's bytes are overwritten, so that a use after it shows in the
 * rows. */
#include "programs/check/CheckedHeap.h"

#include <windows.h>

#include "programs/kit/Report.h"
#include "programs/kit/Text.h"

#define kGuardBytes 32
#define kGuardByte 0xFD
#define kFreedByte 0xDD
#define kLive 0x5A564C56u  /* "ZVLV" */
#define kGiven 0x5A564756u /* "ZVGV" */

typedef struct Block {
    struct Block* next;
    struct Block* previous;
    size_t size;
    unsigned mark;
    unsigned serial;
} Block;

/* The header's size, a multiple of 16 so that the bytes handed out are aligned as msvcrt's. */
#define kHeaderBytes ((sizeof(Block) + 15) / 16 * 16)

static HANDLE g_heap;
static CRITICAL_SECTION g_lock;
static Block* g_blocks;
static unsigned long g_given;
static unsigned long g_fault_count;
static Text g_fault; /* the first fault, in words */

static unsigned char* BytesOf(Block* b) { return (unsigned char*)b + kHeaderBytes; }

static void Fault(const char* what, const Block* b) {
    ++g_fault_count;
    if (g_fault.length != 0) return;
    PutText(&g_fault, what);
    if (b != NULL) {
        PutText(&g_fault, " (a block of ");
        PutNumber(&g_fault, (unsigned long)b->size);
        PutText(&g_fault, " bytes, number ");
        PutNumber(&g_fault, b->serial);
        PutText(&g_fault, " of those the DLL took)");
    }
}

/* Whether the guard behind `b` is whole; says where it is not. */
static int GuardWhole(Block* b) {
    const unsigned char* guard = BytesOf(b) + b->size;
    int i;
    for (i = 0; i < kGuardBytes; ++i) {
        if (guard[i] != kGuardByte) {
            Text what = {NULL, 0, 0};
            PutText(&what, "a write past the end of a block: byte ");
            PutNumber(&what, (unsigned long)i);
            PutText(&what, " behind it is ");
            PutHex(&what, guard[i]);
            Fault(what.text, b);
            Drop(&what);
            return 0;
        }
    }
    return 1;
}

void StartCheckedHeap(void) {
    g_heap = HeapCreate(0, 0, 0);
    InitializeCriticalSection(&g_lock);
}

void* CheckedAllocate(size_t size) {
    Block* b;
    size_t i;
    if (size > ((size_t)-1) / 2) return NULL;
    b = (Block*)HeapAlloc(g_heap, 0, kHeaderBytes + size + kGuardBytes);
    if (b == NULL) return NULL;
    b->size = size;
    b->mark = kLive;
    for (i = 0; i < kGuardBytes; ++i) BytesOf(b)[size + i] = kGuardByte;
    EnterCriticalSection(&g_lock);
    b->serial = (unsigned)++g_given;
    b->previous = NULL;
    b->next = g_blocks;
    if (g_blocks != NULL) g_blocks->previous = b;
    g_blocks = b;
    LeaveCriticalSection(&g_lock);
    return BytesOf(b);
}

void CheckedRelease(void* bytes) {
    Block* b;
    size_t i;
    if (bytes == NULL) return;
    b = (Block*)(void*)((unsigned char*)bytes - kHeaderBytes);
    EnterCriticalSection(&g_lock);
    if (b->mark == kGiven) {
        Fault("a block given back twice", b);
    } else if (b->mark != kLive) {
        Fault("free of a block this heap never gave", NULL);
    } else {
        GuardWhole(b);
        b->mark = kGiven;
        if (b->previous != NULL)
            b->previous->next = b->next;
        else
            g_blocks = b->next;
        if (b->next != NULL) b->next->previous = b->previous;
        for (i = 0; i < b->size; ++i) BytesOf(b)[i] = kFreedByte;
        /* Kept, marked, rather than handed back: a second release of it is then seen. */
    }
    LeaveCriticalSection(&g_lock);
}

void ReportCheckedHeap(void) {
    Text detail = {NULL, 0, 0};
    unsigned long out = 0;
    Block* b;
    EnterCriticalSection(&g_lock);
    for (b = g_blocks; b != NULL; b = b->next) {
        GuardWhole(b);
        ++out;
    }
    if (out > 0) {
        Text what = {NULL, 0, 0};
        PutNumber(&what, out);
        PutText(&what, " blocks never given back");
        Fault(what.text, g_blocks);
        Drop(&what);
    }
    if (g_fault_count == 0) {
        PutNumber(&detail, g_given);
        PutText(&detail, " blocks taken and given back, every guard behind them whole");
        Report(kPassed, "the DLL's heap, checked while the rows ran", detail.text);
    } else {
        PutText(&detail, g_fault.text);
        if (g_fault_count > 1) {
            PutText(&detail, "; ");
            PutNumber(&detail, g_fault_count - 1);
            PutText(&detail, " faults more");
        }
        Report(kFailed, "the DLL's heap, checked while the rows ran", detail.text);
    }
    LeaveCriticalSection(&g_lock);
    Drop(&detail);
}
