// Child program for the outside-program tests. Without options it writes each
// argument as "<length>:<text>" on its own line; "--exit N" exits with N,
// "--signal" ends by SIGTERM, "--cwd" writes its working directory and
// "--stderr TEXT" writes "out" to standard output and TEXT to standard error,
// "--sleep PIDFILE" writes its process id to PIDFILE and sleeps for a minute.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--exit") == 0) return std::atoi(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--signal") == 0) {
        ::raise(SIGTERM);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--cwd") == 0) {
        char buffer[4096];
        if (!::getcwd(buffer, sizeof buffer)) return 2;
        std::printf("%s\n", buffer);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--stderr") == 0) {
        std::printf("out\n");
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", argv[2]);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--sleep") == 0) {
        if (FILE* f = std::fopen(argv[2], "w")) {
            std::fprintf(f, "%ld\n", static_cast<long>(::getpid()));
            std::fclose(f);
        }
        ::sleep(60);
        return 0;
    }
    for (int i = 1; i < argc; ++i) std::printf("%zu:%s\n", std::strlen(argv[i]), argv[i]);
    return 0;
}
