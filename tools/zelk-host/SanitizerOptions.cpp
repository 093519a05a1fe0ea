// AddressSanitizer's defaults for the processes that load the plug-in's bundle (zelk-host and the
// end-to-end tests), compiled into each of them when they are built with that sanitizer, so that
// they hold however the process is started.
//
// Unloading the bundle at exit also unloads the TLS library that libcurl pulls in; its exit code
// makes the C library allocate a small block of dynamic thread-local storage. When that block
// starts 16 bytes into a page, clang 14's runtime misreads its bounds through its interception of
// __tls_get_addr, and the leak scan at exit faults ("Tracer caught signal 11") after every test
// has passed. Without the interception the scan still runs over the whole heap and reports every
// leak; options given in ASAN_OPTIONS come on top of these.

#include <sanitizer/asan_interface.h>

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
