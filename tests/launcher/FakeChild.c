/* A stand-in for the program, which the launcher tests copy beside a copy of SylvaformConsole
 * under the program's name. Like the program it opens "$XDG_RUNTIME_DIR/<pid>cout" for
 * writing; what it then does is its first argument:
 *
 *   zeros <code>           writes 1 MiB holding zero bytes (byte i is i % 251), exits <code>
 *   silent <code> <ms>     never opens the FIFO, writes to its own standard output, sleeps,
 *                          exits <code>
 *   flood <code> <MiB>     writes that many MiB, exits <code>
 *   kill                   writes "before kill\n", then ends itself with SIGKILL
 *   args ...               writes each further argument as "[<argument>]\n"
 *   touch <path> <code>    makes the file at path, exits <code>
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int OpenFifo(void)
{
    char path[4096];
    const char* dir = getenv("XDG_RUNTIME_DIR");
    int fd;
    if (dir == NULL)
        return -1;
    snprintf(path, sizeof(path), "%s/%ldcout", dir, (long)getpid());
    fd = open(path, O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

static int WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0)
    {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return 0;
        p += w;
        n -= (size_t)w;
    }
    return 1;
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    int fd;
    int i;
    if (strcmp(mode, "silent") == 0)
    {
        struct timespec ts;
        long ms = argc > 3 ? atol(argv[3]) : 0;
        printf("this goes to the program's own standard output\n");
        fflush(stdout);
        ts.tv_sec = ms / 1000;
        ts.tv_nsec = (ms % 1000) * 1000000L;
        nanosleep(&ts, NULL);
        return argc > 2 ? atoi(argv[2]) : 0;
    }
    if (strcmp(mode, "touch") == 0 && argc > 3)
    {
        FILE* f = fopen(argv[2], "w");
        if (f != NULL)
            fclose(f);
        return atoi(argv[3]);
    }
    fd = OpenFifo();
    if (fd < 0)
        return 99;
    if (strcmp(mode, "zeros") == 0)
    {
        static char data[1 << 20];
        size_t n, done = 0, step = 1;
        for (n = 0; n < sizeof(data); ++n)
            data[n] = (char)(n % 251);
        /* uneven writes: 1, 2, 4, ... bytes, up to 64 KiB */
        while (done < sizeof(data))
        {
            n = sizeof(data) - done < step ? sizeof(data) - done : step;
            if (!WriteAll(fd, data + done, n))
                return 98;
            done += n;
            step = step < 65536 ? step * 2 : 1;
        }
        return argc > 2 ? atoi(argv[2]) : 0;
    }
    if (strcmp(mode, "flood") == 0)
    {
        static char block[65536];
        long blocks = (argc > 3 ? atol(argv[3]) : 1) * 16;
        memset(block, 'x', sizeof(block));
        for (i = 0; i < blocks; ++i)
            if (!WriteAll(fd, block, sizeof(block)))
                return 98;
        return argc > 2 ? atoi(argv[2]) : 0;
    }
    if (strcmp(mode, "kill") == 0)
    {
        WriteAll(fd, "before kill\n", 12);
        raise(SIGKILL);
        return 97;
    }
    if (strcmp(mode, "args") == 0)
    {
        for (i = 2; i < argc; ++i)
        {
            WriteAll(fd, "[", 1);
            WriteAll(fd, argv[i], strlen(argv[i]));
            WriteAll(fd, "]\n", 2);
        }
        return 0;
    }
    return 96;
}
