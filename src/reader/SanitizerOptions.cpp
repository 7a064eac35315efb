// Sanitizer builds only. The reader loads its modules itself, so their libraries' thread
// storage is dynamic; LeakSanitizer's record of such storage misreads this glibc's and
// its scan at exit crashes while the HEIF decoder's threads are alive. The reader is
// checked without that record; leaks are still found everywhere else.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
