// LeakSanitizer's suppressions and AddressSanitizer's options for tests and
// programs that run Qt, which the sanitizer builds do not rebuild: the
// offscreen platform never frees the screen it makes, and the session bus
// library keeps one buffer for the whole process; a line edit's clear button
// fades in by an animation Qt frees when it stops, which a test that ends
// within the fade never lets it do. ThreadSanitizer's are in
// tsan-qt.supp beside this file, by function and library: compiled in here
// by library, they matched any stack that passed through Qt (every slot, every
// QThread's start) and so hid our own races too.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libqoffscreen.so\nleak:QLineEdit::textChanged\n";
}

// Full stacks, so that the suppressions above can tell the plugins' blocks.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
