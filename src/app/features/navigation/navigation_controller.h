// Zoom and page navigation in both views: the zoom commands (thumbnail size in the organizer,
// the page's zoom in the editor), the previous and next page, and the status bar's zoom buttons
// and page field.
#pragma once

#include "app/shell/feature_controller.h"

class QLabel;
class QSpinBox;

// The zoom and page navigation commands.
struct NavigationActions {
  QAction *zoom_in = nullptr, *zoom_out = nullptr, *zoom_fit = nullptr, *zoom_actual = nullptr;
  QAction *previous_page = nullptr, *next_page = nullptr;
  QAction* zoom_fit_width = nullptr;
  QAction* continuous = nullptr; // checkable: the editor's pages in one column
};

class NavigationController : public Controller<NavigationActions> {
  Q_OBJECT
public:
  NavigationController(DocumentHost& host, QObject* parent);

  // The status bar's page field: the number typed, " di N ", and the row holding both.
  struct Bar {
    QWidget* zoom_and_pages = nullptr; // the permanent widget
    QWidget* page_nav = nullptr;       // shown with the editor
    QSpinBox* page_spin = nullptr;
    QLabel* page_total = nullptr;
  };
  const Bar& bar() const { return bar_; }

  void zoom_step(int step);
  void zoom_fit();
  // 100 %: one point per pixel in the editor, the default card size in the organizer.
  void zoom_actual_size();
  // The editor's page as wide as the view.
  void zoom_fit_width();
  // The editor's pages in one continuous column (true) or one at a time, remembered in the
  // setting kContinuousSetting.
  void set_continuous(bool on);
  static constexpr const char* kContinuousSetting = "continuous_scroll";
  // The editor shows page `current` (1-based) of `total`.
  void on_page_changed(int current, int total);

  QList<MenuEntry> menu_entries() const override;
  QList<QWidget*> status_widgets() const override { return {bar_.zoom_and_pages}; }
  void view_shown(int index) override;

private:
  void build_bar();

  Bar bar_;
};
