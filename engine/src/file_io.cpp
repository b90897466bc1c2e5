#include "file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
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

private:
    int fd_;
};

// A name in the same folder that no other writer of this process or another uses.
std::string temporary_sibling(const std::string& path, int attempt) {
    static std::atomic<unsigned long> counter{0};
    const std::filesystem::path target(path);
    const std::string name = ".quenmoor-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + "-" + std::to_string(attempt) +
                             ".tmp";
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

ReplacingFile::ReplacingFile(std::string path)
    : path_(std::move(path)), buffer_(std::make_unique_for_overwrite<char[]>(kPiece)) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temp_path_ = temporary_sibling(path_, attempt);
        fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            fail(errno);
        }
    }
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(temp_path_.c_str());
    }
}

void ReplacingFile::fail(int error_number) const {
    throw_system_error("écriture impossible de " + path_, error_number);
}

void ReplacingFile::append(std::string_view text) {
    if (text.size() > kPiece - used_) {
        flush();
        if (text.size() > kPiece) {
            write_out(text);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void ReplacingFile::write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReplacingFile::flush() {
    write_out(std::string_view(buffer_.get(), used_));
    used_ = 0;
}

void ReplacingFile::commit() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    // close() can be the first to report a failed write (full disk, network folder).
    if (::close(fd) != 0) {
        fail(errno);
    }
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        fail(errno);
    }
    committed_ = true;
}

void replace_file(const std::string& path, std::string_view content) {
    ReplacingFile file(path);
    file.append(content);
    file.commit();
}

}  // namespace sorvane
