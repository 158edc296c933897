// Time services of the platform, free of any toolkit.
#pragma once

// Blocks the calling thread for `seconds` without dispatching any event.
void Delay(double seconds);
// Seconds since an arbitrary fixed point, from a monotonic clock.
double Timer();
