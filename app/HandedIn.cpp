#include <utility>

#include "app/ReaderText.h"
#include "app/SelectionPopup.h"
#include "app/lexora.h"
#include "desktop/X11Time.h"
#include "ui/Controls.h"

void Tflexora::BringToFront() {
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  // Asked from outside, the last event the window saw may be long past.
  ui::CatchUpWithServerTime(*this);
  activateWindow();
}

void Tflexora::LookUpHandedIn(const QString& handedIn) {
  // Bringing the window up waits for the server's time and lets events in: a text handed in
  // meanwhile takes this one's place, and only the newest is looked up.
  const bool bringingUp = handedIn_.has_value();
  handedIn_ = handedIn;
  if (bringingUp) return;
  try {
    BringToFront();
  } catch (...) {
    handedIn_.reset();
    throw;
  }
  const QString newest = *std::exchange(handedIn_, std::nullopt);
  // Picked out of running text, as a reader means it; what holds nothing but marks is looked
  // up as it came.
  QString text = app::ReaderText(newest);
  if (text.isEmpty()) text = newest;
  // A store that fails is said once, here, and nothing more is looked up.
  bool failed = true;
  errors_.Run([&] {
    text = app::ChooseReaderText(text, [this](const QString& t) { return look_->HasRows(t); });
    failed = false;
  });
  if (failed) return;
  const int page = look_->LookupState.PageCounter;
  // The same text again sets nothing, so it is looked up as a retyped text would be.
  if (Edit1->text() == text) {
    errors_.Run([this] { Edit1Change(); });
  } else {
    Edit1->setText(text);
  }
  // A word handed in is looked up on purpose: its entry joins the trail at once, not after the
  // pause that typing waits for. A text that found nothing wrote no page and joins nothing.
  if (look_->LookupState.PageCounter != page) JoinTrail();
}
