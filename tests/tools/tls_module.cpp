// A module with a small thread-local block, opened at run time by tls_exit_probe: each thread that
// first reads the block has the loader allocate one (a few dozen bytes) with malloc.
extern "C"
{
thread_local char g_block[40];

char* tlsModuleBlock()
{
    return g_block;
}
}
