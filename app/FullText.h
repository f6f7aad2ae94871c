#pragma once

// 全文 in the main window: the full-text library (made after start-up or when first asked), the
// list of its results, drawn over the result list, and the indexing of the user's
// dictionaries told when the user types and which dictionaries are switched on.

#include <QListWidget>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "fulltext/Queue.h"
#include "lookup/FullText.h"
#include "lookup/Lookup.h"

class QTextEdit;
namespace fulltext {
class TLibrary;
}
namespace shelf {
class TShelf;
}
namespace ui {
class IDialogs;
}

namespace app {

enum class TIndexing : int;

// A dictionary's index as 词典管理 says it: 已建立, 正在建立 n%, 等待, 已停止, 失败.
QString IndexStatusText(const fulltext::TIndexStatus& status);

// Selects the first place of a page that shows text (its first words, as far as the page
// writes them alike) and scrolls it into view; false when the page has none.
bool ShowText(QTextEdit& view, const QString& text);

// The rows of a 全文 search: the sentence or sense with the match marked, the headword and
// dictionary under it.
class TFullTextList : public QListWidget {
  Q_OBJECT
 public:
  explicit TFullTextList(QWidget* parent);
  // Rows in the order given; a note (the message) first when there is one.
  void Fill(std::vector<lookup::TFullTextRow> rows, const QString& note);
  // The result of a list row; null for the note.
  const lookup::TFullTextRow* Result(int row) const;
  // The text of a row as drawn (marks as <b>), for tests.
  QString Html(int row) const;

 signals:
  void Chosen(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitRows();
  std::vector<lookup::TFullTextRow> rows_;
  int first_ = 0;  // the list row of rows_[0]
};

class TFullText : public QObject {
  Q_OBJECT
 public:
  struct TPlaces {
    std::filesystem::path dictionary;  // our stores and fulltext/
    std::filesystem::path cache;       // the user's dictionaries' indexes; empty: none
  };
  // open draws a look-up that a chosen row made, and brings the row's text into view.
  TFullText(lookup::TLookup& look, shelf::TShelf& shelf, TPlaces places, ui::IDialogs& dialogs,
            TFullTextList& list,
            std::function<void(lookup::TLookedUp, const lookup::TFullTextRow&)> open);
  ~TFullText() override;

  // The library, made on the first call with the dictionaries switched on.
  fulltext::TLibrary& Library();
  bool Started() const { return library_ != nullptr; }
  // The search box changed: the indexing gives way (nothing before the library is made).
  void Typing();
  // A 全文 search: its rows in the list, or a message box saying why there are none.
  void Search(const QString& text);
  // The index state of a dictionary file, for 词典管理; empty when it is switched off.
  QString StatusText(const QString& file) const;
  // For 词典管理's button: whether a dictionary's indexing runs or the user stopped it.
  TIndexing Indexing(const QString& file) const;
  // The user stops a dictionary's indexing for this run, or asks for it again.
  void StopIndexing(const QString& file, bool stop);

 signals:
  // An index's state changed (on the interface thread).
  void StatusChanged();

 private:
  void FollowShelf();
  void Open(int row);
  // Whether file is a dictionary of the shelf switched on, whose index this run keeps.
  bool Indexed(const QString& file) const;

  lookup::TLookup& look_;
  shelf::TShelf& shelf_;
  TPlaces places_;
  ui::IDialogs& dialogs_;
  TFullTextList& list_;
  std::function<void(lookup::TLookedUp, const lookup::TFullTextRow&)> open_;
  std::unique_ptr<fulltext::TLibrary> library_;
};

}  // namespace app
