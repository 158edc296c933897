// The program's run from start to end: start-up, the event loop, shutdown.
#pragma once

// Everything main does; its result is the exit status: 0, or -1 when the
// text table cannot be built.
int KAVRO_Arranque(int argc, char* argv[]);
