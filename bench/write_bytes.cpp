// Baseline for the whole-process benchmarks: a process that only writes COUNT
// bytes to PATH with one write call.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::size_t count = 0;
    if (argc != 3 ||
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), count).ec != std::errc()) {
        return 2;
    }
    const std::string bytes(count, 'x');
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return 1;
    }
    return ::close(fd) == 0 ? 0 : 1;
}
