/* The program's executable. The OpenMP runtime reads its wait policy once, when it is loaded,
 * and spinning workers slow the compute down as soon as other programs share the cores. So the
 * executable chooses passive waiting unless the user chose a policy, and only then loads the
 * program (with the runtime) from the library beside it in ../lib. */
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (getenv("OMP_WAIT_POLICY") == NULL && getenv("GOMP_SPINCOUNT") == NULL)
        setenv("OMP_WAIT_POLICY", "passive", 1);

    static const char kLibrary[] = "/../lib/libSylvaformDadedorProgram.so";
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - sizeof(kLibrary));
    if (n <= 0)
    {
        printf("<sylvaform error>The program cannot find its own folder.\n");
        return 1;
    }
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (slash != NULL)
        *slash = '\0';
    strcat(path, kLibrary);
    void* library = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    int (*run)(int, char**) = library != NULL ? (int (*)(int, char**))dlsym(library, "SylvaProgramMain") : NULL;
    if (run == NULL)
    {
        printf("<sylvaform error>The program library could not be loaded: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv);
}
