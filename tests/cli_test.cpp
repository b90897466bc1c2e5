// The command-line converter as a script sees it: exit status, standard output,
// standard error and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "style_test_support.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class ConverterTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "in"); }

    void preset(const std::string& name, const std::string& body) {
        sorvane::replace_file((dir_ / "in" / name).string(), body);
    }

    // With stderr_is_terminal, standard error is a pseudo-terminal whose text goes to err.
    Outcome run(std::vector<std::string> args, bool stderr_is_terminal = false) {
        args.insert(args.begin(), QUENMOOR_CONVERTER);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const fs::path out = dir_ / "stdout";
        const fs::path err = dir_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        int terminal = -1;
        int terminal_end = -1;
        if (stderr_is_terminal) {
            EXPECT_EQ(openpty(&terminal, &terminal_end, nullptr, nullptr, nullptr), 0);
            posix_spawn_file_actions_adddup2(&actions, terminal_end, 2);
            posix_spawn_file_actions_addclose(&actions, terminal);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        pid_t pid = 0;
        Outcome result;
        const bool started =
            posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (stderr_is_terminal) {
            close(terminal_end);
            char buffer[4096];
            ssize_t n = 0;
            // Ends with EIO once the converter has closed its side.
            while ((n = read(terminal, buffer, sizeof buffer)) > 0) {
                result.err.append(buffer, static_cast<std::size_t>(n));
            }
            close(terminal);
        }
        if (started) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        result.out = sorvane::read_file(out.string());
        if (!stderr_is_terminal) {
            result.err = sorvane::read_file(err.string());
        }
        return result;
    }

    sorvane::style_testing::ScratchFolder scratch_;
    const fs::path& dir_ = scratch_.path();
};

const char* const kGoodPreset =
    R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/" crs:Contrast="25"/>
</rdf:RDF></x:xmpmeta>)";

TEST_F(ConverterTest, ConvertsEveryPresetAndExitsZero) {
    preset("Good.xmp", kGoodPreset);
    const Outcome r = run({(dir_ / "in").string(), (dir_ / "out").string(), "--format", "3dl",
                           "--format", "csp", "--gamma", "2.4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "Good.3dl"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "Good.csp"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "Good.cube"));
}

TEST_F(ConverterTest, DefaultsToCube33AndDrawsNoBarOffTerminal) {
    preset("Good.xmp", kGoodPreset);
    const Outcome r = run({(dir_ / "in" / "Good.xmp").string(), (dir_ / "out").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(sorvane::read_file((dir_ / "out" / "Good.cube").string()).find("LUT_3D_SIZE 33\n"),
              std::string::npos);
}

TEST_F(ConverterTest, DrawsAProgressBarOnlyOnATerminalAndNotWhenQuiet) {
    preset("A.xmp", kGoodPreset);
    preset("B.xmp", kGoodPreset);
    const Outcome bar = run({(dir_ / "in").string(), (dir_ / "out").string()}, true);
    EXPECT_EQ(bar.status, 0);
    EXPECT_NE(bar.err.find("] 50 % (1/2)"), std::string::npos) << bar.err;
    EXPECT_NE(bar.err.find("\r[##############################] 100 % (2/2)"), std::string::npos)
        << bar.err;
    const Outcome quiet = run({(dir_ / "in").string(), (dir_ / "out").string(), "--quiet"}, true);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(ConverterTest, GammaChangesTheTable) {
    preset("Good.xmp", kGoodPreset);
    ASSERT_EQ(run({(dir_ / "in").string(), (dir_ / "a").string()}).status, 0);
    ASSERT_EQ(run({(dir_ / "in").string(), (dir_ / "b").string(), "--gamma", "2.2"}).status, 0);
    ASSERT_EQ(run({(dir_ / "in").string(), (dir_ / "c").string(), "--gamma", "1e0"}).status, 0);
    EXPECT_EQ(sorvane::read_file((dir_ / "a" / "Good.cube").string()),
              sorvane::read_file((dir_ / "b" / "Good.cube").string()));
    EXPECT_NE(sorvane::read_file((dir_ / "a" / "Good.cube").string()),
              sorvane::read_file((dir_ / "c" / "Good.cube").string()));
}

TEST_F(ConverterTest, SomeFailedPresetsExitThreeWithOneLineEach) {
    preset("Good.xmp", kGoodPreset);
    preset("Broken.xmp", "<x:xmpmeta");
    const Outcome r = run({(dir_ / "in").string(), (dir_ / "out").string(), "--quiet"});
    EXPECT_EQ(r.status, 3);
    const std::string prefix = "Erreur sur " + (dir_ / "in" / "Broken.xmp").string() + ": ";
    EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / "Good.cube"));
}

TEST_F(ConverterTest, BatchLevelFailuresExitOneWithTheirMessage) {
    struct Case {
        std::string source;
        std::string message;
    };
    preset("notes.txt", "not a preset");
    fs::create_directories(dir_ / "empty");
    const Case cases[] = {
        {(dir_ / "in" / "notes.txt").string(),
         "Chemin source invalide : doit être un fichier ou dossier .xmp"},
        {(dir_ / "empty").string(), "Aucun fichier .xmp trouvé."},
    };
    for (const Case& c : cases) {
        const Outcome r = run({c.source, (dir_ / "out").string()});
        EXPECT_EQ(r.status, 1) << c.source;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(ConverterTest, UsageErrorsExitTwoAndWriteNothing) {
    preset("Good.xmp", kGoodPreset);
    const std::string in = (dir_ / "in").string();
    const std::string out = (dir_ / "out").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {in},
        {in, out, "--format", "png"},
        {in, out, "--gamma", "0"},
        {in, out, "--gamma", "-2.2"},
        {in, out, "--gamma", "nan"},
        {in, out, "--gamma", "inf"},
        {in, out, "--gamma", "2,2"},
        {in, out, "--gamma", "1e999"},
        {in, out, "--unknown"},
    };
    for (const auto& args : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("Erreur d'utilisation"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(ConverterTest, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--format"), std::string::npos);
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "3.3\n");
}

}  // namespace
