// The program's only window: the choices of a batch, its progress and its outcome.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "sorvane/engine.hpp"

class QBoxLayout;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class PreviewPane;
class ToggleSwitch;
class Worker;
struct BatchEnd;

class QuenmoorApp : public QWidget {
    Q_OBJECT

public:
    enum class BoxKind { About, Information, Warning, Critical };

    struct Message {
        BoxKind kind = BoxKind::Information;
        QString title;
        QString text;
        QString details;  // shown under the box's details button when not empty
        QString folder;   // offered by "Ouvrir le dossier" when not empty
    };

    explicit QuenmoorApp(QWidget* parent = nullptr);
    // Waits for a running batch, so that closing the window never leaves half-written outputs.
    ~QuenmoorApp() override;

    void browse_preset();
    void browse_output();
    void show_about();
    void start_conversion();
    void cancel_conversion();
    void update_progress(double pct);
    void preset_started(const QString& path, int index, int total);
    void conversion_done(const BatchEnd& end);
    // The program's arguments after its own name: a preset or a folder fills the source,
    // so that a desktop's "Open with" works.
    void open_arguments(const QStringList& arguments);

protected:
    // Every message box and file dialog goes through these, so that they can be observed.
    virtual void show_box(const Message& message);
    // An empty text means the dialog was cancelled.
    virtual QString choose_file(const QString& caption, const QString& filter);
    virtual QString choose_folder(const QString& caption);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_ui();
    void create_menu_bar(QVBoxLayout* layout);
    void create_quit_shortcut();
    // A titled path field with stretch 1 and the button that browses for it.
    QLineEdit* create_path_row(QVBoxLayout* layout, const QString& title, const QString& name,
                               const QString& placeholder, const QString& button_text,
                               void (QuenmoorApp::*browse)());
    void create_formats_row(QVBoxLayout* layout);
    void create_gamma_row(QVBoxLayout* layout);
    void create_preview(QVBoxLayout* layout);
    void create_progress_row(QVBoxLayout* layout);
    void create_buttons_row(QVBoxLayout* layout);
    // A switch and its caption, which toggles it too.
    ToggleSwitch* create_switch_group(QHBoxLayout* row, const QString& name, const QString& label);

    double chosen_gamma() const;
    std::vector<sorvane::FormatId> chosen_formats() const;
    sorvane::Look chosen_look() const;
    void start_worker(const QString& src, const QString& out, double gamma,
                      std::vector<sorvane::FormatId> formats);

    QLineEdit* preset_edit = nullptr;
    QLineEdit* output_edit = nullptr;
    ToggleSwitch* sw_cube33 = nullptr;
    ToggleSwitch* sw_cube65 = nullptr;
    ToggleSwitch* sw_3dl = nullptr;
    ToggleSwitch* sw_csp = nullptr;
    ToggleSwitch* sw_costyle = nullptr;
    ToggleSwitch* sw_costylepack = nullptr;
    ToggleSwitch* sw_full_look = nullptr;
    QComboBox* gamma_combo = nullptr;
    PreviewPane* preview = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* count_label = nullptr;    // "12 / 52"
    QLabel* current_label = nullptr;  // the preset in progress
    QPushButton* convert_btn = nullptr;
    QPushButton* cancel_btn = nullptr;
    // Owned as a child; replaced at each start.
    Worker* worker = nullptr;
};
