// A SysV shared memory segment that belongs to no X client, for the capture
// tests to watch over: nobody may write into it.
//   foreign-segment create BYTES   makes one of that size, fills it with a
//                                  known pattern and prints its id
//   foreign-segment check ID       prints "intact", or "changed N" with the
//                                  number of bytes that differ from the pattern
// The segment stays after the program ends, as long as its IPC namespace.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char pattern_at(size_t i) { return static_cast<unsigned char>(i * 131 + 7); }

int create(size_t size) {
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return 1;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) return 1;
    auto* bytes = static_cast<unsigned char*>(memory);
    for (size_t i = 0; i < size; ++i) bytes[i] = pattern_at(i);
    shmdt(memory);
    std::printf("%d\n", id);
    return 0;
}

int check(int id) {
    shmid_ds status{};
    if (shmctl(id, IPC_STAT, &status) != 0) return 1;
    void* memory = shmat(id, nullptr, SHM_RDONLY);
    if (memory == reinterpret_cast<void*>(-1)) return 1;
    const auto* bytes = static_cast<const unsigned char*>(memory);
    size_t changed = 0;
    for (size_t i = 0; i < status.shm_segsz; ++i) changed += bytes[i] != pattern_at(i);
    shmdt(memory);
    if (changed == 0)
        std::printf("intact\n");
    else
        std::printf("changed %zu\n", changed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "create") == 0) return create(std::strtoul(argv[2], nullptr, 10));
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return check(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: foreign-segment create BYTES | check ID\n");
    return 2;
}
