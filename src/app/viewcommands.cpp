/*
 * Carries out the menu's view commands on the label, the image, the log and the list. The check
 * marks are the only state kept here, so the history commands set their marks first and then call
 * CheckHistoryView, which reads them back. Qt has already toggled a checkable action when
 * triggered arrives, so handlers see the new mark; setChecked does not emit triggered, so marking
 * one entry does not run another's handler.
 */
#include "app/viewcommands.h"

#include <QAction>

#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/memo.h"
#include "widgets/scrollbox.h"

namespace sarvento {

void TViewCommands::Bind(QObject* context) {
  QObject::connect(ui_.StretchtoFit1, &QAction::triggered, context, [this] { CheckStretchToFit(); });
  QObject::connect(ui_.AutoselectViewType1, &QAction::triggered, context, [this] { AutoselectViewType(); });
  for (QAction* view : {ui_.ViewasText1, ui_.ViewasBitmapGraphic1, ui_.ViewasVectorGraphic1}) {
    QObject::connect(view, &QAction::triggered, context, [this, view] { SelectView(view); });
  }
  QObject::connect(ui_.Active1, &QAction::triggered, context, [this] { Active(); });
  QObject::connect(ui_.ViewasText2, &QAction::triggered, context, [this] { HistoryAsText(); });
  QObject::connect(ui_.ViewasList1, &QAction::triggered, context, [this] { HistoryAsList(); });
}

void TViewCommands::CheckStretchToFit() {
  const bool stretch = ui_.StretchtoFit1->isChecked();
  ui_.Label1->SetAutoSize(!stretch);
  ui_.ScrollBox1->SetAlign(ui_.Label1, stretch ? TAlign::alClient : TAlign::alNone);
  ui_.Image1->SetStretch(stretch);
  ui_.ScrollBox1->SetAlign(ui_.Image1, stretch ? TAlign::alClient : TAlign::alNone);
  ui_.Image1->SetAutoSize(!stretch);
}

void TViewCommands::ShowLabel() {
  ui_.Label1->show();
  ui_.Image1->hide();
}

void TViewCommands::ShowImage() {
  ui_.Label1->hide();
  ui_.Image1->show();
}

// With none of the three views marked, as under automatic choice, neither branch runs and the
// control now showing stays.
void TViewCommands::ShowChosenView() {
  if (ui_.ViewasBitmapGraphic1->isChecked() || ui_.ViewasVectorGraphic1->isChecked()) {
    ShowImage();
  }
  if (ui_.ViewasText1->isChecked()) {
    ShowLabel();
  }
}

void TViewCommands::AutoselectViewType() {
  const bool automatic = ui_.AutoselectViewType1->isChecked();
  // Turning automatic choice off must leave one view marked, and that is text; turning it on
  // clears all three.
  ui_.ViewasText1->setChecked(!automatic);
  ui_.ViewasBitmapGraphic1->setChecked(false);
  ui_.ViewasVectorGraphic1->setChecked(false);
}

void TViewCommands::SelectView(QAction* chosen) {
  // The click has already toggled the mark, so an unmarked entry here was the marked one before.
  if (!chosen->isChecked()) {
    // The view chosen already: it stays chosen, and nothing else changes.
    chosen->setChecked(true);
    return;
  }
  for (QAction* view :
       {ui_.ViewasText1, ui_.ViewasBitmapGraphic1, ui_.ViewasVectorGraphic1, ui_.AutoselectViewType1}) {
    view->setChecked(view == chosen);
  }
  ui_.ScrollingClipboardHistory1->setChecked(false);
  CheckHistoryView();
}

void TViewCommands::CheckHistoryView() {
  TMemo* log = ui_.Memo1;
  THistoryList* list = ui_.ListBox1;
  if (ui_.ScrollingClipboardHistory1->isChecked()) {
    QWidget* shown = ui_.ViewasText2->isChecked() ? static_cast<QWidget*>(log) : list;
    QWidget* other = shown == log ? static_cast<QWidget*>(list) : log;
    other->hide();
    shown->show();
    ui_.ScrollBox1->SetAlign(shown, TAlign::alClient);
  } else {
    log->hide();
    list->hide();
  }
}

void TViewCommands::ApplyLoadedHistoryView() {
  // Makes exactly one of the two marks set, whatever was loaded; the log's mark decides.
  ui_.ViewasList1->setChecked(!ui_.ViewasText2->isChecked());
  if (ui_.ScrollingClipboardHistory1->isChecked()) {
    CheckHistoryView();
  }
}

void TViewCommands::Active() {
  ui_.ScrollingClipboardHistory1->toggle();
  CheckHistoryView();
}

void TViewCommands::HistoryAsText() {
  // Clicking the entry already marked swaps the views: the log's mark has just gone off, so the
  // list's goes on and CheckHistoryView shows the list.
  ui_.ViewasList1->setChecked(!ui_.ViewasText2->isChecked());
  ui_.ScrollingClipboardHistory1->setChecked(true);
  CheckHistoryView();
}

void TViewCommands::HistoryAsList() {
  ui_.ViewasText2->setChecked(!ui_.ViewasList1->isChecked());
  ui_.ScrollingClipboardHistory1->setChecked(true);
  CheckHistoryView();
}

}  // namespace sarvento
