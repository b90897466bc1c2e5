// Capture One style pack (.costylepack): a ZIP archive holding one Deflate entry per
// style file, at the archive's top level, in member order. The archive is built
// under "<pack>.zip" and only renamed to its own name once it is complete.
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "file_io.hpp"
#include "path_text.hpp"
#include "sorvane/engine.hpp"

namespace sorvane {
namespace {

// An archive without entries is its end-of-central-directory record alone. libzip
// deletes the archive file rather than write it with no entries, so it is written here.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

class Archive {
public:
    Archive(const std::string& path, const std::string& what) {
        int code = 0;
        // ZIP_TRUNCATE: whatever is at the path is replaced, a broken archive included.
        archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (archive_ == nullptr) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw Error(what + " : " + text);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive() {
        if (archive_ != nullptr) {
            zip_discard(archive_);
        }
    }

    // Adds the file as a Deflate entry; an entry of the same name is replaced in place.
    // libzip reads the file only while close() writes the archive, so a pack of
    // thousands of styles never holds them all in memory.
    void add(const std::string& name, const std::string& file, std::time_t mtime,
             const std::string& what) {
        zip_source_t* source = zip_source_file(archive_, file.c_str(), 0, -1);
        if (source == nullptr) {
            fail(what);
        }
        const zip_int64_t index =
            zip_file_add(archive_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(what);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, entry, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(archive_, entry, mtime, 0) != 0) {
            fail(what);
        }
    }

    // Writes the archive out. libzip writes through a temporary file of its own, so a
    // failed close leaves no partial archive at the path.
    void close(const std::string& what) {
        if (zip_close(archive_) != 0) {
            fail(what);
        }
        archive_ = nullptr;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw Error(what + " : " + zip_strerror(archive_));
    }

    zip_t* archive_ = nullptr;
};

std::time_t modification_time(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(to_path(path), error);
    if (error) {
        throw_system_error("lecture impossible de " + path, error);
    }
    return std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(time)));
}

void write_archive(const std::vector<std::string>& styles_paths, const std::string& archive_path,
                   const std::string& what) {
    if (styles_paths.empty()) {
        replace_file(archive_path, std::string_view(kEmptyArchive, sizeof kEmptyArchive));
        return;
    }
    Archive archive(archive_path, what);
    for (const std::string& path : styles_paths) {
        archive.add(path_text(to_path(path).filename()), path, modification_time(path), what);
    }
    archive.close(what);
}

}  // namespace

void write_costylepack(const std::vector<std::string>& styles_paths,
                       const std::string& output_path) {
    const std::string what = "écriture impossible du pack de styles " + output_path;
    const std::string archive_path = output_path + ".zip";
    write_archive(styles_paths, archive_path, what);
    // Renaming replaces a file at the path, on every system.
    std::error_code error;
    std::filesystem::rename(to_path(archive_path), to_path(output_path), error);
    if (error) {
        throw_system_error(what, error);
    }
}

}  // namespace sorvane
