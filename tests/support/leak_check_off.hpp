// Switches the leak checker off for the calling thread while an object of this class exists.
#pragma once

// The leak checker's switches, present only in sanitizer builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace TestEnv
{
/** Mesa's software renderer compiles programs for the first draws and keeps allocations for the
 *  life of the process whose call stacks cannot be unwound (so no suppression names them), and
 *  the OpenGL driver is unloaded before the exit-time leak check. Allocations made by this thread
 *  while the object exists are not reported as leaks: keep its scope to the OpenGL work. */
class LeakCheckOff
{
public:
    LeakCheckOff()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~LeakCheckOff()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
    LeakCheckOff(const LeakCheckOff&) = delete;
    LeakCheckOff& operator=(const LeakCheckOff&) = delete;
};
} // namespace TestEnv
