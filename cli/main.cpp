// quenmoor-convert: the converter for scripts and servers.
//
//   quenmoor-convert SOURCE OUTPUT_DIR [--format ID]... [--gamma G] [--look L] [--quiet]
//
// Exit status: 0 every preset converted, 1 the batch failed, 2 usage error,
// 3 the batch finished but some presets failed.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "sorvane/engine.hpp"

namespace {

enum ExitStatus { kConverted = 0, kBatchFailed = 1, kUsageError = 2, kSomeFailed = 3 };

std::string format_list() {
    std::string list;
    for (const sorvane::OutputFormat& format : sorvane::output_formats()) {
        list += list.empty() ? "" : ", ";
        list += format.id;
    }
    return list;
}

CLI::Validator format_validator() {
    return CLI::Validator(
        [](std::string& id) -> std::string {
            const auto formats = sorvane::output_formats();
            if (std::any_of(formats.begin(), formats.end(),
                            [&](const sorvane::OutputFormat& f) { return f.id == id; })) {
                return {};
            }
            return "format inconnu \"" + id + "\" (formats : " + format_list() + ")";
        },
        "");
}

// Read with the engine's number syntax: a point whatever the locale, never inf or nan.
CLI::Validator gamma_validator() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto value = sorvane::parse_number(text);
            if (!value || *value <= 0.0) {
                return "gamma invalide \"" + text + "\" : un nombre fini supérieur à 0 est attendu";
            }
            return {};
        },
        "");
}

std::string usage_message(const CLI::App* app, const CLI::Error& e) {
    return std::string("Erreur d'utilisation : ") + e.what() + "\n" + app->get_name() +
           " --help pour l'aide.\n";
}

// A one-line bar redrawn in place on standard error.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}

    void show(std::size_t done, std::size_t total) {
        if (!enabled_) {
            return;
        }
        constexpr std::size_t kWidth = 30;
        const std::size_t filled = done * kWidth / total;
        line_ = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + "] " +
                std::to_string(done * 100 / total) + " % (" + std::to_string(done) + "/" +
                std::to_string(total) + ")";
        std::cerr << line_ << std::flush;
    }

    // Clears the bar so a line written to standard output does not land inside it.
    void clear() {
        if (enabled_ && !line_.empty()) {
            std::cerr << "\r\033[K" << std::flush;
        }
    }

    void finish() {
        if (enabled_ && !line_.empty()) {
            std::cerr << '\n';
        }
    }

private:
    bool enabled_;
    std::string line_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Convertit des presets de développement (.xmp) en LUT 3D et en styles Capture One.",
        "quenmoor-convert"};
    app.get_formatter()->label("Usage", "Utilisation");
    app.get_formatter()->label("Positionals", "Arguments");
    app.get_formatter()->label("REQUIRED", "OBLIGATOIRE");
    app.get_formatter()->label("OPTIONS", "OPTIONS");
    app.option_defaults()->group("Options");
    app.set_help_flag("-h,--help", "Affiche cette aide et quitte");
    app.set_version_flag("--version", std::string(QUENMOOR_VERSION),
                         "Affiche la version et quitte");
    app.failure_message(usage_message);

    std::string source;
    std::string output_dir;
    std::vector<std::string> formats;
    std::string gamma_text = "2.2";
    bool quiet = false;
    sorvane::Look look = sorvane::Look::classic;
    app.add_option("SOURCE", source, "Preset .xmp ou dossier de presets")
        ->required()
        ->type_name("CHEMIN");
    app.add_option("OUTPUT_DIR", output_dir, "Dossier de sortie, créé s'il manque")
        ->required()
        ->type_name("DOSSIER");
    app.add_option("--format", formats,
                   "Format de sortie, répétable : " + format_list() + " (défaut : cube33)")
        ->check(format_validator())
        ->type_name("ID");
    app.add_option("--gamma", gamma_text, "Gamma de sortie (défaut : 2.2)")
        ->check(gamma_validator())
        ->type_name("G");
    const std::map<std::string, sorvane::Look> looks{{"classic", sorvane::Look::classic},
                                                     {"full", sorvane::Look::full}};
    app.add_option("--look", look,
                   "Rendu : classic (exposition, courbes, contraste ; défaut) ou full (tous les "
                   "réglages globaux qu'une LUT peut porter)")
        ->transform(CLI::CheckedTransformer(looks))
        ->type_name("RENDU");
    app.add_flag("--quiet", quiet, "Sans barre de progression");

    try {
        app.parse(argc, argv);
        if (formats.empty()) {
            formats.push_back("cube33");
        }
        const double gamma = *sorvane::parse_number(gamma_text);

        ProgressBar bar(!quiet && ::isatty(STDERR_FILENO) != 0);
        const auto report = [&](const sorvane::PresetOutcome& outcome, std::size_t index,
                                std::size_t total) {
            if (outcome.failure) {
                bar.clear();
                std::cout << "Erreur sur " << outcome.path << ": " << *outcome.failure << std::endl;
            }
            if (outcome.warning) {
                bar.clear();
                std::cerr << "Avertissement sur " << outcome.path << ": " << *outcome.warning
                          << std::endl;
            }
            bar.show(index + 1, total);
        };
        const sorvane::BatchReport result = sorvane::convert_presets(
            source, output_dir, {.gamma = gamma, .formats = formats, .look = look}, report);
        bar.finish();
        return result.failed == 0 ? kConverted : kSomeFailed;
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kUsageError;
    } catch (const std::exception& e) {
        std::cerr << "Erreur : " << e.what() << std::endl;
        return kBatchFailed;
    }
}
