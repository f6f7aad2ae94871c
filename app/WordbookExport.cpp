#include "app/WordbookExport.h"

#include <QDir>
#include <QSaveFile>
#include <exception>
#include <filesystem>
#include <memory>

#include "app/ErrorHandler.h"
#include "ui/Ports.h"

namespace app {

namespace {

[[noreturn]] void FailExport(const QString& file, const QString& reason) {
  throw ui::EPlatformError(
      QStringLiteral("无法导出到 \"%1\"：%2").arg(QDir::toNativeSeparators(file), reason));
}

}  // namespace

TExtras ReadExtras(const TExportJob& job, const std::function<void(std::size_t)>& progress) {
  if (job.dictionaries.empty()) return std::vector<shelf::TCardExtras>(job.words.size());
  // Dictionaries of its own: a long export would hold the shelf's readers' locks and stall the
  // window's look-ups meanwhile. Opening again maps the index the first opening cached.
  std::vector<std::unique_ptr<userdict::TUserDictionary>> owned;
  std::vector<const userdict::TUserDictionary*> dictionaries;
  for (const QString& file : job.dictionaries) {
    try {
      owned.push_back(job.opener(std::filesystem::path(file.toStdString()), job.options));
      dictionaries.push_back(owned.back().get());
    } catch (const std::exception&) {
      // Changed on disk since the shelf opened it: the cards go without it.
    }
  }
  std::vector<shelf::TCardExtras> extras =
      shelf::ReadExtras(dictionaries, job.words, job.request, [&](std::size_t n) {
        if (progress) progress(n);
        return !job.stop;
      });
  if (job.stop) return std::nullopt;
  return extras;
}

TExportResult WriteExport(TExportJob& job, const std::function<TExtras()>& read) {
  TExportResult result;
  result.words = job.cards.size();
  if (job.WantsExtras()) {
    TExtras extras;
    try {
      extras = read();
    } catch (const std::runtime_error& error) {
      FailExport(job.file, UserText(error));
    }
    if (!extras) {
      result.cancelled = true;
      return result;
    }
    for (std::size_t i = 0; i < job.cards.size() && i < extras->size(); ++i) {
      job.cards[i].sound = QString::fromStdString((*extras)[i].sound);
      job.cards[i].article = QString::fromStdString((*extras)[i].article);
      if (!job.cards[i].sound.isEmpty()) ++result.recordings;
    }
  }
  const entry::TCardFields fields{job.choices.sound, job.choices.article};
  const QByteArray bytes = job.kind == TExportKind::Anki
                               ? entry::AnkiText(job.cards, fields)
                               : entry::CsvText(job.cards, job.added, fields);

  // Written beside the target and renamed over it only when complete.
  QSaveFile out(job.file);
  const auto failWriting = [&](const QString& reason) {
    out.cancelWriting();
    FailExport(job.file, reason);
  };
  if (!out.open(QIODevice::WriteOnly)) failWriting(out.errorString());
  if (out.write(bytes) != bytes.size()) failWriting(out.errorString());
  if (!out.commit()) failWriting(out.errorString());
  return result;
}

}  // namespace app
