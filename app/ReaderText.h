#pragma once

// The selection popup and the words handed in read text as the pointer's look-up does.

#include "pointer/ReaderText.h"

namespace app {

using pointer::ChooseReaderText;
using pointer::ReaderText;
using pointer::SentenceStartLowered;

}  // namespace app
