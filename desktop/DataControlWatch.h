#pragma once

// The primary selection through the data-control protocol (KDE Plasma, the wlroots
// compositors), on a Wayland connection of the program's own.

#include <memory>

#include "desktop/SelectionWatch.h"

namespace ui {

// Null when the compositor cannot be reached or does not offer the protocol. ext: the
// ext-data-control-v1 manager, else the wlroots one (version 2 or later).
std::unique_ptr<TSelectionWatch> OpenDataControlWatch(bool ext);

}  // namespace ui
