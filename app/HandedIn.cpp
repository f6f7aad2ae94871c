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
  const int page = LookupState.PageCounter;
  // The same text again sets nothing, so it is looked up as a retyped text would be.
  if (Edit1->text() == text) {
    errors_.Run([this] { Edit1Change(); });
  } else {
    Edit1->setText(text);
  }
  // A word handed in is looked up on purpose: its entry joins the trail at once, not after the
  // pause that typing waits for. A text that found nothing wrote no page and joins nothing.
  if (LookupState.PageCounter != page) JoinTrail();
}
