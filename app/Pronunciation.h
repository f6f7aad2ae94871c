#pragma once

// The speak button (朗读单词).

namespace lookup {
class TLookup;
}
namespace ui {
class ISpeechVoice;
}

namespace app {

class TRecordingPlayer;

// The recording of the entry on show where the user's dictionaries have one, else the voice
// speaks its headword; voice null: there is none.
void SpeakEntry(lookup::TLookup& look, TRecordingPlayer& recordings, ui::ISpeechVoice* voice);

}  // namespace app
