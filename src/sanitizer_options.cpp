// The sanitizer build's default options for the game and the test programs (ASAN_OPTIONS in the
// environment still decides over them).
//
// intercept_tls_get_addr=0: the address sanitizer (clang's runtime, which the test build uses, and
// gcc's alike) records each thread-local block that the loader hands out for a module opened at run
// time (the GL driver's and its compiler's), and guesses the block's size from a header that older C libraries put in front of it. This C
// library allocates the block with malloc, so the sanitizer's own chunk header lies there instead;
// when such a block starts 16 bytes into a page (a small block does about once in a few hundred)
// the guess reads that header as the block's place and size, and the leak checker's exit-time scan
// then reads a range near address zero: "Tracer caught signal 11" after a run that passed. Every
// other guess of this C library's blocks is a size of 0 (nothing scanned), so leaving the blocks
// unrecorded scans exactly what was scanned before, minus the misread range.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
