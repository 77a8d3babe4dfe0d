// A plug-in for the start-up tests: its registration entry leaves a mark
// the test can see.
#include <cstdlib>

extern "C" void SulkaRegisterPlugIn() { setenv("SULKA_TEST_PLUGIN_LOADED", "1", 1); }
