// Window tests never unload a shared library.
//
// The display libraries (Mesa's driver, the X extensions SDL loads) keep a few
// allocations for the life of the process and are unloaded when the display
// closes. A leak report then shows those allocations with an unknown module
// that no suppression can name. A `dlclose` defined in the test program comes
// before the C library's for every caller, so the libraries stay mapped and the
// shared suppressions (tests/lsan.supp) match them by name.
extern "C" int dlclose(void*) { return 0; }
