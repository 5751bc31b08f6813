// Facts about the machine: processors, memory, processor features.
#pragma once
#include <cstdint>

namespace platform {

// Processors online; at least 1.
int GetOnlineProcessorCount();
// Physical memory available to programs, in bytes; 0 when unknown.
uint64_t GetAvailablePhysicalMemory();
// Whether the processor identification instruction exists, and whether it
// reports MMX (leaf 1, EDX bit 23). False on processors without it.
bool CpuHasIdentification();
bool CpuReportsMmx();

}  // namespace platform
