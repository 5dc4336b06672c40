// Leaks one block on purpose and drops every pointer to it, so that the
// sanitizer build's leak check must report it at exit. The test that runs
// this passes only when the report names the allocating function.
#include <cstdio>
#include <cstring>

__attribute__((noinline)) static void leak_probe_plant()
{
    char *volatile block = new char[4096];
    std::memset(block, 1, 4096);
    std::printf("planted %p\n", static_cast<void *>(block));
    block = nullptr;
}

int main()
{
    leak_probe_plant();
    return 0;
}
