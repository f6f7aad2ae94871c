#include "app/lexora.h"
#include "ui/Controls.h"
#include "ui/X11Time.h"

void Tflexora::BringToFront() {
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  // Asked from outside, the last event the window saw may be long past.
  ui::CatchUpWithServerTime(*this);
  activateWindow();
}

void Tflexora::LookUpHandedIn(const QString& text) {
  BringToFront();
  // The same text again sets nothing, so it is looked up as a retyped text would be.
  if (Edit1->text() == text) {
    errors_.Run([this] { Edit1Change(); });
  } else {
    Edit1->setText(text);
  }
}
