#include "desktop/DataControlWatch.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace ui {

namespace {

// The text types a selection may come in, the best first.
constexpr std::array<const char*, 5> kTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                   "text/plain", "TEXT", "STRING"};
// A program that holds the selection but does not send it is not waited for longer.
constexpr int kTransferTimeoutMs = 1500;

int TypeRank(const char* type) {
  for (std::size_t i = 0; i < kTextTypes.size(); ++i) {
    if (std::strcmp(type, kTextTypes[i]) == 0) return static_cast<int>(i);
  }
  return -1;
}

// ext-data-control-v1 is the wlroots protocol made a standard: the same requests and events in
// the same order with the same arguments, under other names. Only the manager's name goes on
// the wire (in the bind); the objects it makes are typed by the compositor. So the wlroots
// tables serve both, the manager's under the name and version the standard gives it.
const wl_interface* ExtManagerInterface() {
  static const wl_interface table = [] {
    wl_interface copy = zwlr_data_control_manager_v1_interface;
    copy.name = "ext_data_control_manager_v1";
    copy.version = 1;
    return copy;
  }();
  return &table;
}

class TDataControlWatch : public TSelectionWatch {
 public:
  ~TDataControlWatch() override {
    watch_.reset();  // before its descriptor goes
    EndTransfer();
    for (auto& [offer, type] : offers_) zwlr_data_control_offer_v1_destroy(offer);
    if (primary_ != nullptr) zwlr_data_control_offer_v1_destroy(primary_);
    if (device_ != nullptr) zwlr_data_control_device_v1_destroy(device_);
    if (manager_ != nullptr) zwlr_data_control_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }

  bool Open(bool ext) {
    ext_ = ext;
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    if (wl_display_roundtrip(display_) < 0 || seat_ == nullptr || manager_ == nullptr) return false;
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    zwlr_data_control_device_v1_add_listener(device_, &kDevice, this);
    // The selection of the moment comes at once; it is no new one to announce.
    if (wl_display_roundtrip(display_) < 0) return false;
    started_ = true;
    watch_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(watch_.get(), &QSocketNotifier::activated, this, [this] { Dispatch(); });
    return true;
  }

  void Read(std::function<void(const QString&)> done) override {
    if (primary_ == nullptr || primaryType_ < 0) {
      done(QString());
      return;
    }
    waiting_.push_back(std::move(done));
    if (fd_ < 0) StartTransfer();
  }

  bool Watches() const override { return device_ != nullptr; }

 private:
  void Dispatch() {
    if (wl_display_dispatch(display_) < 0) {
      // The compositor went away: nothing more comes.
      watch_->setEnabled(false);
      return;
    }
    wl_display_flush(display_);
  }

  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    auto* self = static_cast<TDataControlWatch*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
      // The first seat: a desktop has one.
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (self->ext_ && std::strcmp(interface, ExtManagerInterface()->name) == 0) {
      self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
          wl_registry_bind(registry, name, ExtManagerInterface(), 1));
    } else if (!self->ext_ &&
               std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
               version >= 2) {
      self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 2));
    }
  }
  static void GlobalGone(void*, wl_registry*, uint32_t) {}

  static void NewOffer(void* data, zwlr_data_control_device_v1*,
                       zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<TDataControlWatch*>(data);
    self->offers_[offer] = -1;
    zwlr_data_control_offer_v1_add_listener(offer, &kOffer, self);
  }

  static void OfferType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
    auto* self = static_cast<TDataControlWatch*>(data);
    const auto it = self->offers_.find(offer);
    const int rank = TypeRank(type);
    if (it != self->offers_.end() && rank >= 0 && (it->second < 0 || rank < it->second)) {
      it->second = rank;
    }
  }

  // The clipboard's offers are not ours to keep.
  static void Clipboard(void* data, zwlr_data_control_device_v1*,
                        zwlr_data_control_offer_v1* offer) {
    if (offer != nullptr) static_cast<TDataControlWatch*>(data)->Drop(offer);
  }

  static void Primary(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<TDataControlWatch*>(data);
    self->EndTransfer();
    if (self->primary_ != nullptr) zwlr_data_control_offer_v1_destroy(self->primary_);
    self->primary_ = offer;
    self->primaryType_ = -1;
    if (offer != nullptr) {
      const auto it = self->offers_.find(offer);
      if (it != self->offers_.end()) {
        self->primaryType_ = it->second;
        self->offers_.erase(it);
      }
    }
    if (!self->started_ || self->primaryType_ < 0) {
      self->DeliverToWaiting(QString());
      return;
    }
    self->announce_ = true;
    self->StartTransfer();
  }

  static void Finished(void* data, zwlr_data_control_device_v1*) {
    auto* self = static_cast<TDataControlWatch*>(data);
    self->EndTransfer();
    zwlr_data_control_device_v1_destroy(self->device_);
    self->device_ = nullptr;
    self->DeliverToWaiting(QString());
  }

  void Drop(zwlr_data_control_offer_v1* offer) {
    offers_.erase(offer);
    zwlr_data_control_offer_v1_destroy(offer);
  }

  void StartTransfer() {
    EndTransfer();
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      Deliver(QString());
      return;
    }
    zwlr_data_control_offer_v1_receive(primary_, kTextTypes[static_cast<std::size_t>(primaryType_)],
                                       ends[1]);
    ::close(ends[1]);
    wl_display_flush(display_);
    fd_ = ends[0];
    bytes_.clear();
    reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(reader_.get(), &QSocketNotifier::activated, this, [this] { ReadSome(); });
    deadline_ = std::make_unique<QTimer>();
    deadline_->setSingleShot(true);
    connect(deadline_.get(), &QTimer::timeout, this, [this] {
      EndTransfer();
      Deliver(QString());
    });
    deadline_->start(kTransferTimeoutMs);
  }

  void ReadSome() {
    std::array<char, 4096> chunk{};
    for (;;) {
      const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
      if (got > 0) {
        bytes_.append(chunk.data(), got);
        if (bytes_.size() > kSelectionReadLimit) {
          // Far too long for a word: what matters is that it is not one.
          EndTransfer();
          Deliver(QString());
          return;
        }
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      break;  // the end, or a failure: what came is what there is
    }
    const QByteArray bytes = std::exchange(bytes_, {});
    const bool latin1 = primaryType_ == static_cast<int>(kTextTypes.size()) - 1;
    EndTransfer();
    Deliver(latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes));
  }

  void EndTransfer() {
    reader_.reset();
    deadline_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  void Deliver(const QString& text) {
    if (std::exchange(announce_, false) && !text.isEmpty()) emit Changed(text);
    DeliverToWaiting(text);
  }

  void DeliverToWaiting(const QString& text) {
    for (auto& done : std::exchange(waiting_, {})) done(text);
  }

  static constexpr wl_registry_listener kRegistry = {Global, GlobalGone};
  static constexpr zwlr_data_control_device_v1_listener kDevice = {NewOffer, Clipboard, Finished,
                                                                   Primary};
  static constexpr zwlr_data_control_offer_v1_listener kOffer = {OfferType};

  bool ext_ = false;
  bool started_ = false;   // the selection of the moment has come
  bool announce_ = false;  // the transfer under way is for a new selection
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_data_control_manager_v1* manager_ = nullptr;
  zwlr_data_control_device_v1* device_ = nullptr;
  std::map<zwlr_data_control_offer_v1*, int> offers_;  // not yet a selection: their best type
  zwlr_data_control_offer_v1* primary_ = nullptr;
  int primaryType_ = -1;
  std::unique_ptr<QSocketNotifier> watch_;
  int fd_ = -1;
  QByteArray bytes_;
  std::unique_ptr<QSocketNotifier> reader_;
  std::unique_ptr<QTimer> deadline_;
  std::vector<std::function<void(const QString&)>> waiting_;
};

}  // namespace

std::unique_ptr<TSelectionWatch> OpenDataControlWatch(bool ext) {
  auto watch = std::make_unique<TDataControlWatch>();
  if (!watch->Open(ext)) return nullptr;
  return watch;
}

}  // namespace ui
