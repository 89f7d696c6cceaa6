// Leaks of the C library that LeakSanitizer would pin on whichever test triggers them.
//
// glibc 2.36's newlocale splits LOCPATH into an argz list and keeps it: each call made while
// LOCPATH is set loses that list (a few dozen bytes). The decimal tests set LOCPATH to a
// decimal-comma locale compiled into a scratch folder on machines that have none installed.
// No code of ours uses argz, so naming the two argz builders hides nothing of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_create_sep\n"
           "leak:__argz_add_sep\n";
}
