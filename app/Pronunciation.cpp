#include "app/Pronunciation.h"

#include "app/RecordingPlayer.h"
#include "entry/Voice.h"
#include "lookup/Lookup.h"
#include "search/Query.h"
#include "ui/Ports.h"

namespace app {

void SpeakEntry(lookup::TLookup& look, TRecordingPlayer& recordings, ui::ISpeechVoice* voice) {
  TLookupState& state = look.LookupState;
  // A click silences the recording as well as the voice.
  recordings.Stop();
  // A recording of the word in the user's dictionaries is heard instead of the voice; when it
  // cannot be had, the status says why and the voice speaks after all.
  if (const auto& recording = recordings.Current();
      recording && recordings.Play(recording->source, QString::fromStdString(recording->name))) {
    if (state.VoiceChosen && voice != nullptr) voice->Speak(QString(), ui::SVSFPurgeBeforeSpeak);
    return;
  }
  if (voice == nullptr) throw ui::EPlatformError("No speech service is available");
  if (!state.VoiceChosen) {
    entry::ChooseVoice(*voice);
    // Set only after the choice ran to its end, so a failed choice is tried again next time.
    state.VoiceChosen = true;
  }
  // The purge comes before the blank test: a click always silences what is being said.
  voice->Speak(QString(), ui::SVSFPurgeBeforeSpeak);
  if (search::TrimBlank(state.CurrentWord).empty()) return;
  voice->Speak(look.Word(), ui::SVSFlagsAsync);
}

}  // namespace app
