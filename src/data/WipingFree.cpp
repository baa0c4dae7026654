// Every heap block is zeroed before it goes back to the allocator. Passwords pass through many hands
// that free what they held without wiping it: the engine's page cache (decrypted table pages), Qt's
// strings, variants, line edits and clipboard data, the DevTools messages. glibc keeps freed data in
// place (all but the 16 bytes of its list pointers), so a lock that only closes and releases would
// leave them readable in the process. Wiping at the one place all of them end covers copies we cannot
// reach ourselves.
//
// free and realloc defined in the program take the place of glibc's for every library in the process;
// they hand the block to glibc's own (__libc_*) afterwards. Built into every executable that links the
// data layer. Under AddressSanitizer, whose allocator must stay in charge, its own fill of freed
// memory does the same.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_ASAN 1
#endif

#ifdef PELMORA_ASAN

extern "C" const char* __asan_default_options() {
    // Freed blocks are filled with zeros (the whole block: the limit is far above any block of ours).
    return "max_free_fill_size=2147483647:free_fill_byte=0";
}

#else

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <malloc.h>

extern "C" {
void __libc_free(void* block);
void* __libc_malloc(size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

// glibc's chunk header: the size word before the block, whose second bit marks a block of its own
// mapping. Such a block goes back to the system whole (unmapped, so the kernel zeroes it before any
// reuse) or is moved by remapping its pages, never copied: it needs no wiping.
bool ownMapping(void* block) {
    size_t size;
    std::memcpy(&size, static_cast<char*>(block) - sizeof(size_t), sizeof size);
    return (size & 2) != 0;
}

// Zeroes a range in a way the compiler may not drop as a dead store before the free.
void wipe(void* at, size_t size) {
    std::memset(at, 0, size);
    asm volatile("" : : "r"(at) : "memory");
}

} // namespace

extern "C" {

void free(void* block) noexcept {
    if (!block)
        return;
    if (!ownMapping(block))
        wipe(block, malloc_usable_size(block));
    __libc_free(block);
}

void* realloc(void* block, size_t size) noexcept {
    if (!block)
        return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    if (ownMapping(block))
        return __libc_realloc(block, size);
    const size_t held = malloc_usable_size(block);
    if (size <= held) {
        // Shrunk in place by glibc: the tail it frees is wiped first.
        wipe(static_cast<char*>(block) + size, held - size);
        return __libc_realloc(block, size);
    }
    // Grown: glibc would free the old block unwiped when it moves it, so the move is ours.
    void* moved = __libc_malloc(size);
    if (!moved)
        return nullptr; // the old block stays, as realloc leaves it
    std::memcpy(moved, block, held);
    free(block);
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size) noexcept {
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

} // extern "C"

#endif
