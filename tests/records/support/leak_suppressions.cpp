// The leak checker's suppressions for the window tests: the font configuration library keeps
// its caches for the life of the process and never frees them.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
