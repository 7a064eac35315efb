// Leaks that system libraries keep until the process ends (font caches, OCR and PDF
// globals); compiled into every test runner so a plain ctest run needs no setup.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libQt6\n"
           "leak:libtesseract\n"
           "leak:liblept\n"
           "leak:libpoppler\n"
           "leak:libdbus\n"
           "leak:libonnxruntime.so.1\n";
}
