// The view commands of the main window's menu: the display's view (text, bitmap, vector graphic, or
// chosen by the content), its stretch, and the history's panel shown as the log or the list. They set
// the menu's marks and show the controls that go with them.
#pragma once

#include "ui_mainwindow.h"

class QAction;

namespace sarvento {

class TViewCommands {
 public:
  explicit TViewCommands(Ui::TFormBases& ui) : ui_(ui) {}

  // Connects the view entries of the menu to their commands.
  void Bind(QObject* context);

  // The display controls as the stretch entry says: sized to their content, or filling the window.
  void CheckStretchToFit();
  // The history panel as its entries say: hidden, or the log or the list above the display.
  void CheckHistoryView();
  // The start-up's history view: the list's entry marked wherever the log's is not.
  void ApplyLoadedHistoryView();

  // The display's control of a capture: the label, or the image; and the one the view entries choose,
  // whatever the content is.
  void ShowLabel();
  void ShowImage();
  void ShowChosenView();

  void AutoselectViewType();
  // A view entry chosen: the one view, and the history panel hidden.
  void SelectView(QAction* chosen);
  void Active();
  void HistoryAsText();
  void HistoryAsList();

 private:
  Ui::TFormBases& ui_;
};

}  // namespace sarvento
