#include "store/engine_memory.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rm {

namespace {

// Every block starts with a header of this size (the engine wants 8-byte alignment; 16 keeps
// what the C library gives): the block's size class, or its size for a large block.
constexpr std::size_t HeaderBytes = 16;
constexpr std::uint32_t LargeBlock = 0xFFFFFFFF;

// Size classes: 16-byte steps up to 256, 32-byte steps up to 1 KiB, 256-byte steps up to 4 KiB.
constexpr std::size_t LargestSmall = 4096;
constexpr std::uint32_t ClassCount = 16 + 24 + 12;

constexpr std::uint32_t classOf(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes <= 256)
        return std::uint32_t((bytes + 15) / 16 - 1);
    if (bytes <= 1024)
        return std::uint32_t(16 + (bytes - 256 + 31) / 32 - 1);
    return std::uint32_t(40 + (bytes - 1024 + 255) / 256 - 1);
}

constexpr std::size_t classBytes(std::uint32_t sizeClass)
{
    if (sizeClass < 16)
        return (sizeClass + 1) * 16;
    if (sizeClass < 40)
        return 256 + (sizeClass - 16 + 1) * 32;
    return 1024 + (sizeClass - 40 + 1) * 256;
}

static_assert(classOf(LargestSmall) == ClassCount - 1 && classBytes(ClassCount - 1) == LargestSmall);
static_assert(classBytes(classOf(257)) == 288 && classBytes(classOf(1025)) == 1280);

// What one thread keeps: at most this many blocks per class and this many bytes in all.
constexpr std::uint32_t KeptPerClass = 256;
constexpr std::size_t KeptBytes = 1024 * 1024;

struct Header {
    std::uint32_t sizeClass;
    std::uint32_t unused;
    std::uint64_t largeBytes;
};
static_assert(sizeof(Header) == HeaderBytes);

struct FreeBlock {
    FreeBlock *next;
};

struct ThreadLists {
    std::array<FreeBlock *, ClassCount> head{};
    std::array<std::uint32_t, ClassCount> count{};
    std::size_t bytes = 0;
};

thread_local ThreadLists *t_lists = nullptr;
pthread_key_t g_listsKey;

void releaseLists(void *lists);

// The key whose destructor returns a thread's lists when it ends; made once.
bool listsKeyReady()
{
    static const bool ready = pthread_key_create(&g_listsKey, &releaseLists) == 0;
    return ready;
}

void releaseLists(void *lists)
{
    auto *kept = static_cast<ThreadLists *>(lists);
    for (FreeBlock *block : kept->head) {
        while (block) {
            FreeBlock *next = block->next;
            std::free(block);
            block = next;
        }
    }
    delete kept;
    t_lists = nullptr;
}

// The lists of this thread, made at its first block; none when they cannot be.
ThreadLists *lists()
{
    if (t_lists)
        return t_lists;
    if (!listsKeyReady())
        return nullptr;
    auto *made = new (std::nothrow) ThreadLists;
    if (!made)
        return nullptr;
    if (pthread_setspecific(g_listsKey, made) != 0) {
        delete made;
        return nullptr;
    }
    t_lists = made;
    return made;
}

Header *headerOf(void *memory)
{
    return reinterpret_cast<Header *>(static_cast<unsigned char *>(memory) - HeaderBytes);
}

void *memoryOf(Header *header)
{
    return reinterpret_cast<unsigned char *>(header) + HeaderBytes;
}

void *engineMalloc(int requested)
{
    if (requested < 0)
        return nullptr;
    auto bytes = std::size_t(requested);
    if (bytes > LargestSmall) {
        bytes = (bytes + 7) & ~std::size_t(7); // as engineRoundup gives it
        auto *header = static_cast<Header *>(std::malloc(HeaderBytes + bytes));
        if (!header)
            return nullptr;
        header->sizeClass = LargeBlock;
        header->largeBytes = bytes;
        return memoryOf(header);
    }
    const std::uint32_t sizeClass = classOf(bytes);
    ThreadLists *kept = lists();
    if (kept && kept->head[sizeClass]) {
        FreeBlock *block = kept->head[sizeClass];
        kept->head[sizeClass] = block->next;
        --kept->count[sizeClass];
        kept->bytes -= classBytes(sizeClass);
        auto *header = reinterpret_cast<Header *>(block);
        header->sizeClass = sizeClass;
        return memoryOf(header);
    }
    auto *header = static_cast<Header *>(std::malloc(HeaderBytes + classBytes(sizeClass)));
    if (!header)
        return nullptr;
    header->sizeClass = sizeClass;
    header->largeBytes = 0;
    return memoryOf(header);
}

void engineFree(void *memory)
{
    if (!memory)
        return;
    Header *header = headerOf(memory);
    const std::uint32_t sizeClass = header->sizeClass;
    if (sizeClass != LargeBlock) {
        ThreadLists *kept = lists();
        const std::size_t bytes = classBytes(sizeClass);
        if (kept && kept->count[sizeClass] < KeptPerClass && kept->bytes + bytes <= KeptBytes) {
            auto *block = reinterpret_cast<FreeBlock *>(header);
            block->next = kept->head[sizeClass];
            kept->head[sizeClass] = block;
            ++kept->count[sizeClass];
            kept->bytes += bytes;
            return;
        }
    }
    std::free(header);
}

int engineSize(void *memory)
{
    if (!memory)
        return 0;
    const Header *header = headerOf(memory);
    return int(header->sizeClass == LargeBlock ? header->largeBytes : classBytes(header->sizeClass));
}

int engineRoundup(int requested)
{
    if (requested <= 0)
        return int(classBytes(0));
    const auto bytes = std::size_t(requested);
    if (bytes > LargestSmall)
        return int((bytes + 7) & ~std::size_t(7));
    return int(classBytes(classOf(bytes)));
}

void *engineRealloc(void *memory, int requested)
{
    if (!memory)
        return engineMalloc(requested);
    const int held = engineSize(memory);
    const Header *header = headerOf(memory);
    // A small block already of the size asked for stays; anything else moves.
    if (header->sizeClass != LargeBlock && requested >= 0 && std::size_t(requested) <= LargestSmall &&
        classOf(std::size_t(requested)) == header->sizeClass)
        return memory;
    void *moved = engineMalloc(requested);
    if (!moved)
        return nullptr;
    std::memcpy(moved, memory, std::size_t(std::min(held, requested)));
    engineFree(memory);
    return moved;
}

int engineInit(void *)
{
    // Without the key the blocks simply go to the C library.
    (void)listsKeyReady();
    return SQLITE_OK;
}

void engineShutdown(void *) {}

} // namespace

const sqlite3_mem_methods &engineMemoryMethods()
{
    static const sqlite3_mem_methods methods{&engineMalloc, &engineFree,    &engineRealloc, &engineSize,
                                             &engineRoundup, &engineInit, &engineShutdown, nullptr};
    return methods;
}

bool engineMemoryInstalledByThisBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

} // namespace rm
