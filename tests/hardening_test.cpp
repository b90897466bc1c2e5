// Hostile input, write faults, interruption and concurrency: the converter must
// never crash, hang, read a file a preset names, or leave a truncated or lost file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixtures/engine_test_support.hpp"
#include "sorvane/engine.hpp"
#include "style_test_support.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::vector<sorvane::FormatId> kAllFormats = {"cube33", "cube65",  "3dl",
                                                    "csp",    "costyle", "costylepack"};

const std::string kPreset = sorvane::style_testing::preset_xmp(
    R"(crs:Exposure2012="+0.4" crs:Contrast="20" crs:Saturation="5" )"
    R"(crs:ToneCurvePV2012="0, 10, 128, 140, 255, 245" crs:HueAdjustmentRed="10")");

// Every file of a folder (recursively), by path relative to it, with its bytes.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] =
                sorvane::read_file((entry.path()).string());
        }
    }
    return files;
}

// The Created time differs between runs; everything else must not.
std::string without_created(std::string style) {
    const auto at = style.find("Created=\"");
    return at == std::string::npos ? style : style.erase(at, 30);
}

struct Batch {
    sorvane::BatchReport report;
    std::map<std::string, std::string> failures;  // file name → failure text
};

Batch convert(const fs::path& source, const fs::path& out,
              const std::vector<sorvane::FormatId>& formats = {"cube33", "costyle"},
              const std::function<void(std::size_t)>& after_preset = {}) {
    Batch batch;
    batch.report = sorvane::convert_presets(
        source.string(), out.string(), {.formats = formats},
        [&](const sorvane::PresetOutcome& outcome, std::size_t index, std::size_t) {
            if (outcome.failure) {
                batch.failures[fs::path(outcome.path).filename().string()] = *outcome.failure;
            }
            if (after_preset) {
                after_preset(index);
            }
        });
    return batch;
}

class HardeningTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "in"); }

    sorvane::style_testing::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_F(HardeningTest, HostileFilesFailTheirPresetWithAClearMessage) {
    const fs::path secret = dir_ / "secret.txt";
    sorvane::replace_file(secret.string(), "SECRET-MARKER-7731");
    std::string nested;
    for (int i = 0; i < 100000; ++i) {
        nested += "<a>";
    }
    std::string binary;
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>(random());
    }
    struct Case {
        std::string name;
        std::string bytes;
        std::string expected;  // a part of the failure text
        bool fifo = false;     // a named pipe that nobody writes, instead of a file of bytes
        std::uintmax_t sparse_size = 0;  // a file of this size that holds no data
    };
    const std::vector<Case> cases = {
        {"laughs.xmp",
         "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"ha\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
             sorvane::style_testing::preset_xmp("crs:Contrast=\"&c;\""),
         "DOCTYPE"},
        {"external.xmp",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY s SYSTEM \"file://" + secret.string() +
             "\">]>" + sorvane::style_testing::preset_xmp("crs:HueAdjustmentRed=\"&s;\""),
         "DOCTYPE"},
        {"nested.xmp", nested, "XML mal formé"},
        {"text.xmp", "This is not a preset, just words.", "XML mal formé"},
        {"binary.xmp", binary, "XML mal formé"},
        {"empty.xmp", "", "XML mal formé"},
        {"bad band.xmp", sorvane::style_testing::preset_xmp(R"(crs:HueAdjustmentRed="warm")"),
         "HueAdjustmentRed"},
        {"pipe.xmp", "", "ce n'est pas un fichier ordinaire", true},
        {"huge.xmp", "", "au-delà de la limite de 16777216 octets", false,
         std::uintmax_t{100} << 30},
        {"long band.xmp",
         sorvane::style_testing::preset_xmp("crs:HueAdjustmentRed=\"" + std::string(5 << 20, 'w') +
                                            "\""),
         "\"" + std::string(80, 'w') + "…\""},
    };
    for (const Case& c : cases) {
        const std::string path = (dir_ / "in" / c.name).string();
        if (c.fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        } else {
            sorvane::replace_file(path, c.bytes);
            fs::resize_file(path, std::max<std::uintmax_t>(c.sparse_size, c.bytes.size()));
        }
    }
    fs::create_directories(dir_ / "in" / "folder.xmp");

    const Batch batch = convert(dir_ / "in", dir_ / "out", kAllFormats);
    EXPECT_EQ(batch.report.total, cases.size() + 1);
    EXPECT_EQ(batch.report.failed, cases.size() + 1);
    for (const Case& c : cases) {
        ASSERT_TRUE(batch.failures.count(c.name)) << c.name;
        EXPECT_NE(batch.failures.at(c.name).find(c.expected), std::string::npos)
            << c.name << ": " << batch.failures.at(c.name);
        EXPECT_EQ(batch.failures.at(c.name).find("SECRET-MARKER"), std::string::npos);
        EXPECT_LT(batch.failures.at(c.name).size(), 300u) << c.name;
    }
    EXPECT_NE(batch.failures.at("folder.xmp").find("dossier"), std::string::npos);
    // No preset produced anything, so neither is there a pack.
    EXPECT_TRUE(contents(dir_ / "out").empty());
}

TEST_F(HardeningTest, OddButValidPresetsConvert) {
    // UTF-16 with a byte-order mark reads like its UTF-8 twin.
    sorvane::replace_file((dir_ / "in" / "utf8.xmp").string(), kPreset);
    std::string utf16 = "\xFF\xFE";
    for (const char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + kPreset) {
        utf16 += c;
        utf16 += '\0';
    }
    sorvane::replace_file((dir_ / "in" / "utf16.xmp").string(), utf16);
    // Padding around the settings up to the size limit of a preset, 16 MiB.
    std::string big =
        kPreset.substr(0, kPreset.size() - std::string("/></rdf:RDF></x:xmpmeta>").size());
    big += "><crs:Padding>";
    const std::string end = "</crs:Padding></rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string chunk = "<rdf:li>" + std::string(1000, 'p') + "</rdf:li>";
    while (big.size() + chunk.size() + end.size() <= 16u << 20) {
        big += chunk;
    }
    big += std::string((16u << 20) - big.size() - end.size(), ' ') + end;
    sorvane::replace_file((dir_ / "in" / "big.xmp").string(), big);

    const Batch batch = convert(dir_ / "in", dir_ / "out", {"cube33"});
    EXPECT_TRUE(batch.failures.empty()) << batch.failures.begin()->second;
    const std::string reference = sorvane::read_file((dir_ / "out" / "utf8.cube").string());
    const auto body = [](const std::string& cube) { return cube.substr(cube.find("LUT_3D_SIZE")); };
    EXPECT_EQ(body(sorvane::read_file((dir_ / "out" / "utf16.cube").string())), body(reference));
    EXPECT_EQ(body(sorvane::read_file((dir_ / "out" / "big.cube").string())), body(reference));
}

TEST_F(HardeningTest, FileNamesOfEveryKindNameTheirOutputs) {
    const std::vector<std::string> names = {"with space", "salt & pepper", "say \"cheese\"",
                                            "l'été à Zürich", "two\nlines"};
    for (const std::string& name : names) {
        sorvane::replace_file((dir_ / "in" / (name + ".xmp")).string(), kPreset);
    }
    const std::string longest(251, 'n');  // 255 bytes with ".xmp"
    sorvane::replace_file((dir_ / "in" / (longest + ".xmp")).string(), kPreset);

    const Batch batch = convert(dir_ / "in", dir_ / "out", {"cube33", "costyle"});
    for (const std::string& name : names) {
        EXPECT_FALSE(batch.failures.count(name + ".xmp")) << batch.failures.at(name + ".xmp");
        EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / (name + ".cube"))) << name;
        EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / (name + ".costyle"))) << name;
    }
    // The title stays on its line; the style name keeps the line break as a reference.
    EXPECT_NE(sorvane::read_file((dir_ / "out" / "two\nlines.cube").string())
                  .find("TITLE \"two lines\"\n"),
              std::string::npos);
    EXPECT_NE(sorvane::read_file((dir_ / "out" / "two\nlines.costyle").string())
                  .find("Name=\"two&#10;lines\""),
              std::string::npos);
    // No output name fits the file system's limit: a clear failure for that preset.
    ASSERT_TRUE(batch.failures.count(longest + ".xmp"));
    EXPECT_NE(batch.failures.at(longest + ".xmp").find("File name too long"), std::string::npos);
}

TEST_F(HardeningTest, PresetDeletedBetweenListingAndReading) {
    for (const char* name : {"a.xmp", "b.xmp", "c.xmp"}) {
        sorvane::replace_file((dir_ / "in" / name).string(), kPreset);
    }
    const Batch batch = convert(dir_ / "in", dir_ / "out", {"cube33"}, [&](std::size_t index) {
        if (index == 0) {
            for (const auto& entry : fs::directory_iterator(dir_ / "in")) {
                if (!fs::exists(dir_ / "out" /
                                entry.path().filename().replace_extension(".cube"))) {
                    fs::remove(entry.path());
                }
            }
        }
    });
    EXPECT_EQ(batch.report.total, 3u);
    EXPECT_EQ(batch.report.failed, 2u);
    for (const auto& [name, failure] : batch.failures) {
        EXPECT_NE(failure.find("No such file or directory"), std::string::npos) << failure;
    }
}

// Write faults: each is reported as the batch's or the preset's failure, and no
// final name ever holds a part of a file.
TEST_F(HardeningTest, WriteFaultsLoseNothingAlreadyWritten) {
    sorvane::replace_file((dir_ / "in" / "A.xmp").string(), kPreset);

    // The output folder is a file: the batch fails.
    sorvane::replace_file((dir_ / "file-out").string(), "keep me");
    EXPECT_THROW(convert(dir_ / "in", dir_ / "file-out"), sorvane::Error);
    EXPECT_EQ(sorvane::read_file((dir_ / "file-out").string()), "keep me");

    // An output name is taken by a folder: that preset fails, the folder stays as it was.
    fs::create_directories(dir_ / "out" / "A.cube" / "inside");
    Batch batch = convert(dir_ / "in", dir_ / "out", {"3dl", "cube33", "csp"});
    ASSERT_TRUE(batch.failures.count("A.xmp"));
    EXPECT_TRUE(fs::is_directory(dir_ / "out" / "A.cube" / "inside"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "A.3dl")) << "written before the failure";
    EXPECT_FALSE(fs::exists(dir_ / "out" / "A.csp")) << "the rest of the preset is skipped";
    fs::remove_all(dir_ / "out");

    // The disk fills up in the middle of a 65-point table: the earlier file stays whole.
    ASSERT_TRUE(convert(dir_ / "in", dir_ / "out", {"cube65"}).failures.empty());
    const std::string before = sorvane::read_file((dir_ / "out" / "A.cube").string());
    sorvane::replace_file((dir_ / "in" / "A.xmp").string(),
                          sorvane::style_testing::preset_xmp(R"(crs:Contrast="-50")"));
    {
        const sorvane::engine_testing::FileSizeLimit limit(1 << 20);
        batch = convert(dir_ / "in", dir_ / "out", {"cube65"});
    }
    ASSERT_TRUE(batch.failures.count("A.xmp"));
    EXPECT_NE(batch.failures.at("A.xmp").find("écriture impossible"), std::string::npos);
    EXPECT_EQ(sorvane::read_file((dir_ / "out" / "A.cube").string()), before);
    EXPECT_EQ(contents(dir_ / "out").size(), 1u) << "no temporary file left behind";

    // A private output stays private when it is replaced; a new file follows the umask.
    const fs::perms private_bits = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(dir_ / "out" / "A.cube", private_bits);
    ASSERT_TRUE(convert(dir_ / "in", dir_ / "out", {"cube65", "3dl"}).failures.empty());
    EXPECT_NE(sorvane::read_file((dir_ / "out" / "A.cube").string()), before);
    EXPECT_EQ(fs::status(dir_ / "out" / "A.cube").permissions(), private_bits);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir_ / "out" / "A.3dl").permissions()), 0666 & ~mask);

    // The temporary style folder cannot be created: the batch fails.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string saved_tmpdir = tmpdir != nullptr ? tmpdir : "";
    setenv("TMPDIR", (dir_ / "file-out").c_str(), 1);
    EXPECT_THROW(convert(dir_ / "in", dir_ / "out2", {"costylepack"}), sorvane::Error);
    if (tmpdir != nullptr) {
        setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

// A real full disk: a 2 MB file system that a 65-point table (7.4 MB) cannot fit in.
TEST_F(HardeningTest, FullDiskKeepsTheEarlierFile) {
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    sorvane::replace_file((dir_ / "in" / "A.xmp").string(), kPreset);
    const Batch first = convert(dir_ / "in", small, {"cube33"});
    const std::string before = sorvane::read_file((small / "A.cube").string());
    const Batch second = convert(dir_ / "in", small, {"cube65"});
    const auto after = contents(small);
    umount2(small.c_str(), MNT_DETACH);

    EXPECT_TRUE(first.failures.empty());
    ASSERT_TRUE(second.failures.count("A.xmp"));
    EXPECT_NE(second.failures.at("A.xmp").find("No space left on device"), std::string::npos)
        << second.failures.at("A.xmp");
    ASSERT_EQ(after.size(), 1u) << "no temporary file left behind";
    EXPECT_EQ(after.at("A.cube"), before);
}

// Killed at any moment, the converter leaves under final names only files identical
// to those of a run that was not interrupted.
TEST_F(HardeningTest, KilledConverterLeavesOnlyWholeFiles) {
    for (int i = 0; i < 12; ++i) {
        sorvane::replace_file((dir_ / "in" / ("preset " + std::to_string(i) + ".xmp")).string(),
                              sorvane::style_testing::preset_xmp(
                                  "crs:Contrast=\"" + std::to_string(i * 7 - 40) + "\""));
    }
    struct Run {
        int status = -1;
        std::chrono::milliseconds length{};  // until it ended or was killed
    };
    // Kills the run kill_after after its start, unless it has ended by then.
    const auto run = [&](const fs::path& out, std::optional<std::chrono::milliseconds> kill_after) {
        std::vector<std::string> args = {QUENMOOR_CONVERTER, (dir_ / "in").string(), out.string(),
                                         "--quiet"};
        for (const char* id : {"cube33", "cube65", "3dl", "csp", "costyle"}) {
            args.push_back("--format");
            args.push_back(id);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        Run result;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        };
        while (waitpid(pid, &result.status, WNOHANG) == 0) {
            if (kill_after && elapsed() >= *kill_after) {
                kill(pid, SIGKILL);
                waitpid(pid, &result.status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        result.length = elapsed();
        return result;
    };
    const Run whole = run(dir_ / "clean", std::nullopt);
    ASSERT_EQ(whole.status, 0) << "the run that is not killed failed";
    std::map<std::string, std::string> clean = contents(dir_ / "clean");
    ASSERT_EQ(clean.size(), 12u * 5);

    // Kill moments spread over the length of a whole run, whatever the build's speed or the
    // machine's load: a run that ends before its kill shortens the span for the next ones.
    std::chrono::milliseconds span = std::max(whole.length, std::chrono::milliseconds(1));
    std::mt19937 random(20261215);
    int cut_short = 0;  // runs still going at the kill that left fewer files than a whole run
    for (int attempt = 0; attempt < 6; ++attempt) {
        const fs::path out = dir_ / ("killed" + std::to_string(attempt));
        const Run killed_run = run(out, std::chrono::milliseconds(random() % span.count()));
        std::size_t whole_files = 0;
        // No output folder: killed before it created one.
        for (const auto& [name, bytes] : fs::exists(out) ? contents(out) : decltype(clean){}) {
            if (name.starts_with(".quenmoor-")) {
                continue;  // a temporary file the kill interrupted
            }
            ++whole_files;
            ASSERT_TRUE(clean.count(name)) << name;
            if (name.ends_with(".costyle")) {
                EXPECT_EQ(without_created(bytes), without_created(clean.at(name))) << name;
            } else {
                EXPECT_EQ(bytes, clean.at(name)) << name;
            }
        }
        const bool killed =
            WIFSIGNALED(killed_run.status) && WTERMSIG(killed_run.status) == SIGKILL;
        if (!killed) {
            span = std::max(std::min(span, killed_run.length), std::chrono::milliseconds(1));
        }
        cut_short += killed && whole_files < clean.size();
    }
    EXPECT_GE(cut_short, 1) << "no kill interrupted a run before its last file (a whole run took "
                            << whole.length.count() << " ms)";
}

// Two batches on two threads give exactly what they give one after the other.
TEST_F(HardeningTest, ConcurrentBatchesMatchSequentialOnes) {
    const std::string examples = QUENMOOR_EXAMPLES_DIR;
    fs::create_directories(dir_ / "in2");
    for (int i = 0; i < 4; ++i) {
        sorvane::replace_file(
            (dir_ / "in" / ("one " + std::to_string(i) + ".xmp")).string(),
            sorvane::style_testing::preset_xmp("crs:Exposure2012=\"" + std::to_string(i) + "\""));
    }
    for (const auto& entry : fs::directory_iterator(examples)) {
        fs::copy_file(entry.path(), dir_ / "in2" / entry.path().filename());
    }
    const std::vector<sorvane::FormatId> formats = {"cube33", "cube65", "3dl", "csp", "costyle"};
    convert(dir_ / "in", dir_ / "seq1", formats);
    convert(dir_ / "in2", dir_ / "seq2", formats);
    std::thread first([&] { convert(dir_ / "in", dir_ / "par1", formats); });
    std::thread second([&] { convert(dir_ / "in2", dir_ / "par2", formats); });
    first.join();
    second.join();
    for (const auto& [input, sequential, parallel] :
         {std::tuple{"in", "seq1", "par1"}, {"in2", "seq2", "par2"}}) {
        auto expected = contents(dir_ / sequential);
        auto actual = contents(dir_ / parallel);
        const auto presets = std::distance(fs::directory_iterator(dir_ / input), {});
        ASSERT_EQ(expected.size(), presets * formats.size())
            << sequential << " lacks outputs: two empty runs would match";
        for (auto* files : {&expected, &actual}) {
            for (auto& [name, bytes] : *files) {
                bytes = without_created(bytes);
            }
        }
        EXPECT_EQ(actual, expected);
    }
}

}  // namespace
