/* The OpenMP runtime reads its wait policy once, in its own initialiser. Spinning workers slow
 * the compute down as soon as other programs share the cores, so the program waits passively
 * unless the user chose a policy.
 *
 * This is a shared library of its own, first among the program's dependencies: the loader
 * initialises it right after the C library and before the OpenMP runtime, so the variable is
 * set before the runtime reads it, without starting the program a second time. */
#include <stdlib.h>

__attribute__((constructor)) static void SylvaChooseThreadWaitPolicy(void)
{
    if (getenv("OMP_WAIT_POLICY") == NULL && getenv("GOMP_SPINCOUNT") == NULL)
        setenv("OMP_WAIT_POLICY", "passive", 0);
}
