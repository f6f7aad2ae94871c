#include "app/HandedIn.h"

#include <utility>

#include "app/ErrorHandler.h"
#include "app/ReaderText.h"
#include "lookup/Lookup.h"
#include "ui/Controls.h"

namespace app {

THandedIn::THandedIn(TWindow window, const lookup::TLookup& look, const TErrorHandler& errors)
    : window_(std::move(window)), look_(look), errors_(errors) {}

void THandedIn::LookUp(const QString& handedIn) {
  // Bringing the window up waits for the server's time and lets events in: a text handed in
  // meanwhile takes this one's place, and only the newest is looked up.
  const bool bringingUp = handedIn_.has_value();
  handedIn_ = handedIn;
  if (bringingUp) return;
  try {
    window_.bringToFront();
  } catch (...) {
    handedIn_.reset();
    throw;
  }
  const QString newest = *std::exchange(handedIn_, std::nullopt);
  // Picked out of running text, as a reader means it; what holds nothing but marks is looked
  // up as it came.
  QString text = ReaderText(newest);
  if (text.isEmpty()) text = newest;
  // A store that fails is said once, here, and nothing more is looked up.
  bool failed = true;
  errors_.Run([&] {
    text = ChooseReaderText(text, [this](const QString& t) { return look_.HasRows(t); });
    failed = false;
  });
  if (failed) return;
  const int page = look_.LookupState.PageCounter;
  // The same text again sets nothing, so it is looked up as a retyped text would be.
  if (window_.box.text() == text) {
    errors_.Run([this] { window_.retyped(); });
  } else {
    window_.box.setText(text);
  }
  // A word handed in is looked up on purpose: its entry joins the trail at once, not after the
  // pause that typing waits for. A text that found nothing wrote no page and joins nothing.
  if (look_.LookupState.PageCounter != page) window_.joinTrail();
}

}  // namespace app
