// The processor feature test behind the MMX flag.
#include "base/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int cpu_mmx = 0;

int cpu_detect_mmx(void)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) && (d & (1u << 23)))
        cpu_mmx = 1;
#endif
    return cpu_mmx;
}
