#include "app/main_window.h"

#include "core/i18n.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Morvena"));
  resize(1200, 800);
}

MainWindow::~MainWindow() = default;

void MainWindow::open_path(const QString& path) { Q_UNUSED(path); }
