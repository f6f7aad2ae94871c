#pragma once

// A settings portal with scripted answers, and a scope that leaves the program's appearance as
// the platform has it when the test ends.

#include <functional>
#include <optional>

#include "ui/Appearance.h"

namespace testsupport {

struct FakeColorScheme : ui::IColorSchemePortal {
  std::optional<unsigned> first;  // answered at once; nothing: no answer yet
  std::function<void(unsigned)> changed;
  void Watch(std::function<void(unsigned)> c) override {
    changed = std::move(c);
    if (first) changed(*first);
  }
  // The desktop changes its setting.
  void Say(unsigned preference) { changed(preference); }
};

// Follows the fake for the scope's life; afterwards the platform palette alone decides again
// (light offscreen).
class ScopedColorScheme {
 public:
  explicit ScopedColorScheme(std::optional<unsigned> first) {
    fake.first = first;
    ui::TAppearance::Shared().Follow(&fake);
  }
  ~ScopedColorScheme() { ui::TAppearance::Shared().Follow(nullptr); }
  FakeColorScheme fake;
};

}  // namespace testsupport
