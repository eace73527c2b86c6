// Swaps two paths again and again, each swap one atomic renameat2 with
// RENAME_EXCHANGE, so that each name always names one of the two files and
// never nothing. Swaps in pairs, so that each name ends as it began.
//   swap_paths A B MILLIS   prints the number of swaps made
#include <fcntl.h>
#include <stdio.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: swap_paths A B MILLIS\n");
        return 2;
    }
    const char *a = argv[1];
    const char *b = argv[2];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[3]));
    long swaps = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 64; i++) {
            if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0) {
                perror("renameat2");
                return 1;
            }
            swaps++;
        }
    }
    printf("%ld\n", swaps);
    return 0;
}
