#include "app/RecordingPlayer.h"
#include "app/lexora.h"
#include "entry/Voice.h"
#include "search/Query.h"
#include "ui/Gbk.h"

void Tflexora::ToolButton1Click() {
  // A click silences the recording as well as the voice.
  recordings_->Stop();
  // A recording of the word in the user's dictionaries is heard instead of the voice; when it
  // cannot be had, the status says why and the voice speaks after all.
  if (const auto& recording = recordings_->Current();
      recording && recordings_->Play(recording->source, QString::fromStdString(recording->name))) {
    if (look_->LookupState.VoiceChosen && SpVoice1 != nullptr)
      SpVoice1->Speak(QString(), ui::SVSFPurgeBeforeSpeak);
    return;
  }
  if (SpVoice1 == nullptr) throw ui::EPlatformError("No speech service is available");
  if (!look_->LookupState.VoiceChosen) {
    entry::ChooseVoice(*SpVoice1);
    // Set only after the choice ran to its end, so a failed choice is tried again next time.
    look_->LookupState.VoiceChosen = true;
  }
  // The purge comes before the blank test: a click always silences what is being said.
  SpVoice1->Speak(QString(), ui::SVSFPurgeBeforeSpeak);
  if (search::TrimBlank(look_->LookupState.CurrentWord).empty()) return;
  SpVoice1->Speak(look_->Word(), ui::SVSFlagsAsync);
}
