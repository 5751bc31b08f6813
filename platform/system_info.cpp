// Processor count from the scheduler, available memory from /proc/meminfo,
// processor features from CPUID where the processor has it.
#include "platform/system_info.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform {

int GetOnlineProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

uint64_t GetAvailablePhysicalMemory() {
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return 0;
    char line[256];
    uint64_t available = 0;
    while (std::fgets(line, sizeof(line), file)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            available = static_cast<uint64_t>(kilobytes) * 1024;
            break;
        }
        // Kernels before 3.14 have no MemAvailable; MemFree is the nearest.
        if (std::sscanf(line, "MemFree: %llu kB", &kilobytes) == 1) available = static_cast<uint64_t>(kilobytes) * 1024;
    }
    std::fclose(file);
    return available;
}

bool CpuHasIdentification() {
#if defined(__x86_64__)
    return true;  // every 64-bit x86 processor has CPUID
#elif defined(__i386__)
    // Flip bit 21 of the flags register; it sticks only where CPUID exists.
    unsigned before = 0, after = 0;
    __asm__ volatile(
        "pushfl\n\tpopl %0\n\tmovl %0, %1\n\txorl $0x200000, %1\n\tpushl %1\n\tpopfl\n\tpushfl\n\tpopl %1\n\t"
        "pushl %0\n\tpopfl"
        : "=&r"(before), "=&r"(after));
    return ((before ^ after) & 0x200000) != 0;
#else
    return false;
#endif
}

bool CpuReportsMmx() {
#if defined(__i386__) || defined(__x86_64__)
    if (!CpuHasIdentification()) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & (1u << 23)) != 0;
#else
    return false;
#endif
}

}  // namespace platform
