#include "tessaryn/library/config/audio_retention_choice.hpp"

namespace tessaryn {

AudioRetentionChoice audioRetentionChoice(const RetentionConfig& retention) {
  if (retention.keepAudioDays) return AudioRetentionChoice::days;
  return retention.deleteAudioAfterExport ? AudioRetentionChoice::untilSaved : AudioRetentionChoice::indefinitely;
}

RetentionConfig applying(AudioRetentionChoice choice, RetentionConfig retention) {
  switch (choice) {
    case AudioRetentionChoice::untilSaved:
      retention.deleteAudioAfterExport = true;
      retention.keepAudioDays.reset();
      break;
    case AudioRetentionChoice::days:
      if (!retention.keepAudioDays) retention.keepAudioDays = defaultAudioRetentionDays;
      break;
    case AudioRetentionChoice::indefinitely:
      retention.deleteAudioAfterExport = false;
      retention.keepAudioDays.reset();
      break;
  }
  return retention;
}

}  // namespace tessaryn
