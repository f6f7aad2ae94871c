/*
 * Reads the X11 primary selection over an xcb connection of its own and reports when it changes
 * owner. Open connects, requires XFIXES, interns the atoms and makes a hidden window; owner-change
 * events and conversion answers for that window reach Pump through a socket notifier. A caller's
 * Read and an owner change both send a conversion request, and asked_ makes only the answer to the
 * latest request count. Deliver hands that text to every waiting callback, and to Changed when an
 * owner change prompted it. A timer ends a silent wait with empty text.
 */
#include "desktop/XWaylandWatch.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace ui {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A program that holds the selection but does not answer is not waited for longer.
constexpr int kConvertTimeoutMs = 1500;

// Interns the name and creates the atom if the server lacks it; a failed request gives
// XCB_ATOM_NONE, which Open checks for the atoms it needs.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

class TXWaylandWatch : public TSelectionWatch {
 public:
  // The notifier goes first, so that it stops watching the descriptor that xcb_disconnect closes.
  // xcb_connect returns an error connection rather than null, so a failed Open still leaves one
  // here to disconnect.
  ~TXWaylandWatch() override {
    notifier_.reset();
    if (connection_ != nullptr) xcb_disconnect(connection_);
  }

  bool Open() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return false;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
    if (xfixes == nullptr || !xfixes->present) return false;
    const Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 1, 0),
                                       nullptr),
        &std::free);
    if (!version) return false;
    xfixesEvent_ = xfixes->first_event;
    utf8_ = Atom(connection_, "UTF8_STRING");
    property_ = Atom(connection_, "_QINGHE_SELECTION");
    incr_ = Atom(connection_, "INCR");
    if (utf8_ == XCB_ATOM_NONE || property_ == XCB_ATOM_NONE) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (screen == nullptr) return false;
    // A window of its own, never shown: the selection's owner sends the text to it.
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Asks for an event each time PRIMARY gets a new owner.
    xcb_xfixes_select_selection_input(connection_, window_, XCB_ATOM_PRIMARY,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Pump(); });
    timeout_.setSingleShot(true);
    // On timeout every request still open is written off, so a late answer finds asked_ at zero
    // and Handle drops it. The waiters get empty text.
    connect(&timeout_, &QTimer::timeout, this, [this] {
      asked_ = 0;
      Deliver(QString());
    });
    return true;
  }

  void Read(std::function<void(const QString&)> done) override {
    waiting_.push_back(std::move(done));
    Ask(XCB_CURRENT_TIME);
  }

 private:
  void Ask(xcb_timestamp_t time) {
    xcb_convert_selection(connection_, window_, XCB_ATOM_PRIMARY, utf8_, property_, time);
    xcb_flush(connection_);
    ++asked_;
    timeout_.start(kConvertTimeoutMs);
  }

  void Pump() {
    // Drains every event xcb has read or buffered, because one readable signal may cover several;
    // xcb allocates each event with malloc, and it is freed here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      Handle(event);
      std::free(event);
    }
    if (xcb_connection_has_error(connection_)) notifier_->setEnabled(false);
  }

  void Handle(const xcb_generic_event_t* event) {
    // The top bit marks an event sent by another client; masking it lets such an event match its
    // type.
    const int type = event->response_type & 0x7F;
    if (type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto* notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
      if (notice->owner == XCB_WINDOW_NONE || notice->owner == window_) return;
      announce_ = true;
      Ask(notice->selection_timestamp);
    } else if (type == XCB_SELECTION_NOTIFY) {
      const auto* notice = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
      // Answers meant for other windows are ignored, and so are answers that come after the
      // timeout cleared asked_.
      if (notice->requestor != window_ || asked_ == 0) return;
      // The property is read and deleted even for an answer that will be dropped. Example: Read
      // asks (asked_ 1), then an owner change asks (2); the first answer brings asked_ to 1 and
      // returns, and the second brings it to 0 and is delivered.
      const QString text = notice->property == XCB_ATOM_NONE ? QString() : TakeProperty();
      // Only the answer to the last question is the selection of now.
      if (--asked_ > 0) return;
      timeout_.stop();
      Deliver(text);
    }
  }

  QString TakeProperty() {
    // Delete flag 1 removes the property once it is read whole; the length is counted in 32-bit
    // units, hence the limit divided by four.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             kSelectionReadLimit / 4),
            nullptr),
        &std::free);
    // Text sent in pieces (INCR) or longer than the limit is no word to look up.
    if (!reply || reply->type == incr_ || reply->bytes_after > 0 || reply->format != 8) {
      xcb_delete_property(connection_, window_, property_);
      return QString();
    }
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
  }

  void Deliver(const QString& text) {
    // announce_ is cleared whatever the text, so the answer to a later Read does not emit Changed.
    // Empty text is never announced.
    if (std::exchange(announce_, false) && !text.isEmpty()) emit Changed(text);
    // The list is swapped out first, so a callback that calls Read queues for the next answer.
    for (auto& done : std::exchange(waiting_, {})) done(text);
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_atom_t utf8_ = XCB_ATOM_NONE;
  xcb_atom_t property_ = XCB_ATOM_NONE;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  int xfixesEvent_ = 0;
  int asked_ = 0;  // conversions not yet answered
  bool announce_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer timeout_;
  std::vector<std::function<void(const QString&)>> waiting_;
};

}  // namespace

std::unique_ptr<TSelectionWatch> OpenXWaylandWatch() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
  auto watch = std::make_unique<TXWaylandWatch>();
  if (!watch->Open()) return nullptr;
  return watch;
}

}  // namespace ui
