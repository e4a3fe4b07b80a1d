// The main window: lives for the whole run.
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens a PDF or a ".morvena" project. Until the lifecycle lands this is a stub that
  // does nothing: run() only calls it for existing paths.
  void open_path(const QString& path);
};
