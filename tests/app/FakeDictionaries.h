#pragma once

// User dictionaries in memory, opened by name: no file is read but the one a test names.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/ArticleView.h"
#include "userdict/UserDictionary.h"

namespace apptest {

// Articles that take their time, as those of a large record block do: none is at hand within
// a budget, and a read waits for the gate to open, then fails with failure when it is set.
struct FakeSlowReads {
  FakeSlowReads() : gate(opened.get_future().share()) {}
  ~FakeSlowReads() { Open(); }
  void Open() {
    if (!open.exchange(true)) opened.set_value();
  }
  std::promise<void> opened;
  std::shared_future<void> gate;
  std::atomic<bool> open{false};
  std::string failure;  // thrown as a std::runtime_error
  std::atomic<int> started{0};
};

class FakeDictionary : public userdict::TUserDictionary {
 public:
  FakeDictionary(std::filesystem::path file, userdict::TFormat format, std::string title,
                 std::map<std::string, std::vector<userdict::TArticle>> articles,
                 std::map<std::string, std::string> resources = {},
                 std::shared_ptr<FakeSlowReads> slow = nullptr)
      : file_(std::move(file)),
        format_(format),
        title_(std::move(title)),
        articles_(std::move(articles)),
        resources_(std::move(resources)),
        slow_(std::move(slow)) {}
  userdict::TFormat Format() const override { return format_; }
  std::filesystem::path File() const override { return file_; }
  std::string Title() const override { return title_; }
  std::uint64_t HeadwordCount() const override { return articles_.size(); }
  std::vector<userdict::TArticle> Articles(std::string_view word) const override {
    if (slow_) {
      ++slow_->started;
      slow_->gate.wait();
      if (!slow_->failure.empty()) throw std::runtime_error(slow_->failure);
    }
    const auto it = articles_.find(std::string(word));
    return it == articles_.end() ? std::vector<userdict::TArticle>() : it->second;
  }
  std::optional<std::vector<userdict::TArticle>> ArticlesWithin(std::string_view word,
                                                                std::uint64_t) const override {
    if (slow_) return std::nullopt;
    return Articles(word);
  }
  std::optional<std::string> Resource(std::string_view name) const override {
    if (name == "a.png") return std::string("PNG!");
    // Named as the readers take names: URL-encoded or not.
    const auto it = resources_.find(
        QUrl::fromPercentEncoding(QByteArray(name.data(), static_cast<qsizetype>(name.size())))
            .toStdString());
    if (it != resources_.end()) return it->second;
    return std::nullopt;
  }

 private:
  std::filesystem::path file_;
  userdict::TFormat format_;
  std::string title_;
  std::map<std::string, std::vector<userdict::TArticle>> articles_;
  std::map<std::string, std::string> resources_;
  std::shared_ptr<FakeSlowReads> slow_;
};

// Opens by file name: "<title>.ifo" a StarDict, "<title>.mdx" an MDict, both holding the
// articles given for that title; "bad.*" is refused. A gate, when set, holds every opening
// until it is opened.
struct FakeLibrary {
  std::map<std::string, std::map<std::string, std::vector<userdict::TArticle>>> byTitle;
  std::map<std::string, std::map<std::string, std::string>> resourcesByTitle;  // by name
  std::map<std::string, std::shared_ptr<FakeSlowReads>> slowByTitle;
  std::shared_ptr<std::shared_future<void>> gate;
  std::mutex mutex;
  std::vector<std::string> opened;  // file names, in the order opened

  auto Opener() {
    return [this](const std::filesystem::path& file,
                  const userdict::TOpenOptions&) -> std::unique_ptr<userdict::TUserDictionary> {
      if (gate) gate->wait();
      const std::string stem = file.stem().string();
      {
        const std::lock_guard lock(mutex);
        opened.push_back(file.filename().string());
      }
      if (stem == "bad") throw userdict::EUserDictionary(userdict::FileError(file, "已损坏"));
      const bool mdict = file.extension() == ".mdx";
      return std::make_unique<FakeDictionary>(
          file, mdict ? userdict::TFormat::MDict : userdict::TFormat::StarDict, stem, byTitle[stem],
          resourcesByTitle[stem], slowByTitle.count(stem) ? slowByTitle[stem] : nullptr);
    };
  }
};

// Records what the main window hands the MDict frame.
struct FakeArticleView : ui::TArticleView {
  explicit FakeArticleView(QWidget* parent) : widget(new QWidget(parent)) {}
  QWidget* Widget() override { return widget; }
  void SetPages(const std::vector<ui::TArticlePage>& p) override { pages = p; }
  void SetDark(bool d) override { dark = d; }
  void SetZoom(double z) override { zoom = z; }
  void OnLayout(ui::TFrameLayout changed) override { layout = std::move(changed); }
  QWidget* widget;
  ui::TFrameLayout layout;
  std::vector<ui::TArticlePage> pages;
  bool dark = false;
  double zoom = 0;
  ui::TResourceLoader resources;
  ui::TLinkHandler links;
};

}  // namespace apptest
