// Opens the module given as its argument, has threads read its thread-local block (the loader
// allocates one per thread), keeps them alive and exits while they are: the sanitizer build's leak
// checker then scans every thread at exit, with their blocks. Prints how many blocks start 16 bytes
// into a page (the place where the address sanitizer of this toolchain misreads the block's size)
// and exits with 0; the test reads its output and how it ended.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
char* (*g_block)() = nullptr;
pthread_barrier_t g_ready;
int g_misplaced = 0;
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

void* touch(void*)
{
    const uintptr_t block = reinterpret_cast<uintptr_t>(g_block());
    if (block % 4096 == 16)
    {
        pthread_mutex_lock(&g_lock);
        g_misplaced++;
        pthread_mutex_unlock(&g_lock);
    }
    pthread_barrier_wait(&g_ready);
    // Stays until the process exits.
    while (true)
        pause();
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module)
    {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], dlerror());
        return 2;
    }
    g_block = reinterpret_cast<char* (*)()>(dlsym(module, "tlsModuleBlock"));
    if (!g_block)
    {
        std::fprintf(stderr, "no tlsModuleBlock in %s\n", argv[1]);
        return 2;
    }
    constexpr int kThreads = 64;
    pthread_barrier_init(&g_ready, nullptr, kThreads + 1);
    for (int i = 0; i < kThreads; i++)
    {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, touch, nullptr) != 0)
        {
            std::fprintf(stderr, "cannot start thread %d\n", i);
            return 2;
        }
    }
    pthread_barrier_wait(&g_ready);
    std::printf("threads %d blocks at page offset 16: %d\n", kThreads, g_misplaced);
    std::fflush(stdout);
    std::exit(0);
}
