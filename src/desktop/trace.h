// Timestamps for the benchmarks under bench/: with the build option SARVENTO_TRACE on and the
// environment variable SARVENTO_TRACE_FILE naming a file, the program appends one line per event to
// that file: "<CLOCK_MONOTONIC nanoseconds> <event> <value>". The benchmark scripts read the times of
// a capture, a paint or the first window on the screen from it.
//
// Without the build option every macro below expands to nothing: a user's build carries no trace code
// and reads no environment variable for it.
#pragma once

#if defined(SARVENTO_TRACE)

#include <cstdint>

class QWidget;

namespace sarvento::trace {

// Appends an event when a trace file is set; value is a size, a count or -1.
void Event(const char* name, std::int64_t value = -1);
// Records "first-paint" once the window's first paint has been done and flushed to the screen.
void WatchFirstPaint(QWidget* window);
// Records "loop-start" when the event loop runs its first turn, and, when SARVENTO_TRACE_TICKS is set,
// starts a 10 ms timer that records every gap between its ticks longer than 20 ms as
// "tick-gap <gap in ns>" (the line's time is the tick that ended the gap).
void StartEventLoopWatch();

}  // namespace sarvento::trace

#define SARVENTO_TRACE_EVENT(...) ::sarvento::trace::Event(__VA_ARGS__)
#define SARVENTO_TRACE_FIRST_PAINT(window) ::sarvento::trace::WatchFirstPaint(window)
#define SARVENTO_TRACE_EVENT_LOOP() ::sarvento::trace::StartEventLoopWatch()

#else

#define SARVENTO_TRACE_EVENT(...) static_cast<void>(0)
#define SARVENTO_TRACE_FIRST_PAINT(window) static_cast<void>(0)
#define SARVENTO_TRACE_EVENT_LOOP() static_cast<void>(0)

#endif
