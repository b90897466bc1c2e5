// Whole-file reading and writing for the readers and writers of the engine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace sorvane {

// The bytes of a regular file. Throws Error for folders, devices, pipes and
// anything the system refuses.
std::string read_file(const std::string& path);

// A file written under a temporary name beside its final path and renamed over
// it by commit(), so the path holds either its earlier content or the whole new
// one, never a part. Text collects in a fixed buffer and goes to the disk in large
// pieces, which keeps a 7 MB table from ever being whole in memory. Failures
// throw Error; a file destroyed before commit() removes its temporary file.
class ReplacingFile {
public:
    static constexpr std::size_t kPiece = std::size_t{1} << 18;

    explicit ReplacingFile(std::string path);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    void append(std::string_view text);
    // Room for n <= kPiece bytes at the end of the text; advance(n) keeps what was written there.
    char* room(std::size_t n) {
        if (used_ + n > kPiece) {
            flush();
        }
        return buffer_.get() + used_;
    }
    void advance(std::size_t n) { used_ += n; }
    void commit();

private:
    void flush();
    void write_out(std::string_view bytes);
    [[noreturn]] void fail(int error_number) const;

    std::string path_;
    std::string temp_path_;
    int fd_ = -1;
    bool committed_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// The whole content at once, with the guarantees of ReplacingFile.
void replace_file(const std::string& path, std::string_view content);

// A new folder inside parent named prefix and six more characters, that no other
// process holds, readable by its owner only; returns its path. Throws Error
// "<what> <path> : <system error text>" when it cannot be created.
std::string create_unique_folder(const std::string& parent, std::string_view prefix,
                                 const std::string& what);

// "<what> : <system error text>".
[[noreturn]] void throw_system_error(const std::string& what, int error_number);
[[noreturn]] void throw_system_error(const std::string& what, const std::error_code& error);

}  // namespace sorvane
