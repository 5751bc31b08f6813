// Millisecond tick and sleep over the monotonic clock, with a virtual clock for tests.
#include "platform/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Each call picks its time source from one flag: while it is off, ticks count from the first
// reading of the steady clock, and while it is on, they come from a stored counter that sleeping
// and the control calls move.
std::atomic<bool> VirtualClockOn{false};
std::atomic<uint32_t> VirtualNow{0};

uint32_t RealTickMs() {
    using namespace std::chrono;
    static const steady_clock::time_point kStart = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - kStart).count());
}

}  // namespace

uint32_t GetTickMs() { return VirtualClockOn ? VirtualNow.load() : RealTickMs(); }

void SleepMs(uint32_t ms) {
    if (VirtualClockOn) {
        VirtualNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on) {
    // Seeding only on the switch from off to on lets ticks continue from the real value, and a
    // repeated call keeps an already advanced clock.
    if (on && !VirtualClockOn) VirtualNow = RealTickMs();
    VirtualClockOn = on;
}

bool IsVirtualClock() { return VirtualClockOn; }
void SetVirtualClock(uint32_t ms) { VirtualNow = ms; }
void AdvanceVirtualClock(uint32_t ms) { VirtualNow += ms; }

}  // namespace platform
