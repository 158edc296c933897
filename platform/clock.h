// Time services of the platform, free of any toolkit.
#pragma once

// Blocks the calling thread for `seconds` without dispatching any event.
void Delay(double seconds);
// Seconds since an arbitrary fixed point, from a monotonic clock.
double Timer();
// Blocks without dispatching any event until Timer() reaches `instante`:
// never earlier, and late by scheduling latency only (the last stretch is
// spun rather than slept, so a pause ends within tens of microseconds).
void PausaHasta(double instante);
