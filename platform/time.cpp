// Millisecond tick and sleep over the monotonic clock, with a virtual clock for tests.
#include "platform/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<bool> virtualClockOn{false};
std::atomic<uint32_t> virtualNow{0};

uint32_t RealTickMs() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

}  // namespace

uint32_t GetTickMs() { return virtualClockOn ? virtualNow.load() : RealTickMs(); }

void SleepMs(uint32_t ms) {
    if (virtualClockOn) {
        virtualNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(bool on) {
    if (on && !virtualClockOn) virtualNow = RealTickMs();
    virtualClockOn = on;
}

bool IsVirtualClock() { return virtualClockOn; }
void SetVirtualClock(uint32_t ms) { virtualNow = ms; }
void AdvanceVirtualClock(uint32_t ms) { virtualNow += ms; }

}  // namespace platform
