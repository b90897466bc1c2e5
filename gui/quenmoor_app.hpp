// The program's only window: the choices of a batch, its progress and its outcome.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "sorvane/engine.hpp"

class QBoxLayout;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;
class Worker;

class QuenmoorApp : public QWidget {
    Q_OBJECT

public:
    enum class BoxKind { About, Information, Critical };

    explicit QuenmoorApp(QWidget* parent = nullptr);
    // Waits for a running batch, so that closing the window never leaves half-written outputs.
    ~QuenmoorApp() override;

    void browse_preset();
    void browse_output();
    void show_about();
    void start_conversion();
    void update_progress(double pct);
    void conversion_done(bool success, const QString& message);

protected:
    // Every message box and file dialog goes through these, so that they can be observed.
    virtual void show_box(BoxKind kind, const QString& title, const QString& text);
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
    // A path field with stretch 1 and the button that browses for it.
    QLineEdit* create_path_row(QVBoxLayout* layout, const QString& name, const QString& placeholder,
                               const QString& button_text, void (QuenmoorApp::*browse)());
    void create_formats_row(QVBoxLayout* layout);
    void create_gamma_row(QVBoxLayout* layout);
    void create_progress_and_button(QVBoxLayout* layout);
    ToggleSwitch* create_format_group(QHBoxLayout* row, const QString& id, const QString& label);

    std::vector<sorvane::FormatId> chosen_formats() const;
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
    QComboBox* gamma_combo = nullptr;
    QProgressBar* progress_bar = nullptr;
    QPushButton* convert_btn = nullptr;
    // Owned as a child; replaced at each start.
    Worker* worker = nullptr;
};
