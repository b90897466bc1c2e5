// Conversion speed against the cost of simply writing the same bytes.
//
// Each conversion benchmark has a baseline that writes a buffer of the size of
// its output to the same folder with one write call; compare their medians.
// Repetitions give min/median/max, which show how noisy the machine is.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "sorvane/engine.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = QUENMOOR_EXAMPLES_DIR;
const std::string kConverter = QUENMOOR_CONVERTER;
const std::string kWriteBytes = QUENMOOR_WRITE_BYTES;
const std::vector<std::string> kLutFormats = {"cube33", "cube65", "3dl", "csp"};

fs::path scratch_folder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("quenmoor-bench-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::uintmax_t folder_bytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        total += entry.file_size();
    }
    return total;
}

void write_once(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0) {
        throw std::runtime_error("write failed: " + path.string());
    }
}

// Runs a program to completion; returns its peak resident memory in bytes.
long run_process(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Warnings would flood the report; the exit status says whether the run worked.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " failed");
    }
    return usage.ru_maxrss * 1024L;
}

std::vector<std::string> lut_format_args(const std::vector<std::string>& formats) {
    std::vector<std::string> args;
    for (const std::string& id : formats) {
        args.push_back("--format");
        args.push_back(id);
    }
    args.push_back("--quiet");
    return args;
}

const sorvane::PresetParams& preset() {
    static const sorvane::PresetParams params =
        sorvane::load_xmp_params((kExamples / "Warm Fade.xmp").string());
    return params;
}

void BM_Cube65SynthesiseAndWrite(benchmark::State& state) {
    const fs::path folder = scratch_folder("cube65");
    const std::string path = (folder / "Warm Fade.cube").string();
    for (auto _ : state) {
        sorvane::write_cube(path, sorvane::synthesise_lut(preset(), 65, 2.2), "Warm Fade");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void BM_Cube65WriteBufferOnly(benchmark::State& state) {
    const fs::path folder = scratch_folder("cube65-baseline");
    sorvane::write_cube((folder / "reference.cube").string(),
                        sorvane::synthesise_lut(preset(), 65, 2.2), "Warm Fade");
    const std::string bytes(fs::file_size(folder / "reference.cube"), 'x');
    for (auto _ : state) {
        write_once(folder / "buffer.cube", bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// The converter's arguments for one preset into the output folder out.
using ConverterArgs = std::vector<std::string> (*)(const fs::path& out);

std::vector<std::string> all_lut_formats(const fs::path& out) {
    std::vector<std::string> args = {(kExamples / "Warm Fade.xmp").string(), out.string()};
    const auto formats = lut_format_args(kLutFormats);
    args.insert(args.end(), formats.begin(), formats.end());
    return args;
}

// A real preset with point curves, HSL and colour grading, in the full look.
const fs::path kGradedPreset = fs::path(QUENMOOR_CORPUS_DIR) / "Wong Kar-Wai 80s Hong Kong.xmp";

std::vector<std::string> full_look_cube65(const fs::path& out) {
    std::vector<std::string> args = {kGradedPreset.string(), out.string(), "--look", "full"};
    const auto formats = lut_format_args({"cube65"});
    args.insert(args.end(), formats.begin(), formats.end());
    return args;
}

// The corpus is not part of the repository: without it its cases are skipped.
bool preset_missing(benchmark::State& state, ConverterArgs args) {
    if (!fs::exists(args("out").front())) {
        state.SkipWithError("the preset is absent");
        return true;
    }
    return false;
}

// The whole converter process, with its peak memory.
void BM_Converter(benchmark::State& state, ConverterArgs args, const std::string& name) {
    if (preset_missing(state, args)) {
        return;
    }
    const fs::path out = scratch_folder(name);
    long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, run_process(kConverter, args(out)));
    }
    state.counters["output_bytes"] = static_cast<double>(folder_bytes(out));
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

std::uintmax_t converter_output_bytes(ConverterArgs args, const fs::path& out) {
    run_process(kConverter, args(out));
    return folder_bytes(out);
}

// The same bytes written by a process of its own, start-up included.
void BM_WriterProcessSameBytes(benchmark::State& state, ConverterArgs args,
                               const std::string& name) {
    if (preset_missing(state, args)) {
        return;
    }
    const fs::path out = scratch_folder(name);
    const std::uintmax_t count = converter_output_bytes(args, out);
    for (auto _ : state) {
        run_process(kWriteBytes, {(out / "buffer").string(), std::to_string(count)});
    }
    state.counters["output_bytes"] = static_cast<double>(count);
}

void BM_ConverterWriteBufferOnly(benchmark::State& state) {
    const fs::path out = scratch_folder("cli-one-baseline");
    const std::string bytes(converter_output_bytes(all_lut_formats, out), 'x');
    for (auto _ : state) {
        write_once(out / "buffer", bytes);
    }
    state.counters["output_bytes"] = static_cast<double>(bytes.size());
}

// Peak memory of a 100-preset batch in every LUT format.
void BM_ConverterHundredPresets(benchmark::State& state) {
    const fs::path in = scratch_folder("cli-hundred-in");
    const fs::path out = scratch_folder("cli-hundred-out");
    const std::vector<fs::path> sources = {
        kExamples / "Warm Fade.xmp", kExamples / "Cool Matte.xmp", kExamples / "Mono Punch.xmp"};
    for (int i = 0; i < 100; ++i) {
        fs::copy_file(sources[i % sources.size()], in / ("preset " + std::to_string(i) + ".xmp"));
    }
    std::vector<std::string> args = {in.string(), out.string()};
    const auto formats = lut_format_args(kLutFormats);
    args.insert(args.end(), formats.begin(), formats.end());
    long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, run_process(kConverter, args));
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

double min_of(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double max_of(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void noisy(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(9)
        ->ComputeStatistics("min", min_of)
        ->ComputeStatistics("max", max_of)
        ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Cube65SynthesiseAndWrite)->Apply(noisy);
BENCHMARK(BM_Cube65WriteBufferOnly)->Apply(noisy);
BENCHMARK_CAPTURE(BM_Converter, AllLutFormats, all_lut_formats, "cli-one")->Apply(noisy);
BENCHMARK(BM_ConverterWriteBufferOnly)->Apply(noisy);
BENCHMARK_CAPTURE(BM_WriterProcessSameBytes, AllLutFormats, all_lut_formats,
                  "cli-one-process-baseline")
    ->Apply(noisy);
BENCHMARK_CAPTURE(BM_Converter, FullLookCube65, full_look_cube65, "cli-full")->Apply(noisy);
BENCHMARK_CAPTURE(BM_WriterProcessSameBytes, FullLookCube65, full_look_cube65,
                  "cli-full-process-baseline")
    ->Apply(noisy);
BENCHMARK(BM_ConverterHundredPresets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
