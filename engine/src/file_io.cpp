#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "sorvane/engine.hpp"

namespace sorvane {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now, reporting the error that close() may be the first to see.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

void write_all(int fd, std::string_view content, const std::string& path) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_system_error("écriture impossible de " + path, errno);
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A name in the same folder that no other writer of this process or another uses.
std::string temporary_sibling(const std::string& path, int attempt) {
    static std::atomic<unsigned long> counter{0};
    const std::filesystem::path target(path);
    const std::string name = ".quenmoor-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + "-" +
                             std::to_string(attempt) + ".tmp";
    return (target.parent_path() / name).string();
}

}  // namespace

void throw_system_error(const std::string& what, int error_number) {
    throw Error(what + " : " + std::generic_category().message(error_number));
}

std::string read_file(const std::string& path) {
    // O_NONBLOCK: opening a pipe that nobody writes must not hang the batch.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throw_system_error("lecture impossible de " + path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw_system_error("lecture impossible de " + path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw Error("lecture impossible de " + path + " : c'est un dossier");
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error("lecture impossible de " + path + " : ce n'est pas un fichier ordinaire");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_system_error("lecture impossible de " + path, errno);
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void replace_file(const std::string& path, std::string_view content) {
    std::string temp;
    int raw_fd = -1;
    for (int attempt = 0; raw_fd < 0; ++attempt) {
        temp = temporary_sibling(path, attempt);
        raw_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw_fd < 0 && (errno != EEXIST || attempt > 100)) {
            throw_system_error("écriture impossible de " + path, errno);
        }
    }
    FileDescriptor fd(raw_fd);
    try {
        write_all(fd.get(), content, path);
        if (fd.close() != 0) {
            throw_system_error("écriture impossible de " + path, errno);
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            throw_system_error("écriture impossible de " + path, errno);
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace sorvane
