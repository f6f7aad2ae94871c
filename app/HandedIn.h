#pragma once

// A text handed in from outside (a second start, the session bus, the selection popup): the
// window comes up, and the text, read as a reader means it (app/ReaderText.h), is looked up as
// if typed into the search box; its entry joins the trail at once.

#include <QString>
#include <functional>
#include <optional>

namespace lookup {
class TLookup;
}
namespace ui {
class TEdit;
}

namespace app {

class TErrorHandler;

class THandedIn {
 public:
  struct TWindow {
    std::function<void()> bringToFront;
    ui::TEdit& box;
    // The box's text looked up again: setting the same text changes nothing.
    std::function<void()> retyped;
    std::function<void()> joinTrail;
  };

  THandedIn(TWindow window, const lookup::TLookup& look, const TErrorHandler& errors);

  void LookUp(const QString& handedIn);

 private:
  TWindow window_;
  const lookup::TLookup& look_;
  const TErrorHandler& errors_;
  // The text handed in while the window is being brought up; the newest is looked up.
  std::optional<QString> handedIn_;
};

}  // namespace app
